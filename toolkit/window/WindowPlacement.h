#pragma once

#include "toolkit/base/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace VY {

/// A window's placement as the preference value "WindowPlacement" stores it:
/// 44 little-endian bytes, the system's placement record. Offsets: 0 length
/// (44), 4 flags, 8 show command, 12 minimised position (x, y), 20 maximised
/// position (x, y), 28 the normal rectangle (left, top, right, bottom: the
/// client area in screen coordinates).
struct WindowPlacement {
    static constexpr std::size_t kBytes = 44;
    static constexpr std::uint32_t kShowNormal = 1;
    static constexpr std::uint32_t kShowMinimised = 2;
    static constexpr std::uint32_t kShowMaximised = 3;

    std::uint32_t length = kBytes;
    std::uint32_t flags = 0;
    std::uint32_t showCommand = kShowNormal;
    Point minPosition{-1, -1};
    Point maxPosition{-1, -1};
    Rect normal;

    std::array<std::uint8_t, kBytes> toBytes() const noexcept;
    /// The placement held in a stored value: only exactly 44 bytes whose
    /// length field says 44 and whose normal rectangle is not empty;
    /// anything else is no placement.
    static std::optional<WindowPlacement> fromBytes(std::span<const std::uint8_t> bytes) noexcept;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

/// `r` moved (and, when larger, shrunk) into the work area it overlaps
/// most; when it overlaps none, into the one whose centre is nearest. `r`
/// unchanged when there are no work areas.
Rect keepOnMonitor(const Rect& r, std::span<const Rect> workAreas) noexcept;

/// The value stored under "WindowPlacement" in the application's preference
/// key (VY::PrefManager's appName), when it is a placement.
std::optional<WindowPlacement> readStoredPlacement();
/// Stores the placement; false when the key cannot be opened or written.
bool writeStoredPlacement(const WindowPlacement& placement);

} // namespace VY
