#pragma once

#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/gl/OGLFlag.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace radial_test {

/// Sets every entry of the three colour arrays of the context's profile
/// (at its depth) to `value` on the 8-bit scale (16 bits: value × 257,
/// float: value / 255).
void fillProfile(QFRenderContext& context, int value);

/// Sets entry `index` of the three colour arrays to `value` (same scale).
void setProfileEntry(QFRenderContext& context, int index, int value);

/// Writes a width × height 16-bit greyscale TIFF whose value at (x, y) is
/// value(x, y), creating its folder; false when FreeImage cannot.
bool writeGreyTiff16(const std::filesystem::path& path, int width, int height,
                     const std::function<std::uint16_t(int, int)>& value);

/// Installs an allocation hook that records the largest request and fails
/// request number `failAt` (counted from 1; 0 never fails), and restores
/// the default hooks when it goes.
class RecordingAllocHook {
public:
    explicit RecordingAllocHook(int failAt = 0);
    RecordingAllocHook(const RecordingAllocHook&) = delete;
    RecordingAllocHook& operator=(const RecordingAllocHook&) = delete;
    ~RecordingAllocHook();

    std::size_t largestRequest() const noexcept;
    int requests() const noexcept;
};

/// Switches the GPU flags for a test and restores the start-up state (1003
/// off, 1004 on) when it goes.
class ScopedGpuFlags {
public:
    ScopedGpuFlags(bool gpu, bool softwareFallback) noexcept;
    ScopedGpuFlags(const ScopedGpuFlags&) = delete;
    ScopedGpuFlags& operator=(const ScopedGpuFlags&) = delete;
    ~ScopedGpuFlags();
};

} // namespace radial_test
