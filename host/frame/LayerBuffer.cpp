/*
 * Describes host pixels in place and keeps a top-down copy of a frame in the shared EffectGlobals
 * for later use by the editor. checkoutLayerBuffer settles the format before the rows, since the
 * stride is counted in pixels of that format, and cacheHostFrame copies from the resulting
 * descriptor. A field frame is stored at double height with a flag beside it, which
 * cachedFrameForEditor reads to drop the repeated rows again. A descriptor of a world borrows the
 * world's memory, so it must not outlive those pixels.
 */
#include "host/frame/LayerBuffer.h"

#include "host/abstraction/HostSuites.h"
#include "host/abstraction/OutputFormat.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/state/EffectGlobals.h"
#include "host/state/ORVBufferDesc.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kPixelFormatAcquire = "Couldn't load kPFPixelFormatSuite.";
constexpr const char* kPixelFormatRelease = "Couldn't release kPFPixelFormatSuite.";

// A ratio with a zero on either side counts as square pixels, which avoids a division by zero and
// an aspect of 0.
float pixelAspectOf(const hostapi::InData& in) noexcept
{
    if (in.pixelAspectRatio.num == 0 || in.pixelAspectRatio.den == 0) {
        return 1.0f;
    }
    return static_cast<float>(static_cast<double>(in.pixelAspectRatio.num) /
                              static_cast<double>(in.pixelAspectRatio.den));
}

/// The descriptor's format and value scale for Premiere Pro's format code.
void describePremiereFormat(hostapi::PixelFormat format, ORVBufferDesc& desc) noexcept
{
    if (format == hostapi::kPremiereBgraFloat) {
        desc.format = ORVBufferDesc::kBgraFloat;
    } else if (format == hostapi::kPremiereBgra8) {
        desc.format = ORVBufferDesc::kBgra8;
    } else if (format == hostapi::kPremiereArgbFloat) {
        desc.format = ORVBufferDesc::kArgbFloat;
    } else {
        desc.format = ORVBufferDesc::kArgb8;
    }
    desc.valueScale = 1.0f;
}

void describeHostFormat(hostapi::PixelFormat format, bool hostRange, ORVBufferDesc& desc) noexcept
{
    desc.valueScale = 1.0f;
    if (format == hostapi::kPixelFormatArgb128) {
        desc.format = ORVBufferDesc::kArgbFloat;
    } else if (format == hostapi::kPixelFormatArgb64) {
        desc.format = ORVBufferDesc::kArgb16;
        desc.valueScale = hostRange ? 2.0f : 0.5f;
    } else if (format == hostapi::kPixelFormatBgra32) {
        desc.format = ORVBufferDesc::kBgra8;
    } else {
        desc.format = ORVBufferDesc::kArgb8;
    }
}

/// Points the descriptor at the world's rows once the format is known.
void describeRows(const hostapi::World& world, ORVBufferDesc& desc, bool& bottomUp) noexcept
{
    // Cleared first, so that the early return below leaves no pointer from an earlier use of the
    // descriptor.
    desc.pixels = nullptr;
    desc.stride = 0;
    const std::int64_t pixelBytes = ORVBufferDesc::bytesPerPixel(desc.format);
    // Widened to 64 bits before the sign is dropped: the smallest 32-bit value has no positive
    // 32-bit counterpart.
    const std::int64_t rowBytes = world.rowBytes < 0 ? -std::int64_t{world.rowBytes} : world.rowBytes;
    if (world.data == nullptr || world.width < 1 || world.height < 1 || rowBytes < pixelBytes * world.width) {
        return;
    }
    desc.pixels = world.data;
    // With 3 rows of -400 bytes the start moves back 800 bytes, and the positive stride then leads
    // forward through memory from the picture's bottom row.
    if (world.rowBytes < 0) {
        // The top row is highest in memory: start from the lowest one.
        desc.pixels = world.data + (world.height - 1) * std::int64_t{world.rowBytes};
        bottomUp = true;
    }
    desc.stride = static_cast<std::int32_t>(rowBytes / pixelBytes);
}

/// Copies the source's rows top row first, each written to `copies`
/// consecutive rows of the target. Rows stored bottom-up are read from the
/// highest in memory down, so the target always starts with the top row.
void copyRows(const ORVBufferDesc& source, bool bottomUp, TempFrameBuffer& target, int copies) noexcept
{
    // Row padding is left out, but source and target must share width and format, as one length
    // serves both.
    const std::int64_t rowLength = std::int64_t{target.width} * ORVBufferDesc::bytesPerPixel(target.format);
    const std::int64_t sourceStep = source.rowBytes();
    const std::int64_t targetStep = target.rowBytes();
    for (std::int32_t j = 0; j < source.height; ++j) {
        // Of 3 bottom-up rows, j = 0 reads row 2, the top of the picture.
        const std::int64_t sourceRow = bottomUp ? std::int64_t{source.height} - 1 - j : j;
        for (int k = 0; k < copies; ++k) {
            // With two copies, source row 1 fills target rows 2 and 3.
            const std::int64_t row = std::int64_t{j} * copies + k;
            if (row >= target.height) {
                return;
            }
            std::memcpy(target.pixels + row * targetStep, source.pixels + sourceRow * sourceStep,
                        static_cast<std::size_t>(rowLength));
        }
    }
}

} // namespace

hostapi::Error checkoutLayerBuffer(const PluginHost_AE_Impl& host, const hostapi::World& world, ORVBufferDesc& desc,
                                   bool hostRange, bool& bottomUp)
{
    const hostapi::InData& in = host.inData();
    bottomUp = false;
    desc.pixelAspect = pixelAspectOf(in);
    desc.width = world.width;
    desc.height = world.height;
    if (in.appId == hostapi::kAppPremierePro) {
        const ScopedSuite<hostapi::PixelFormatSuite1> suite(in, host.outData(), kPixelFormatAcquire,
                                                            kPixelFormatRelease);
        if (!suite) {
            // describeRows is not reached on this path, so the pointer has to be cleared here.
            desc.pixels = nullptr;
            return suite.error();
        }
        // Keeps this value when the suite has no such function; describePremiereFormat then falls
        // through to 8-bit ARGB.
        hostapi::PixelFormat format = hostapi::kPremiereInvalidFormat;
        if (suite->pixelFormat != nullptr) {
            suite->pixelFormat(&world, &format);
        }
        describePremiereFormat(format, desc);
    } else {
        describeHostFormat(outputPixelFormat(host, world), hostRange, desc);
    }
    describeRows(world, desc, bottomUp);
    return hostapi::kErrNone;
}

void cacheHostFrame(const PluginHost_AE_Impl& host, const hostapi::World& world)
{
    EffectGlobals& globals = effectGlobals();
    TempFrameBuffer& cache = globals.cachedHostFrame;
    // Reset before the early exits, so an emptied cache does not keep the flag of an earlier field
    // frame.
    globals.cachedFrameRowsDoubled = false;
    ORVBufferDesc frame;
    bool bottomUp = false;
    if (checkoutLayerBuffer(host, world, frame, true, bottomUp) != hostapi::kErrNone || !frame.hasPixels()) {
        cache.release();
        return;
    }
    const std::int32_t field = host.inData().field;
    const bool fields = field == 1 || field == 2;
    // Doubled in 64 bits, so that a height of 1073741824 gives 2147483648 and fails the limit
    // below instead of overflowing.
    const std::int64_t height = fields ? std::int64_t{frame.height} * 2 : frame.height;
    if (height > 0x7FFFFFFF || !cache.allocate(frame.width, static_cast<std::int32_t>(height), frame.format)) {
        cache.release();
        return;
    }
    globals.cachedFrameRowsDoubled = fields;
    // allocate is given only the size and format, so the aspect and value scale are carried over
    // separately.
    cache.pixelAspect = frame.pixelAspect;
    cache.valueScale = frame.valueScale;
    copyRows(frame, bottomUp, cache, fields ? 2 : 1);
}

const ORVBufferDesc& cachedFrameForEditor(TempFrameBuffer& fields)
{
    EffectGlobals& globals = effectGlobals();
    const TempFrameBuffer& cache = globals.cachedHostFrame;
    if (!globals.cachedFrameRowsDoubled || !cache.hasPixels()) {
        // This refers to the shared cache itself, so the next cacheHostFrame changes what the
        // caller sees.
        return cache;
    }
    if (!fields.allocate(cache.width, cache.height / 2, cache.format)) {
        return fields;
    }
    fields.pixelAspect = cache.pixelAspect;
    fields.valueScale = cache.valueScale;
    const std::int64_t rowLength = cache.rowBytes();
    for (std::int32_t row = 0; row < fields.height; ++row) {
        // Row 3 of the result comes from cache row 6, the first of its pair. Width and format
        // match the cache's, so one row length fits both.
        std::memcpy(fields.pixels + row * fields.rowBytes(), cache.pixels + std::int64_t{row} * 2 * rowLength,
                    static_cast<std::size_t>(rowLength));
    }
    return fields;
}
