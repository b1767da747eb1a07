#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <span>
#include <string>

namespace platform {

/// What checkImageSize made of the head of an image file.
struct ImageSizeCheck {
    enum class Verdict {
        Sized,          ///< width and height are what the decoder reserves its image for
        Refused,        ///< `problem` says why, as a phrase ("its first image claims ...")
        NeedsMoreBytes, ///< the header runs on past the bytes given: call again with more of the file
    };
    Verdict verdict = Verdict::Refused;
    std::string problem;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The size FreeImage's reader of `format` reserves its image for, read from
/// the head of the file, for the formats whose size FreeImage tells only by
/// decoding them (their readers reserve what a header claims, up to 65535
/// pixels or more a side, before anything else): GIF (its first image), SGI
/// (and at most 4 channels), DDS, JPEG 2000 code streams and JP2 files (and
/// at most 4 components), and Koala pictures (always 320 x 200); Netpbm
/// maps and PFM, whose header numbers FreeImage reads into an int that
/// overflows (a number past 31 bits is refused); and for
/// icons, whose header FreeImage reads without the checks its decoder then
/// needs (icons of a bit count FreeImage does not know, or of a negative
/// width, are refused). Every other format sizesItself does not name is
/// refused (IFF, PICT, MNG, XBM, WBMP, raw G3 fax): their readers take
/// their size from values spread through the file, or run on without bound
/// on a damaged one. `head` holds the first bytes of the file (all of it,
/// or as many as the caller has read), `fileSize` counts every byte.
ImageSizeCheck checkImageSize(FREE_IMAGE_FORMAT format, std::span<const std::uint8_t> head, std::uint64_t fileSize);

/// Whether checkImageSize reads the size of `format` itself (the other
/// formats it refuses).
bool sizesItself(FREE_IMAGE_FORMAT format) noexcept;

} // namespace platform
