#pragma once

#include <cstdint>

struct QFElementImage;
struct QFRenderContext;

// Conversions between the pixel layouts the engine and the editor exchange:
// host frames (alpha, red, green, blue at 8, 16 or 32-bit float per
// channel, and other host orders), the editor's blue, green, red, alpha
// buffers, image files, sprite images; and the un-multiply of the rendered
// output with its divide table. Every function works only on the buffers it
// is given.

/// Start-up of the image primitives, once per process. Our kernels are
/// plain portable code with no processor-specific paths to choose, so there
/// is nothing left to set up; kept so that callers' start-up stays as the
/// system defines it.
void initImagePrimitives() noexcept;

/// Copies a 4-byte-per-pixel image, reversing the byte order of every pixel
/// (A, R, G, B <-> B, G, R, A). False for a null buffer, a negative size or
/// rows shorter than width × 4 bytes.
bool copySwapArgbBgra(int width, int height, int srcRowBytes, const std::uint8_t* src, int dstRowBytes,
                      std::uint8_t* dst) noexcept;

/// The same reversal in place; applying it twice restores the image.
bool swapArgbBgra(int width, int height, int rowBytes, std::uint8_t* pixels) noexcept;

/// Host frame format codes: the source layout of each. Every code converts
/// to 8-bit red, green, blue, alpha.
enum QFFrameFormat : int {
    kFrameRgb8 = 0,        ///< 3 bytes R, G, B (alpha becomes 255)
    kFrameRgba8 = 1,       ///< 4 bytes R, G, B, A
    kFrameArgb8 = 2,       ///< 4 bytes A, R, G, B (the host's 8-bit frames)
    kFrameBgra8 = 3,       ///< 4 bytes B, G, R, A
    kFrameRgba16 = 5,      ///< 4 × 16 bits R, G, B, A, 0..65535
    kFrameArgb16 = 6,      ///< 4 × 16 bits A, R, G, B (the host's 16-bit frames)
    kFrameRgbaFloat = 11,  ///< 4 floats R, G, B, A in 0..1
    kFrameArgbFloat = 12,  ///< 4 floats A, R, G, B in 0..1 (the host's float frames)
    kFrameBgraFloat255 = 17, ///< 4 floats B, G, R, A in 0..255
};

/// Converts a host frame into a new block of width × 4 × height bytes in
/// the order red, green, blue, alpha, rows in the source's order. 16-bit
/// channels are rescaled 0..65535 -> 0..255 rounding to nearest; with
/// `doubleRange` (code 6 only: the host's range ends at 0x8000) each result
/// is then doubled, saturating at 255. Float channels are clamped first (NaN
/// counts as 0). `*out` receives the block, to be released with std::free;
/// false with `*out` null for an unknown code, a bad size or buffer, or a
/// failed allocation.
bool convertFrameToRgba(int formatCode, int width, int height, int srcRowBytes, const void* src,
                        std::uint8_t** out, bool doubleRange);

/// Resizes a red, green, blue, alpha frame with bicubic interpolation into
/// exactly dstWidth × dstHeight pixels of a blue, green, red, alpha buffer.
/// False, writing nothing, when a pointer is null, a size is below 1, the
/// size does not change, rows are too short or the resize fails.
bool resizeFrameBgra(const std::uint8_t* src, int width, int height, int srcRowBytes, std::uint8_t* dst,
                     int dstWidth, int dstHeight, int dstRowBytes);

/// Loads an image file a user hands in (platform::loadUserImage) into
/// `image` as top-row-first blue, green, red, alpha pixels
/// (kImageFormatBGRA, row bytes 4 × width, pixels from malloc). The old
/// pixels are replaced only when the new ones are complete; on any failure
/// the block keeps what it had. Images that are not 8-bit-per-channel
/// colour or 16-bit integer (float, 32-bit integer and complex images) are
/// refused, and so is whatever platform::loadUserImage refuses (damaged
/// OpenEXR headers and TIFFs, claims beyond its largest side).
bool loadSpriteImage(const char* path, QFElementImage* image);

/// Fills the 65,536-byte divide table: t[256 m + c] = min(255, 256 c / m)
/// (integer division) for m >= 1, 0 for m = 0, and t[65535] = 255.
void buildDivideTable(std::uint8_t* table) noexcept;

/// Un-multiplies the context's output in place over its clip rectangle:
/// colour divided by its largest channel m, alpha multiplied by m. Depth
/// code 0 = 8-bit (through `divideTable`), 1 = 16-bit (the host's range,
/// 0x8000 = full), 2 = float; any other code changes nothing. False for
/// 8-bit without a table, or when the context's bytes per pixel are not
/// those of four channels of the depth.
bool unMultiply(const QFRenderContext& context, const std::uint8_t* divideTable, int depthCode) noexcept;

/// The 8-bit or 16-bit un-multiply above.
bool unMultiplyPixels(const QFRenderContext& context, const std::uint8_t* divideTable, bool sixteenBit) noexcept;
