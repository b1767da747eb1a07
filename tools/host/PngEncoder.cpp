#include "tools/host/PngEncoder.h"

#include "tools/host/RowBands.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>

namespace standin {

namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
/// The largest chunk this writer makes; a band's deflated data longer than
/// this spans several IDAT chunks.
constexpr std::size_t kLargestChunk = std::size_t{1} << 30;
/// About how many raw bytes a band holds. Each band starts a fresh deflate
/// window, so a band much smaller than this packs worse; a larger one
/// leaves fewer bands to spread over the threads.
constexpr std::size_t kBandBytes = std::size_t{256} << 10;
/// The room a band's deflater writes into before its output is kept.
constexpr std::size_t kScratchBytes = std::size_t{64} << 10;
/// The physical size FreeImage and most tools write: 72 dots an inch, in
/// dots a metre.
constexpr std::uint32_t kDotsPerMetre = 2835;

constexpr std::uint8_t kFilterSub = 1;

void putBigEndian(std::uint8_t* to, std::uint32_t value) noexcept
{
    to[0] = static_cast<std::uint8_t>(value >> 24);
    to[1] = static_cast<std::uint8_t>(value >> 16);
    to[2] = static_cast<std::uint8_t>(value >> 8);
    to[3] = static_cast<std::uint8_t>(value);
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    putBigEndian(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

/// A chunk: its length, type, data (the pieces in order) and the CRC of
/// its type and data.
void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
                 std::initializer_list<std::span<const std::uint8_t>> pieces)
{
    std::size_t length = 0;
    for (const std::span<const std::uint8_t> piece : pieces) {
        length += piece.size();
    }
    appendBigEndian(out, static_cast<std::uint32_t>(length));
    const auto* typeBytes = reinterpret_cast<const std::uint8_t*>(type);
    out.insert(out.end(), typeBytes, typeBytes + 4);
    uLong crc = crc32_z(0, typeBytes, 4);
    for (const std::span<const std::uint8_t> piece : pieces) {
        // An empty piece may have no address, and crc32_z takes a null
        // one as a request for its starting value.
        if (!piece.empty()) {
            out.insert(out.end(), piece.begin(), piece.end());
            crc = crc32_z(crc, piece.data(), piece.size());
        }
    }
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

/// The two bytes that open a zlib stream: deflate with a 32 KB window, the
/// level's class, and the check bits that make the pair a multiple of 31.
std::array<std::uint8_t, 2> zlibHeader(int level) noexcept
{
    constexpr unsigned method = 0x78;
    const unsigned levelClass = level <= 1 ? 0u : level <= 5 ? 1u : level == 6 ? 2u : 3u;
    unsigned flags = levelClass << 6;
    flags += 31 - (method * 256 + flags) % 31;
    return {static_cast<std::uint8_t>(method), static_cast<std::uint8_t>(flags)};
}

/// `row` filtered with Sub (each byte less the same channel of the pixel
/// to its left) into `out`, filter byte first. One fixed filter costs a
/// fifth of trying all five on every row; on flares over a background
/// that changes from row to row but not along one, Sub packs tighter than
/// Up, Average or Paeth, and no worse than choosing a filter a row.
void subRow(std::span<const std::uint8_t> row, std::size_t pixelBytes, std::uint8_t* out) noexcept
{
    *out++ = kFilterSub;
    const std::size_t first = std::min(pixelBytes, row.size());
    std::memcpy(out, row.data(), first);
    for (std::size_t i = first; i < row.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - row[i - pixelBytes]);
    }
}

/// Rows [first, end) of the image, filtered and deflated as raw deflate
/// data that ends on a byte boundary without a final block, or with the
/// final block for the last band; and the Adler-32 of the filtered rows.
struct Band {
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::vector<std::uint8_t> deflated;
    uLong adler = 0;
    bool failed = false;
};

struct DeflateStream {
    z_stream stream{};
    bool open = false;
    ~DeflateStream()
    {
        if (open) {
            deflateEnd(&stream);
        }
    }
};

/// Feeds `input` to the stream with `flush`, appending what it makes to
/// `out` by way of `scratch` (so that `out` never holds bytes not yet
/// written).
bool deflateInto(z_stream& stream, std::span<const std::uint8_t> input, int flush, std::span<std::uint8_t> scratch,
                 std::vector<std::uint8_t>& out)
{
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    int result = Z_OK;
    do {
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR) {
            return false;
        }
        out.insert(out.end(), scratch.data(), stream.next_out);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    return true;
}

void encodeBand(const PngLayout& layout, const PngRowSource& source, int level, bool last, Band& band)
{
    const std::size_t rowBytes = layout.rowBytes();
    std::vector<std::uint8_t> row(rowBytes);
    std::vector<std::uint8_t> filtered(rowBytes + 1);
    DeflateStream deflater;
    // A raw stream: the zlib header and checksum are written once, around
    // all the bands.
    if (deflateInit2(&deflater.stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        band.failed = true;
        return;
    }
    deflater.open = true;
    std::vector<std::uint8_t> scratch(kScratchBytes);
    band.adler = adler32_z(0, nullptr, 0);
    for (std::int32_t y = band.first; y < band.end; ++y) {
        source(y, row);
        subRow(row, layout.pixelBytes(), filtered.data());
        band.adler = adler32_z(band.adler, filtered.data(), filtered.size());
        const int flush = y + 1 < band.end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        if (!deflateInto(deflater.stream, filtered, flush, scratch, band.deflated)) {
            band.failed = true;
            return;
        }
    }
}

std::vector<Band> cutIntoBands(const PngLayout& layout)
{
    const std::size_t rowsPerBand =
        std::max<std::size_t>(1, kBandBytes / std::max<std::size_t>(1, layout.rowBytes() + 1));
    std::vector<Band> bands;
    for (std::int64_t first = 0; first < layout.height; first += static_cast<std::int64_t>(rowsPerBand)) {
        Band& band = bands.emplace_back();
        band.first = static_cast<std::int32_t>(first);
        band.end = static_cast<std::int32_t>(std::min<std::int64_t>(layout.height, first + static_cast<std::int64_t>(rowsPerBand)));
    }
    return bands;
}

/// Encodes every band, on `threads` threads counting the calling one.
void encodeBands(const PngLayout& layout, const PngRowSource& source, int level, unsigned threads,
                 std::vector<Band>& bands)
{
    forEachBand(bands.size(), threads, [&](std::size_t index) {
        try {
            encodeBand(layout, source, level, index + 1 == bands.size(), bands[index]);
        } catch (const std::bad_alloc&) {
            bands[index].failed = true;
        }
    });
}

} // namespace

bool encodePng(const PngLayout& layout, const PngRowSource& source, int level, unsigned threads,
               std::vector<std::uint8_t>& bytes, std::string& error)
{
    // A PNG's width and height go up to 2^31 - 1, the largest an int32 holds.
    if (layout.width < 1 || layout.height < 1 ||
        (layout.channels != 3 && layout.channels != 4) || (layout.bitDepth != 8 && layout.bitDepth != 16) ||
        level < 0 || level > 9 || layout.rowBytes() >= std::numeric_limits<uInt>::max()) {
        // A filtered row goes to zlib whole, in one call.
        error = "a PNG cannot hold this image";
        return false;
    }
    try {
        std::vector<Band> bands = cutIntoBands(layout);
        encodeBands(layout, source, level, threads, bands);
        std::size_t deflatedBytes = 0;
        for (const Band& band : bands) {
            if (band.failed) {
                error = "out of memory for the output image";
                return false;
            }
            deflatedBytes += band.deflated.size();
        }

        bytes.clear();
        // Signature, header, physical size, the data in chunks, the end.
        bytes.reserve(8 + 25 + 21 + deflatedBytes + 6 + (deflatedBytes / kLargestChunk + bands.size()) * 12 + 12);
        bytes.insert(bytes.end(), std::begin(kSignature), std::end(kSignature));
        std::uint8_t header[13] = {};
        putBigEndian(header, static_cast<std::uint32_t>(layout.width));
        putBigEndian(header + 4, static_cast<std::uint32_t>(layout.height));
        header[8] = static_cast<std::uint8_t>(layout.bitDepth);
        header[9] = layout.channels == 4 ? 6 : 2; // truecolour with alpha, or without
        appendChunk(bytes, "IHDR", {header});
        std::uint8_t physical[9] = {};
        putBigEndian(physical, kDotsPerMetre);
        putBigEndian(physical + 4, kDotsPerMetre);
        physical[8] = 1; // the unit is the metre
        appendChunk(bytes, "pHYs", {physical});

        // The zlib stream: its header, the bands' deflate data in order
        // (a chunk or more each), and the Adler-32 of all the filtered rows.
        const auto streamHeader = zlibHeader(level);
        uLong adler = adler32_z(0, nullptr, 0);
        const std::size_t filteredRowBytes = layout.rowBytes() + 1;
        for (Band& band : bands) {
            const auto bandBytes =
                static_cast<z_off_t>(filteredRowBytes * static_cast<std::size_t>(band.end - band.first));
            adler = adler32_combine(adler, band.adler, bandBytes);
        }
        std::uint8_t check[4];
        putBigEndian(check, static_cast<std::uint32_t>(adler));
        for (std::size_t b = 0; b < bands.size(); ++b) {
            const std::span<const std::uint8_t> data = bands[b].deflated;
            const std::span<const std::uint8_t> before = b == 0 ? std::span<const std::uint8_t>(streamHeader)
                                                                : std::span<const std::uint8_t>();
            std::size_t at = 0;
            do {
                const std::size_t size = std::min(kLargestChunk, data.size() - at);
                const bool lastPiece = b + 1 == bands.size() && at + size == data.size();
                appendChunk(bytes, "IDAT",
                            {at == 0 ? before : std::span<const std::uint8_t>(), data.subspan(at, size),
                             lastPiece ? std::span<const std::uint8_t>(check) : std::span<const std::uint8_t>()});
                at += size;
            } while (at < data.size());
            std::vector<std::uint8_t>().swap(bands[b].deflated);
        }
        appendChunk(bytes, "IEND", {});
    } catch (const std::bad_alloc&) {
        error = "out of memory for the output image";
        return false;
    }
    return true;
}

} // namespace standin
