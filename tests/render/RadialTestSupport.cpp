/*
 * Prepares inputs for the tests and overrides global renderer state for the life of a guard
 * object. The allocation hooks are plain functions, so their counters live at file scope, and
 * RecordingAllocHook only resets and reads them. Two such objects alive at once would therefore
 * share one set of counters, and the first to go would remove the hooks for both.
 */
#include "RadialTestSupport.h"

#include <FreeImage.h>

#include <atomic>
#include <memory>
#include <new>

namespace radial_test {

namespace {

// Atomic: a pass drawn on several threads allocates from all of them.
std::atomic<std::size_t> largest = 0;
std::atomic<int> count = 0;
std::atomic<int> failing = 0;

void* recordingAlloc(std::size_t size)
{
    std::size_t seen = largest.load();
    // A failed exchange reloads `seen`, so the loop ends once this size is stored or another
    // thread has recorded one at least as large.
    while (seen < size && !largest.compare_exchange_weak(seen, size)) {
    }
    // The atomic increment gives each request its own number, starting at 1, so a `failing` of 0
    // is not matched.
    if (++count == failing.load()) {
        return nullptr;
    }
    return new (std::nothrow) std::uint8_t[size];
}

void recordingFree(void* block)
{
    delete[] static_cast<std::uint8_t*>(block);
}

} // namespace

bool writeGreyTiff16(const std::filesystem::path& path, int width, int height,
                     const std::function<std::uint16_t(int, int)>& value)
{
    std::filesystem::create_directories(path.parent_path());
    const std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)> bitmap(
        FreeImage_AllocateT(FIT_UINT16, width, height, 16), &FreeImage_Unload);
    if (bitmap == nullptr) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        // FreeImage keeps scanlines bottom-up, so y = 0 is the lowest line of the picture.
        auto* line = reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(bitmap.get(), y));
        for (int x = 0; x < width; ++x) {
            line[x] = value(x, y);
        }
    }
    return FreeImage_Save(FIF_TIFF, bitmap.get(), path.c_str(), TIFF_NONE) != 0;
}

void setProfileEntry(QFRenderContext& context, int index, int value)
{
    for (std::size_t c = 0; c < 3; ++c) {
        switch (context.bitDepth) {
        case 8:
            context.profile8[c][index] = static_cast<std::uint8_t>(value);
            break;
        case 16:
            // 257 stretches the 8-bit range exactly: 255 × 257 = 65535.
            context.profile16[c][index] = static_cast<std::uint16_t>(value * 257);
            break;
        default:
            context.profileF[c][index] = static_cast<float>(value) / 255.0f;
            break;
        }
    }
}

void fillProfile(QFRenderContext& context, int value)
{
    for (int i = 0; i < context.profileLength; ++i) {
        setProfileEntry(context, i, value);
    }
}

RecordingAllocHook::RecordingAllocHook(int failAt)
{
    // The counters are reset before the hooks go in, so the first hooked request is number 1.
    largest = 0;
    count = 0;
    failing = failAt;
    setAllocHook(&recordingAlloc);
    setFreeHook(&recordingFree);
}

RecordingAllocHook::~RecordingAllocHook()
{
    setAllocHook(nullptr);
    setFreeHook(nullptr);
}

std::size_t RecordingAllocHook::largestRequest() const noexcept
{
    return largest;
}

int RecordingAllocHook::requests() const noexcept
{
    return count;
}

ScopedGpuFlags::ScopedGpuFlags(bool gpu, bool softwareFallback) noexcept
{
    gpu ? oglEnable(kOglGpu) : oglDisable(kOglGpu);
    softwareFallback ? oglEnable(kOglSoftwareFallback) : oglDisable(kOglSoftwareFallback);
}

ScopedGpuFlags::~ScopedGpuFlags()
{
    // These are fixed values, not the ones found by the constructor, so an inner object also ends
    // the settings of an outer one.
    oglDisable(kOglGpu);
    oglEnable(kOglSoftwareFallback);
}

} // namespace radial_test
