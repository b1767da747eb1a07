#include "platform/ImageSizeCheck.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace platform {

namespace {

using Verdict = ImageSizeCheck::Verdict;
using Bytes = std::span<const std::uint8_t>;

ImageSizeCheck sized(std::uint32_t width, std::uint32_t height)
{
    return {Verdict::Sized, {}, width, height};
}

ImageSizeCheck refused(std::string problem)
{
    return {Verdict::Refused, std::move(problem)};
}

/// Reads the head of a file: big- and little-endian numbers at offsets,
/// and what to say when a read runs past the bytes given.
class Head {
public:
    Head(Bytes bytes, std::uint64_t fileSize) noexcept : bytes_(bytes), fileSize_(std::max<std::uint64_t>(fileSize, bytes.size())) {}

    /// None when `count` bytes from `at` are in the head; else what to say:
    /// that the file ends inside its `where`, or that the caller must read
    /// further.
    std::optional<ImageSizeCheck> need(std::uint64_t at, std::uint64_t count, const char* where) const
    {
        if (at <= bytes_.size() && count <= bytes_.size() - at) {
            return std::nullopt;
        }
        if (at <= fileSize_ && count <= fileSize_ - at) {
            return ImageSizeCheck{Verdict::NeedsMoreBytes};
        }
        return refused(std::string("the file ends inside its ") + where);
    }

    std::uint8_t u8(std::uint64_t at) const noexcept { return bytes_[static_cast<std::size_t>(at)]; }
    std::uint32_t be16(std::uint64_t at) const noexcept { return std::uint32_t{u8(at)} << 8 | u8(at + 1); }
    std::uint32_t le16(std::uint64_t at) const noexcept { return std::uint32_t{u8(at + 1)} << 8 | u8(at); }
    std::uint32_t be32(std::uint64_t at) const noexcept { return be16(at) << 16 | be16(at + 2); }
    std::uint32_t le32(std::uint64_t at) const noexcept { return le16(at + 2) << 16 | le16(at); }
    std::uint64_t be64(std::uint64_t at) const noexcept { return std::uint64_t{be32(at)} << 32 | be32(at + 4); }
    Bytes bytes(std::uint64_t at, std::size_t count) const noexcept
    {
        return bytes_.subspan(static_cast<std::size_t>(at), count);
    }

private:
    Bytes bytes_;
    std::uint64_t fileSize_;
};

/// GIF: FreeImage decodes the first image at the size its image descriptor
/// gives, found as FreeImage's reader finds it: after the screen
/// descriptor, the global colour table and any extensions.
ImageSizeCheck gifSize(const Head& head)
{
    constexpr std::uint64_t kScreenEnd = 13;
    if (const auto missing = head.need(0, kScreenEnd, "screen descriptor")) {
        return *missing;
    }
    std::uint64_t at = kScreenEnd;
    const std::uint8_t screen = head.u8(10);
    if ((screen & 0x80) != 0) {
        at += 3 * (std::uint64_t{2} << (screen & 0x07));
    }
    while (true) {
        if (const auto missing = head.need(at, 1, "blocks")) {
            return *missing;
        }
        const std::uint8_t block = head.u8(at++);
        if (block == 0x2C) {
            // Left, top, width, height.
            if (const auto missing = head.need(at, 8, "image descriptor")) {
                return *missing;
            }
            return sized(head.le16(at + 4), head.le16(at + 6));
        }
        if (block == 0x3B) {
            return refused("it holds no image");
        }
        if (block != 0x21) {
            return refused("it holds a block that does not exist");
        }
        // An extension: its label, then sub-blocks up to an empty one.
        for (at += 1;; at += 1 + head.u8(at)) {
            if (const auto missing = head.need(at, 1, "extensions")) {
                return *missing;
            }
            if (head.u8(at) == 0) {
                ++at;
                break;
            }
        }
    }
}

/// SGI: the header's width, and its height and channels as far as its
/// dimension count takes them; FreeImage reserves a row index of height ×
/// channels words before it refuses more than 4 channels, so those are
/// refused here.
ImageSizeCheck sgiSize(const Head& head)
{
    constexpr std::uint64_t kHeaderBytes = 512;
    if (const auto missing = head.need(0, kHeaderBytes, "header")) {
        return *missing;
    }
    const std::uint32_t dimension = head.be16(4);
    const std::uint32_t channels = dimension < 3 ? 1 : head.be16(10);
    if (channels < 1 || channels > 4) {
        return refused("it claims " + std::to_string(channels) + " channels");
    }
    return sized(head.be16(6), dimension < 2 ? 1 : head.be16(8));
}

/// DDS: the surface description's height and width after the magic number.
ImageSizeCheck ddsSize(const Head& head)
{
    constexpr std::uint64_t kHeaderBytes = 128;
    if (const auto missing = head.need(0, kHeaderBytes, "header")) {
        return *missing;
    }
    return sized(head.le32(16), head.le32(12));
}

/// A JPEG 2000 code stream at `at`: the image area of its SIZ marker.
/// OpenJPEG decodes every component into 32-bit samples before FreeImage
/// refuses more than 4, so more are refused here.
ImageSizeCheck codeStreamSize(const Head& head, std::uint64_t at)
{
    // SOC, SIZ and its length, capabilities, the image and tile grids,
    // the component count.
    constexpr std::uint64_t kSizBytes = 42;
    if (const auto missing = head.need(at, kSizBytes, "code stream header")) {
        return *missing;
    }
    if (head.be16(at) != 0xFF4F || head.be16(at + 2) != 0xFF51) {
        return refused("its code stream does not start with its size");
    }
    const std::uint32_t right = head.be32(at + 8);
    const std::uint32_t bottom = head.be32(at + 12);
    const std::uint32_t left = head.be32(at + 16);
    const std::uint32_t top = head.be32(at + 20);
    const std::uint32_t components = head.be16(at + 40);
    if (right <= left || bottom <= top) {
        return refused("its image area has its corners out of order");
    }
    if (components < 1 || components > 4) {
        return refused("it claims " + std::to_string(components) + " components");
    }
    return sized(right - left, bottom - top);
}

/// ICO: the first icon of the directory, a PNG (sized by its own header)
/// or a bitmap. FreeImage reads a bitmap's rows at the pitch its bit count
/// gives into an image it reserves at 8 bits for a bit count it does not
/// know, and takes a negative width's magnitude for the image but not for
/// the pitch: both overrun the image by what the file holds, and are
/// refused.
ImageSizeCheck icoSize(const Head& head)
{
    if (const auto missing = head.need(0, 6 + 16, "icon directory")) {
        return *missing;
    }
    if (head.le16(4) == 0) {
        return refused("it holds no icon");
    }
    const std::uint64_t at = head.le32(6 + 12);
    if (const auto missing = head.need(at, 8, "first icon")) {
        return *missing;
    }
    constexpr std::uint8_t kPngSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (std::equal(std::begin(kPngSignature), std::end(kPngSignature), head.bytes(at, 8).begin())) {
        // The signature, then the IHDR chunk's length and name, width and
        // height.
        if (const auto missing = head.need(at, 24, "first icon")) {
            return *missing;
        }
        return sized(head.be32(at + 16), head.be32(at + 20));
    }
    constexpr std::uint64_t kInfoHeaderBytes = 40;
    if (const auto missing = head.need(at, kInfoHeaderBytes, "first icon")) {
        return *missing;
    }
    const auto width = static_cast<std::int32_t>(head.le32(at + 4));
    // The height counts the colour rows and the mask's.
    const auto height = static_cast<std::int32_t>(head.le32(at + 8)) / 2;
    const std::uint32_t bits = head.le16(at + 14);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return refused("its first icon has " + std::to_string(bits) + " bits a pixel");
    }
    if (width < 1 || height < 1) {
        return refused("its first icon has no pixels");
    }
    return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

/// JP2: the code stream in the first contiguous code stream box.
ImageSizeCheck jp2Size(const Head& head)
{
    constexpr std::uint32_t kCodeStreamBox = 0x6A703263; // "jp2c"
    std::uint64_t at = 0;
    while (true) {
        if (const auto missing = head.need(at, 8, "boxes")) {
            return *missing;
        }
        std::uint64_t length = head.be32(at);
        const std::uint32_t type = head.be32(at + 4);
        std::uint64_t headerBytes = 8;
        if (length == 1) {
            if (const auto missing = head.need(at, 16, "boxes")) {
                return *missing;
            }
            length = head.be64(at + 8);
            headerBytes = 16;
        }
        if (type == kCodeStreamBox) {
            return codeStreamSize(head, at + headerBytes);
        }
        // A box of length 0 runs to the end of the file: there is no code
        // stream after it.
        if (length < headerBytes) {
            return refused("it has no code stream");
        }
        if (const auto missing = head.need(at, length, "boxes")) {
            if (missing->verdict == Verdict::Refused) {
                return *missing;
            }
        }
        at += length;
    }
}

/// Netpbm maps (PBM, PGM, PPM, ascii and raw) and PFM.
bool isNetpbm(FREE_IMAGE_FORMAT format) noexcept
{
    switch (format) {
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW:
    case FIF_PFM: return true;
    default: return false;
    }
}

/// Netpbm (PBM, PGM, PPM, ascii and raw) and PFM: FreeImage reads each
/// number of the header as the next run of digits, skipping whatever else
/// lies before it ('#' comments to the end of their line), into an int that
/// a long run overflows: a width that wraps to -1 then reserves a row of one
/// pixel and reads rows as wide as the wrapped number says, past the image.
/// The width, the height and (for grey and colour maps) the largest value
/// must each fit in 31 bits.
ImageSizeCheck netpbmSize(const Head& bytes, FREE_IMAGE_FORMAT format)
{
    constexpr std::uint64_t kLargestNumber = 0x7FFFFFFF;
    // Every Netpbm file is found as FIF_PBM whatever it holds: its magic
    // says whether a largest value follows the size.
    if (const auto missing = bytes.need(0, 2, "header")) {
        return *missing;
    }
    const std::uint8_t kind = bytes.u8(1);
    const bool sizeOnly = format == FIF_PFM || kind == '1' || kind == '4';
    const int numbers = sizeOnly ? 2 : 3;
    const char* const names[] = {"width", "height", "largest value"};
    std::uint64_t values[3] = {};
    std::uint64_t at = 2;
    for (int n = 0; n < numbers; ++n) {
        // Up to the number's first digit.
        for (;;) {
            if (const auto missing = bytes.need(at, 1, "header")) {
                return *missing;
            }
            const std::uint8_t c = bytes.u8(at++);
            if (c >= '0' && c <= '9') {
                values[n] = static_cast<std::uint64_t>(c - '0');
                break;
            }
            if (c == '#') {
                for (;;) {
                    if (const auto missing = bytes.need(at, 1, "header")) {
                        return *missing;
                    }
                    if (bytes.u8(at++) == '\n') {
                        break;
                    }
                }
            }
        }
        // The rest of its digits; FreeImage reads one byte past them.
        for (;;) {
            if (const auto missing = bytes.need(at, 1, "header")) {
                return *missing;
            }
            const std::uint8_t c = bytes.u8(at++);
            if (c < '0' || c > '9') {
                break;
            }
            values[n] = values[n] * 10 + static_cast<std::uint64_t>(c - '0');
            if (values[n] > kLargestNumber) {
                return refused(std::string("its header's ") + names[n] + " does not fit in 31 bits");
            }
        }
    }
    return sized(static_cast<std::uint32_t>(values[0]), static_cast<std::uint32_t>(values[1]));
}

} // namespace

ImageSizeCheck checkImageSize(FREE_IMAGE_FORMAT format, std::span<const std::uint8_t> head, std::uint64_t fileSize)
{
    const Head bytes(head, fileSize);
    switch (format) {
    case FIF_GIF: return gifSize(bytes);
    case FIF_SGI: return sgiSize(bytes);
    case FIF_DDS: return ddsSize(bytes);
    case FIF_J2K: return codeStreamSize(bytes, 0);
    case FIF_JP2: return jp2Size(bytes);
    case FIF_KOALA: return sized(320, 200);
    case FIF_ICO: return icoSize(bytes);
    default:
        return isNetpbm(format) ? netpbmSize(bytes, format) : refused("its size is known only once it is decoded");
    }
}

bool sizesItself(FREE_IMAGE_FORMAT format) noexcept
{
    switch (format) {
    case FIF_GIF:
    case FIF_SGI:
    case FIF_DDS:
    case FIF_J2K:
    case FIF_JP2:
    case FIF_KOALA:
    case FIF_ICO: return true;
    default: return isNetpbm(format);
    }
}

} // namespace platform
