/*
 * Moves pixels between the host's, the editor's and FreeImage's layouts with row-by-row loops, and
 * un-multiplies rendered output in place. Public functions check pointers, sizes and row lengths
 * first, so the helpers in the unnamed namespace run unchecked and rely on that. Frame conversion
 * goes from a format code to a source layout and a per-channel converter, both fed to one shared
 * loop. Un-multiply goes from a depth code to a per-pixel operation run over the clip rectangle;
 * its 8-bit form needs the table from buildDivideTable. Blocks handed out come from malloc, and no
 * state is kept between calls.
 */
#include "render/pixels/QFImageConvert.h"

#include "flare/QFElementRecord.h"
#include "platform/UserImageFile.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/DepthConvert.h"
#include "render/pixels/FreeImageBitmap.h"
#include "render/pixels/QFFreeImageInit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

/// Bytes of `rows` rows of `rowBytes`, or 0 when either is negative or the
/// product does not fit.
std::size_t blockSize(std::int64_t rows, std::int64_t rowBytes) noexcept
{
    // The sign test comes before the cast to std::size_t, which would turn a negative product into
    // a huge size.
    if (rows < 0 || rowBytes < 0) {
        return 0;
    }
    const std::int64_t size = rows * rowBytes; // both at most 2^31
    return static_cast<std::size_t>(size);
}

/// True when `rowBytes` holds `width` pixels of `pixelBytes` bytes.
bool rowsHold(int width, int rowBytes, int pixelBytes) noexcept
{
    // Widened to 64 bits before multiplying: 600,000,000 pixels of 4 bytes need 2,400,000,000
    // bytes, which would overflow an int. A negative rowBytes also fails, since the right side is
    // at least 0 once width is, so bottom-up strides are refused.
    return width >= 0 && std::int64_t{rowBytes} >= std::int64_t{width} * pixelBytes;
}

// Works when src and dst are the same row, which swapArgbBgra relies on: bytes 0 and 1 are saved
// before they are overwritten, and bytes 3 and 2 are read before their own turn. Bytes 10, 20, 30,
// 40 become 40, 30, 20, 10. Rows that overlap at an offset would be corrupted.
void reversePixelBytes(const std::uint8_t* src, std::uint8_t* dst, int width) noexcept
{
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
        const std::uint8_t b0 = src[0];
        const std::uint8_t b1 = src[1];
        dst[0] = src[3];
        dst[1] = src[2];
        dst[2] = b1;
        dst[3] = b0;
    }
}

// ---- Frame conversion -----------------------------------------------------------

/// 0..1 onto 0..255, rounding to nearest; out-of-range values and NaN are
/// clamped before the conversion.
std::uint8_t eightFromUnitFloat(float value) noexcept
{
    // NaN needs its own test because std::clamp passes it through, and converting NaN to an
    // integer is undefined.
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Adding 0.5 and truncating rounds to nearest: 0.5 gives 127.5, then 128; 1.0 gives 255.5,
    // then 255, so the cast cannot overflow.
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
}

/// A float already on 0..255, rounded to nearest and saturated.
std::uint8_t eightFromFloat255(float value) noexcept
{
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 255.0f);
    return static_cast<std::uint8_t>(clamped + 0.5f);
}

// Tells convertRows where to find each output channel within one source pixel. The indices count
// channels, not bytes, so one layout serves 8-bit, 16-bit and float sources.
struct SourceLayout {
    int channels;          ///< 3 or 4
    int red;               ///< source channel of each output channel
    int green;
    int blue;
    int alpha;             ///< -1: none, alpha 255
};

constexpr SourceLayout kRgb{3, 0, 1, 2, -1};
constexpr SourceLayout kRgba{4, 0, 1, 2, 3};
// Reads as: output red from source channel 1, green from 2, blue from 3 and alpha from 0.
constexpr SourceLayout kArgb{4, 1, 2, 3, 0};
constexpr SourceLayout kBgra{4, 2, 1, 0, 3};

/// Converts every pixel of a frame whose channels are `Value`s, one loop per
/// value type.
template <typename Value, typename Convert>
void convertRows(const std::uint8_t* src, int srcRowBytes, std::uint8_t* dst, int width, int height,
                 const SourceLayout& layout, Convert convert)
{
    for (int y = 0; y < height; ++y) {
        // The row number is widened before the multiplication, so large frames do not overflow
        // int. Source rows may carry padding; output rows are packed at width × 4 bytes.
        const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(y) * srcRowBytes;
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * width * 4;
        const std::size_t pixelBytes = static_cast<std::size_t>(layout.channels) * sizeof(Value);
        for (int x = 0; x < width; ++x, row += pixelBytes, out += 4) {
            Value pixel[4];
            // Copied rather than read through a Value pointer, because the source bytes need not
            // be aligned for 16-bit or float access. With three channels pixel[3] stays unset, and
            // the alpha test below keeps it from being read.
            std::memcpy(pixel, row, pixelBytes);
            out[0] = convert(pixel[layout.red]);
            out[1] = convert(pixel[layout.green]);
            out[2] = convert(pixel[layout.blue]);
            out[3] = layout.alpha < 0 ? 255 : convert(pixel[layout.alpha]);
        }
    }
}

/// Doubles every byte of the block, saturating at 255.
void doubleBytes(std::uint8_t* pixels, std::size_t size) noexcept
{
    for (std::size_t i = 0; i < size; ++i) {
        // The product is an int, so it cannot wrap before the limit applies: 127 becomes 254, and
        // 128 becomes 256, then 255.
        pixels[i] = static_cast<std::uint8_t>(std::min(2 * pixels[i], 255));
    }
}

/// Bytes per source pixel of a format code, 0 for an unknown code.
int sourcePixelBytes(int formatCode) noexcept
{
    // convertFrameToRgba refuses a code that gives 0 here, before it allocates. A new format needs
    // a case both here and in convertFrame; with only this one, the caller would receive an
    // unfilled block.
    switch (formatCode) {
    case kFrameRgb8: return 3;
    case kFrameRgba8:
    case kFrameArgb8:
    case kFrameBgra8: return 4;
    case kFrameRgba16:
    case kFrameArgb16: return 8;
    case kFrameRgbaFloat:
    case kFrameArgbFloat:
    case kFrameBgraFloat255: return 16;
    default: return 0;
    }
}

void convertFrame(int formatCode, const std::uint8_t* src, int srcRowBytes, std::uint8_t* dst, int width,
                  int height, bool doubleRange)
{
    const auto byte = [](std::uint8_t value) { return value; };
    switch (formatCode) {
    case kFrameRgb8: convertRows<std::uint8_t>(src, srcRowBytes, dst, width, height, kRgb, byte); break;
    case kFrameRgba8: convertRows<std::uint8_t>(src, srcRowBytes, dst, width, height, kRgba, byte); break;
    case kFrameArgb8: convertRows<std::uint8_t>(src, srcRowBytes, dst, width, height, kArgb, byte); break;
    case kFrameBgra8: convertRows<std::uint8_t>(src, srcRowBytes, dst, width, height, kBgra, byte); break;
    case kFrameRgba16:
        convertRows<std::uint16_t>(src, srcRowBytes, dst, width, height, kRgba, eightFromSixteen);
        break;
    case kFrameArgb16:
        convertRows<std::uint16_t>(src, srcRowBytes, dst, width, height, kArgb, eightFromSixteen);
        // Doubling follows the reduction to 8 bits and covers alpha too. Full scale 0x8000 is
        // first rounded to 128, then doubled and capped at 255; 0x4000 becomes 64, then 128. The
        // output has no row padding, so one pass over the whole block is enough.
        if (doubleRange) {
            doubleBytes(dst, blockSize(height, std::int64_t{width} * 4));
        }
        break;
    case kFrameRgbaFloat:
        convertRows<float>(src, srcRowBytes, dst, width, height, kRgba, eightFromUnitFloat);
        break;
    case kFrameArgbFloat:
        convertRows<float>(src, srcRowBytes, dst, width, height, kArgb, eightFromUnitFloat);
        break;
    case kFrameBgraFloat255:
        convertRows<float>(src, srcRowBytes, dst, width, height, kBgra, eightFromFloat255);
        break;
    default: break;
    }
}

// ---- Sprite images ----------------------------------------------------------------

/// The bitmap as 32-bit blue, green, red, alpha, or null when its kind of
/// pixels has no such form (float, 32-bit integer, complex images: their
/// 32 bits per pixel are not colour bytes).
FreeImageBitmap toBgra32(FreeImageBitmap bitmap)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap.get());
    // Already in the wanted form, so ownership passes straight through without a copy.
    if (type == FIT_BITMAP && FreeImage_GetBPP(bitmap.get()) == 32) {
        return bitmap;
    }
    if (type != FIT_BITMAP && type != FIT_UINT16 && type != FIT_RGB16 && type != FIT_RGBA16) {
        return nullptr;
    }
    // The conversion makes a new bitmap; the one passed in is still owned by the parameter and is
    // released on return.
    FreeImageBitmap converted(FreeImage_ConvertTo32Bits(bitmap.get()));
    if (converted == nullptr || FreeImage_GetImageType(converted.get()) != FIT_BITMAP ||
        FreeImage_GetBPP(converted.get()) != 32) {
        return nullptr;
    }
    return converted;
}

// ---- Un-multiply --------------------------------------------------------------------

struct ClipWalk {
    int rows;
    int columns;
};

ClipWalk clipWalk(const QFRenderContext& context) noexcept
{
    // An inverted rectangle counts as empty: clipLeft 10 and clipRight 4 give 0 columns, not -6.
    return {std::max(0, context.clipBottom - context.clipTop), std::max(0, context.clipRight - context.clipLeft)};
}

// The clip rectangle supplies only the extent: the walk begins at context.pixels itself, without
// adding clipLeft or clipTop. Rows advance by rowBytes and pixels by four Values, so
// fourChannelOutput must have accepted the context for this Value size.
template <typename Value, typename Pixel>
void forEachClipPixel(const QFRenderContext& context, Pixel pixelOp) noexcept
{
    const ClipWalk walk = clipWalk(context);
    for (int y = 0; y < walk.rows; ++y) {
        auto* row = reinterpret_cast<Value*>(context.pixels + static_cast<std::ptrdiff_t>(y) * context.rowBytes);
        for (int x = 0; x < walk.columns; ++x, row += 4) {
            pixelOp(row);
        }
    }
}

// Channel 0 is alpha. For alpha 255 and colours 50, 100, 25, m is 100, so row 100 of the table
// gives 128, 255, 64 and alpha becomes 25500 >> 8 = 99. A black pixel has m = 0 and uses the
// table's zero row, ending with alpha 0 as well.
void unMultiply8(const QFRenderContext& context, const std::uint8_t* table) noexcept
{
    forEachClipPixel<std::uint8_t>(context, [table](std::uint8_t* p) {
        const int m = std::max({p[1], p[2], p[3]});
        const std::uint8_t* divide = table + 256 * m;
        p[1] = divide[p[1]];
        p[2] = divide[p[2]];
        p[3] = divide[p[3]];
        // A shift, not a division by 255: alpha 255 and m 255 give 254.
        p[0] = static_cast<std::uint8_t>((p[0] * m) >> 8);
    });
}

void unMultiply16(const QFRenderContext& context) noexcept
{
    forEachClipPixel<std::uint16_t>(context, [](std::uint16_t* p) {
        // Taken before any colour is rewritten, as all four results depend on it. 32 bits are
        // enough: even 0xFFFF × 0xFFFF fits unsigned.
        const std::uint32_t m = std::max({p[1], p[2], p[3]});
        // The shift divides by full scale 0x8000: alpha 0x8000 with m 0x4000 gives 0x4000. Inputs
        // above full scale can exceed 16 bits here, hence the limit. Colours need none, because
        // p[c] is at most m and the quotient at most 0x8000.
        p[0] = static_cast<std::uint16_t>(std::min<std::uint32_t>((m * p[0]) >> 15, 0xFFFF));
        for (int c = 1; c < 4; ++c) {
            p[c] = static_cast<std::uint16_t>(m != 0 ? std::uint32_t{p[c]} * 0x8000u / m : 0u);
        }
    });
}

void unMultiplyFloat(const QFRenderContext& context) noexcept
{
    forEachClipPixel<float>(context, [](float* p) {
        const float m = std::max({p[1], p[2], p[3]});
        p[0] = m * p[0];
        for (int c = 1; c < 4; ++c) {
            // The threshold avoids dividing by zero or by a tiny m; such colours become 0, though
            // alpha has still been multiplied. Nothing is clamped, so m = 2 doubles alpha.
            p[c] = m > 0.00001f ? p[c] / m : 0.0f;
        }
    });
}

/// True when the context's output can be walked as four channels of the
/// depth's size.
bool fourChannelOutput(const QFRenderContext& context, int valueBytes) noexcept
{
    // Demands 4, 8 or 16 bytes per pixel for the three depths, which keeps three-channel buffers
    // out of the four-channel walk.
    return context.pixels != nullptr && context.bytesPerPixel == 4 * valueBytes;
}

} // namespace

void initImagePrimitives() noexcept {}

bool copySwapArgbBgra(int width, int height, int srcRowBytes, const std::uint8_t* src, int dstRowBytes,
                      std::uint8_t* dst) noexcept
{
    // A width or height of 0 passes and copies nothing, returning true.
    if (src == nullptr || dst == nullptr || height < 0 || !rowsHold(width, srcRowBytes, 4) ||
        !rowsHold(width, dstRowBytes, 4)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        reversePixelBytes(src + static_cast<std::ptrdiff_t>(y) * srcRowBytes,
                          dst + static_cast<std::ptrdiff_t>(y) * dstRowBytes, width);
    }
    return true;
}

bool swapArgbBgra(int width, int height, int rowBytes, std::uint8_t* pixels) noexcept
{
    return copySwapArgbBgra(width, height, rowBytes, pixels, rowBytes, pixels);
}

bool convertFrameToRgba(int formatCode, int width, int height, int srcRowBytes, const void* src,
                        std::uint8_t** out, bool doubleRange)
{
    // Tested apart from the other arguments, since the result pointer is cleared before they are
    // checked.
    if (out == nullptr) {
        return false;
    }
    *out = nullptr;
    const int pixelBytes = sourcePixelBytes(formatCode);
    if (pixelBytes == 0 || src == nullptr || width < 1 || height < 1 || !rowsHold(width, srcRowBytes, pixelBytes)) {
        return false;
    }
    auto* block = static_cast<std::uint8_t*>(std::malloc(blockSize(height, std::int64_t{width} * 4)));
    if (block == nullptr) {
        return false;
    }
    convertFrame(formatCode, static_cast<const std::uint8_t*>(src), srcRowBytes, block, width, height, doubleRange);
    *out = block;
    return true;
}

bool resizeFrameBgra(const std::uint8_t* src, int width, int height, int srcRowBytes, std::uint8_t* dst,
                     int dstWidth, int dstHeight, int dstRowBytes)
{
    if (src == nullptr || dst == nullptr || width < 1 || height < 1 || dstWidth < 1 || dstHeight < 1 ||
        (width == dstWidth && height == dstHeight) || !rowsHold(width, srcRowBytes, 4) ||
        !rowsHold(dstWidth, dstRowBytes, 4)) {
        return false;
    }
    // The source is copied into a FreeImage bitmap with red and blue
    // exchanged (the resize treats channels alike, so exchanging first is
    // the same as exchanging after), leaving the caller's pixels untouched.
    FreeImageBitmap source(FreeImage_Allocate(width, height, 32));
    if (source == nullptr) {
        return false;
    }
    // FreeImage counts scan lines from the bottom, but rows are stored and read back under the
    // same index, so the picture keeps its orientation.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = src + static_cast<std::ptrdiff_t>(y) * srcRowBytes;
        std::uint8_t* line = FreeImage_GetScanLine(source.get(), y);
        for (int x = 0; x < width; ++x, in += 4, line += 4) {
            line[0] = in[2];
            line[1] = in[1];
            line[2] = in[0];
            line[3] = in[3];
        }
    }
    const FreeImageBitmap resized(FreeImage_Rescale(source.get(), dstWidth, dstHeight, FILTER_BICUBIC));
    // Checked before the first write to dst, so a failed resize leaves the caller's buffer as it
    // was.
    if (resized == nullptr || static_cast<int>(FreeImage_GetWidth(resized.get())) != dstWidth ||
        static_cast<int>(FreeImage_GetHeight(resized.get())) != dstHeight) {
        return false;
    }
    // Copied row by row because dst may have its own padding, whose bytes are left alone.
    for (int y = 0; y < dstHeight; ++y) {
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * dstRowBytes, FreeImage_GetScanLine(resized.get(), y),
                    static_cast<std::size_t>(dstWidth) * 4);
    }
    return true;
}

bool loadSpriteImage(const char* path, QFElementImage* image)
{
    if (image == nullptr || path == nullptr) {
        return false;
    }
    // Must come before the load, so that the library is ready and its process-wide handlers are
    // set.
    initFreeImageOnce();
    std::string error;
    // The error text is dropped; the caller learns only that loading failed.
    FreeImageBitmap loaded = platform::loadUserImage(path, error);
    if (loaded == nullptr) {
        return false;
    }
    const FreeImageBitmap bitmap = toBgra32(std::move(loaded));
    if (bitmap == nullptr) {
        return false;
    }
    const auto width = static_cast<std::int64_t>(FreeImage_GetWidth(bitmap.get()));
    const auto height = static_cast<std::int64_t>(FreeImage_GetHeight(bitmap.get()));
    const std::int64_t rowBytes = width * 4;
    // The image record stores sizes as 32-bit integers, so row bytes are tested as well as height;
    // at 4 bytes a pixel the widest row is 536,870,911 pixels.
    if (width < 1 || height < 1 || rowBytes > std::numeric_limits<std::int32_t>::max() ||
        height > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(blockSize(height, rowBytes)));
    if (pixels == nullptr) {
        return false;
    }
    // FreeImage keeps the bottom row first; the block starts with the top.
    for (std::int64_t y = 0; y < height; ++y) {
        std::memcpy(pixels + y * rowBytes, FreeImage_GetScanLine(bitmap.get(), static_cast<int>(height - 1 - y)),
                    static_cast<std::size_t>(rowBytes));
    }
    // Nothing can fail from here on, so the old pixels can go. They must be null or from malloc,
    // and image must hold a valid pointer or null on entry.
    std::free(image->imagePixels);
    image->imageFormat = kImageFormatBGRA;
    image->imageWidth = static_cast<std::int32_t>(width);
    image->imageHeight = static_cast<std::int32_t>(height);
    image->imageRowBytes = static_cast<std::int32_t>(rowBytes);
    image->imagePixels = pixels;
    return true;
}

void buildDivideTable(std::uint8_t* table) noexcept
{
    // Row m = 0 is filled apart, because the formula below would divide by zero.
    std::fill_n(table, 256, std::uint8_t{0});
    for (int i = 256; i < 65535; ++i) {
        // i / 256 is m and i % 256 is c: entry 25650 is m 100, c 50 and holds 12800 / 100 = 128.
        // When c equals m the quotient is 256, cut to 255. Entries with c above m also hold 255,
        // but unMultiply8 does not reach them, as m is its largest colour.
        table[i] = static_cast<std::uint8_t>(std::min(255, (i % 256) * 256 / (i / 256)));
    }
    table[65535] = 255;
}

bool unMultiply(const QFRenderContext& context, const std::uint8_t* divideTable, int depthCode) noexcept
{
    // Each depth checks the context before touching a pixel, so a false result means the output is
    // unchanged.
    switch (depthCode) {
    case 0:
        if (divideTable == nullptr || !fourChannelOutput(context, 1)) {
            return false;
        }
        unMultiply8(context, divideTable);
        return true;
    case 1:
        if (!fourChannelOutput(context, 2)) {
            return false;
        }
        unMultiply16(context);
        return true;
    case 2:
        if (!fourChannelOutput(context, 4)) {
            return false;
        }
        unMultiplyFloat(context);
        return true;
    default: return true;
    }
}

bool unMultiplyPixels(const QFRenderContext& context, const std::uint8_t* divideTable, bool sixteenBit) noexcept
{
    // The table is ignored for 16-bit output and may then be null.
    return unMultiply(context, divideTable, sixteenBit ? 1 : 0);
}
