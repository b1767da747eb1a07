#include "platform/OpenExrHeader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

namespace {

using Verdict = OpenExrHeaderCheck::Verdict;
using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t kMagic = 20000630;
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kTiledFlag = 0x200;
constexpr std::uint32_t kLongNamesFlag = 0x400;

/// A name and the zero byte that ends it: 255 characters at most.
constexpr std::size_t kNameBytes = 256;

/// Value sizes of the attribute types OpenEXR reads as a fixed number of
/// bytes, whatever the attribute's size field says: a size that differs
/// would leave the reader inside a value where the next attribute starts.
struct FixedSizeType {
    std::string_view name;
    std::uint64_t bytes;
};
constexpr FixedSizeType kFixedSizeTypes[] = {
    {"box2f", 16},      {"box2i", 16},    {"chromaticities", 32}, {"compression", 1}, {"deepImageState", 1},
    {"double", 8},      {"envmap", 1},    {"float", 4},           {"int", 4},         {"keycode", 28},
    {"lineOrder", 1},   {"m33d", 72},     {"m33f", 36},           {"m44d", 128},      {"m44f", 64},
    {"rational", 8},    {"tiledesc", 9},  {"timecode", 8},        {"v2d", 16},        {"v2f", 8},
    {"v2i", 8},         {"v3d", 24},      {"v3f", 12},            {"v3i", 12},
};

/// Scan lines per chunk of each compression, by its number: none, RLE,
/// ZIPS, ZIP, PIZ, PXR24, B44, B44A, DWAA, DWAB.
constexpr std::uint64_t kLinesPerChunk[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
/// What a header without a compression attribute is read with: ZIP.
constexpr std::uint8_t kDefaultCompression = 3;

/// Bytes per sample of each pixel type: 32-bit unsigned, half, float.
constexpr std::uint64_t kSampleBytes[] = {4, 2, 4};

std::uint32_t u32At(Bytes bytes, std::size_t at) noexcept
{
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

std::int32_t i32At(Bytes bytes, std::size_t at) noexcept
{
    return static_cast<std::int32_t>(u32At(bytes, at));
}

std::uint64_t ceilDivide(std::uint64_t value, std::uint64_t divisor) noexcept
{
    return value / divisor + (value % divisor != 0 ? 1 : 0);
}

/// Length of the zero-terminated name at the start of `bytes`; none when no
/// zero byte ends it within kNameBytes or within `bytes`.
std::optional<std::size_t> nameLength(Bytes bytes) noexcept
{
    const Bytes searched = bytes.first(std::min(bytes.size(), kNameBytes));
    const auto zero = std::find(searched.begin(), searched.end(), std::uint8_t{0});
    if (zero == searched.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(zero - searched.begin());
}

struct Window {
    std::int32_t xMin;
    std::int32_t yMin;
    std::int32_t xMax;
    std::int32_t yMax;

    // 64-bit: the corners may lie 2^32 apart.
    std::int64_t width() const noexcept { return std::int64_t{xMax} - xMin + 1; }
    std::int64_t height() const noexcept { return std::int64_t{yMax} - yMin + 1; }
};

Window windowOf(Bytes value) noexcept
{
    return {i32At(value, 0), i32At(value, 4), i32At(value, 8), i32At(value, 12)};
}

struct Tiles {
    std::uint32_t xSize;
    std::uint32_t ySize;
    std::uint8_t levelMode;    ///< 0 one level, 1 mipmap, 2 ripmap
    std::uint8_t roundingMode; ///< 0 down, 1 up
};

/// A channel's samples per pixel row and column, and their size.
struct Channel {
    std::uint64_t sampleBytes;
    std::uint32_t xSampling;
    std::uint32_t ySampling;
};

/// What the walk keeps of the attributes that size the image.
struct ImageAttributes {
    std::optional<Window> dataWindow;
    std::optional<Window> displayWindow;
    std::uint8_t compression = kDefaultCompression;
    std::optional<Tiles> tiles;
    std::vector<Channel> channels;
};

/// The channels of a channel list; a problem when the list is not exactly
/// its value (OpenEXR reads it to its end marker, whatever its size says).
std::string readChannelList(Bytes value, std::vector<Channel>& channels)
{
    channels.clear();
    std::size_t at = 0;
    while (true) {
        const std::optional<std::size_t> length = nameLength(value.subspan(at));
        if (!length) {
            return "is a channel list without its end";
        }
        at += *length + 1;
        if (*length == 0) {
            return at == value.size() ? std::string() : "is a channel list with bytes after its end";
        }
        // Pixel type, linear flag, three reserved bytes, x and y sampling.
        constexpr std::size_t kChannelBytes = 16;
        if (value.size() - at < kChannelBytes) {
            return "is a channel list that ends inside a channel";
        }
        const std::int32_t type = i32At(value, at);
        const std::int32_t xSampling = i32At(value, at + 8);
        const std::int32_t ySampling = i32At(value, at + 12);
        if (type < 0 || type > 2) {
            return "names a pixel type that does not exist";
        }
        if (xSampling < 1 || ySampling < 1) {
            return "gives a channel a sampling rate below 1";
        }
        channels.push_back({kSampleBytes[type], static_cast<std::uint32_t>(xSampling),
                            static_cast<std::uint32_t>(ySampling)});
        at += kChannelBytes;
    }
}

/// A problem with a string vector's value: each string is a length and its
/// bytes, and together they fill the value.
std::string stringVectorProblem(Bytes value)
{
    std::size_t at = 0;
    while (at < value.size()) {
        if (value.size() - at < 4) {
            return "is a string vector that ends inside a length";
        }
        const std::int32_t length = i32At(value, at);
        at += 4;
        if (length < 0 || static_cast<std::uint64_t>(length) > value.size() - at) {
            return "is a string vector with a string longer than the attribute";
        }
        at += static_cast<std::size_t>(length);
    }
    return {};
}

/// A problem with a preview image: its width and height, then 4 bytes per
/// pixel, exactly (OpenEXR allocates what the two numbers claim).
std::string previewProblem(Bytes value)
{
    if (value.size() < 8 || (value.size() - 8) % 4 != 0 ||
        std::uint64_t{u32At(value, 0)} * u32At(value, 4) != (value.size() - 8) / 4) {
        return "is a preview image whose size does not match its pixels";
    }
    return {};
}

/// A problem with an attribute's value for its type; empty when there is
/// none. Types OpenEXR does not know are kept as opaque bytes.
std::string valueProblem(std::string_view type, Bytes value, std::vector<Channel>& channels)
{
    for (const FixedSizeType& fixed : kFixedSizeTypes) {
        if (type == fixed.name) {
            return value.size() == fixed.bytes ? std::string()
                                               : "holds " + std::to_string(value.size()) + " bytes where its type " +
                                                     std::string(type) + " takes " + std::to_string(fixed.bytes);
        }
    }
    if (type == "chlist") {
        return readChannelList(value, channels);
    }
    if (type == "stringvector") {
        return stringVectorProblem(value);
    }
    if (type == "preview") {
        return previewProblem(value);
    }
    if (type == "floatvector" && value.size() % 4 != 0) {
        return "is a float vector of " + std::to_string(value.size()) + " bytes";
    }
    if (type == "idmanifest") {
        // OpenEXR 3.1 reads an 8-byte uncompressed size and then the value's
        // size less 4 bytes: 4 bytes beyond the value, where the next
        // attribute starts. What it then reads is not what this walk
        // checked (a manifest can pass for an attribute claiming gigabytes,
        // which that reader then reserves and reads for ever).
        return "is an ID manifest, which this OpenEXR reader reads beyond its size";
    }
    return {};
}

/// The type each attribute the image is sized by must have.
std::string_view requiredType(std::string_view name) noexcept
{
    if (name == "dataWindow" || name == "displayWindow") {
        return "box2i";
    }
    if (name == "compression") {
        return "compression";
    }
    if (name == "tiles") {
        return "tiledesc";
    }
    if (name == "channels") {
        return "chlist";
    }
    return {};
}

/// Keeps what the image is sized by; a problem for a value out of range.
std::string keepSizingAttribute(std::string_view name, Bytes value, ImageAttributes& image)
{
    if (name == "dataWindow") {
        image.dataWindow = windowOf(value);
    } else if (name == "displayWindow") {
        image.displayWindow = windowOf(value);
    } else if (name == "compression") {
        if (value[0] >= std::size(kLinesPerChunk)) {
            return "names a compression that does not exist";
        }
        image.compression = value[0];
    } else if (name == "tiles") {
        const Tiles tiles{u32At(value, 0), u32At(value, 4), static_cast<std::uint8_t>(value[8] & 0x0F),
                          static_cast<std::uint8_t>(value[8] >> 4)};
        if (tiles.levelMode > 2 || tiles.roundingMode > 1) {
            return "names a level or rounding mode that does not exist";
        }
        image.tiles = tiles;
    }
    return {};
}

/// Levels of a mipmap or ripmap along a side of `size` pixels.
std::uint32_t levelCount(std::uint64_t size, bool roundUp) noexcept
{
    std::uint32_t log2 = 0;
    while ((std::uint64_t{2} << log2) <= size) {
        ++log2;
    }
    if (roundUp && (std::uint64_t{1} << log2) < size) {
        ++log2;
    }
    return log2 + 1;
}

std::uint64_t levelSize(std::uint64_t size, std::uint32_t level, bool roundUp) noexcept
{
    const std::uint64_t scaled = roundUp ? ceilDivide(size, std::uint64_t{1} << level) : size >> level;
    return std::max<std::uint64_t>(scaled, 1);
}

/// Tiles over every level of the image (sides at most 2^32, so the sums
/// fit 64 bits).
std::uint64_t tileCount(std::uint64_t width, std::uint64_t height, const Tiles& tiles) noexcept
{
    const bool up = tiles.roundingMode == 1;
    const auto tilesOf = [&](std::uint64_t w, std::uint64_t h) {
        return ceilDivide(w, tiles.xSize) * ceilDivide(h, tiles.ySize);
    };
    std::uint64_t count = 0;
    switch (tiles.levelMode) {
    case 0: count = tilesOf(width, height); break;
    case 1:
        for (std::uint32_t l = 0; l < levelCount(std::max(width, height), up); ++l) {
            count += tilesOf(levelSize(width, l, up), levelSize(height, l, up));
        }
        break;
    default:
        for (std::uint32_t lx = 0; lx < levelCount(width, up); ++lx) {
            for (std::uint32_t ly = 0; ly < levelCount(height, up); ++ly) {
                count += tilesOf(levelSize(width, lx, up), levelSize(height, ly, up));
            }
        }
        break;
    }
    return count;
}

/// Bytes of every channel's samples over the whole data window.
std::uint64_t sampleBytes(std::uint64_t width, std::uint64_t height, const std::vector<Channel>& channels) noexcept
{
    std::uint64_t bytes = 0;
    for (const Channel& channel : channels) {
        bytes += channel.sampleBytes * ceilDivide(width, channel.xSampling) * ceilDivide(height, channel.ySampling);
    }
    return bytes;
}

OpenExrHeaderCheck damaged(std::string problem)
{
    return {Verdict::Damaged, std::move(problem)};
}

/// Checks what the attribute list gave, the header ending at `headerEnd`.
OpenExrHeaderCheck checkImage(const ImageAttributes& image, bool tiled, std::uint64_t headerEnd,
                              std::uint64_t fileSize, std::uint32_t largestSide)
{
    if (!image.dataWindow || !image.displayWindow) {
        return damaged("its header has no data window or no display window");
    }
    const Window& data = *image.dataWindow;
    const Window& display = *image.displayWindow;
    if (data.width() < 1 || data.height() < 1 || display.width() < 1 || display.height() < 1 ||
        display.width() > std::numeric_limits<std::int32_t>::max() ||
        display.height() > std::numeric_limits<std::int32_t>::max()) {
        return damaged("its data or display window has its corners out of order");
    }
    const auto width = static_cast<std::uint64_t>(data.width());
    const auto height = static_cast<std::uint64_t>(data.height());
    if (width > largestSide || height > largestSide) {
        return damaged("it claims " + std::to_string(width) + "x" + std::to_string(height) +
                       " pixels, more than " + std::to_string(largestSide) + " on a side");
    }
    // As many bytes as four float channels at the largest size: room for
    // every sensible image, and a bound on what the decoder's buffers hold.
    const std::uint64_t largestSamples = std::uint64_t{largestSide} * largestSide * 16;
    if (sampleBytes(width, height, image.channels) > largestSamples) {
        return damaged("its channels claim more than " + std::to_string(largestSamples) + " bytes of pixels");
    }
    std::uint64_t chunks = 0;
    if (tiled) {
        if (!image.tiles) {
            return damaged("it is tiled but has no tile description");
        }
        if (image.tiles->xSize < 1 || image.tiles->ySize < 1 || image.tiles->xSize > largestSide ||
            image.tiles->ySize > largestSide) {
            return damaged("its tiles are " + std::to_string(image.tiles->xSize) + "x" +
                           std::to_string(image.tiles->ySize) + " pixels");
        }
        chunks = tileCount(width, height, *image.tiles);
    } else {
        chunks = ceilDivide(height, kLinesPerChunk[image.compression]);
    }
    // Every chunk has its offset in the table after the header.
    if (chunks > (fileSize - headerEnd) / 8) {
        return damaged("the file ends inside the offsets of its " + std::to_string(chunks) + " chunks");
    }
    return {Verdict::Sound, {}, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

} // namespace

OpenExrHeaderCheck checkOpenExrHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                      std::uint32_t largestSide)
{
    fileSize = std::max<std::uint64_t>(fileSize, head.size());
    // What to say when a read runs past the bytes given.
    const auto endOfHead = [&] {
        return head.size() < fileSize ? OpenExrHeaderCheck{Verdict::NeedsMoreBytes}
                                      : damaged("the file ends inside its header");
    };
    if (head.size() < 8) {
        return endOfHead();
    }
    if (u32At(head, 0) != kMagic) {
        return damaged("it does not start with the OpenEXR magic number");
    }
    const std::uint32_t version = u32At(head, 4);
    if ((version & 0xFF) != kVersion) {
        return damaged("its format version is " + std::to_string(version & 0xFF) + ", not 2");
    }
    if ((version & ~0xFFu & ~(kTiledFlag | kLongNamesFlag)) != 0) {
        return damaged("it is a multi-part or deep-data file, or has flags that do not exist");
    }

    ImageAttributes image;
    std::size_t at = 8;
    while (true) {
        const std::optional<std::size_t> nameBytes = nameLength(head.subspan(at));
        if (!nameBytes) {
            return head.size() - at < kNameBytes ? endOfHead() : damaged("an attribute name has no end");
        }
        const std::string name(reinterpret_cast<const char*>(head.data() + at), *nameBytes);
        at += *nameBytes + 1;
        if (name.empty()) {
            break;
        }
        const std::optional<std::size_t> typeBytes = nameLength(head.subspan(at));
        if (!typeBytes) {
            return head.size() - at < kNameBytes ? endOfHead()
                                                 : damaged("the type name of \"" + name + "\" has no end");
        }
        const std::string type(reinterpret_cast<const char*>(head.data() + at), *typeBytes);
        at += *typeBytes + 1;
        if (head.size() - at < 4) {
            return endOfHead();
        }
        const std::int32_t size = i32At(head, at);
        at += 4;
        if (size < 0 || static_cast<std::uint64_t>(size) > fileSize - at) {
            return damaged("the attribute \"" + name + "\" claims " + std::to_string(size) +
                           " bytes, more than the file holds");
        }
        if (static_cast<std::uint64_t>(size) > head.size() - at) {
            return endOfHead();
        }
        const Bytes value = head.subspan(at, static_cast<std::size_t>(size));
        at += value.size();
        const std::string_view required = requiredType(name);
        if (!required.empty() && type != required) {
            return damaged("the attribute \"" + name + "\" is a " + type + ", not a " + std::string(required));
        }
        std::vector<Channel> channels;
        std::string problem = valueProblem(type, value, channels);
        if (problem.empty()) {
            problem = keepSizingAttribute(name, value, image);
        }
        if (!problem.empty()) {
            return damaged("the attribute \"" + name + "\" " + problem);
        }
        if (name == "channels") {
            image.channels = std::move(channels);
        }
    }
    return checkImage(image, (version & kTiledFlag) != 0, at, fileSize, largestSide);
}

} // namespace platform
