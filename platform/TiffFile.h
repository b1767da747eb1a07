#pragma once

#include "platform/FreeImageBitmap.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

/// The first image of a TIFF file, read through libtiff itself rather than
/// FreeImage's TIFF reader: that reader aborts the whole process on some
/// sample layouts (32-bit CMYK, for one) and decodes thumbnails and
/// metadata of its own on the way. libtiff reports every problem instead;
/// its messages never reach the terminal: the first error of a file
/// becomes the sentence that refuses it, and warnings are dropped (its
/// handlers are set per file, so other threads reading other files keep
/// their own).
class TiffFile {
public:
    /// Opens the TIFF file open for reading as `fd` (not taken over; read
    /// with pread, never mapped) and reads its first directory, naming the
    /// file `path` in messages. Null, with `error` set to "cannot read PATH
    /// as TIFF: WHY", when libtiff cannot read the directory or its pixels
    /// have a layout this reader does not decode.
    static std::unique_ptr<TiffFile> open(int fd, const std::string& path, std::string& error);

    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    ~TiffFile();

    std::uint32_t width() const noexcept;
    std::uint32_t height() const noexcept;

    /// Decodes the pixels. 8-bit, 16-bit and float grey, grey and alpha,
    /// RGB and RGBA samples keep their values (FIT_BITMAP of 8, 24 or 32
    /// bits, FIT_UINT16, FIT_RGB16, FIT_RGBA16, FIT_FLOAT, FIT_RGBF,
    /// FIT_RGBAF; a second grey sample is alpha, and half floats become
    /// floats); every other layout libtiff turns into colour (palettes, 1
    /// to 4 bits, CMYK, YCbCr, CIE L*a*b*, ...) becomes 32-bit RGBA. Null,
    /// with `error` set, on the first error: no partly decoded image comes
    /// back.
    FreeImageBitmap decode(std::string& error);

private:
    struct State;
    explicit TiffFile(std::unique_ptr<State> state) noexcept;

    std::unique_ptr<State> state_;
};

} // namespace platform
