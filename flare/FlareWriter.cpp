/*
 * Serialises a flare record through a single template, writeFlareTo, which runs over a stream, a
 * memory block or a byte counter. The sink carries the error state, so the small write helpers
 * return nothing and the result is read from ok at the end. encodeFlare makes two passes, one to
 * count the bytes and one to fill a vector of that size, so the record must not change between
 * them.
 */
#include "flare/FlareWriter.h"

#include "flare/BigEndian.h"
#include "flare/FlareFormat.h"

#include <algorithm>
#include <span>

namespace {

/// A sink that only counts, so that the size function runs the writer's
/// own code and cannot drift from it.
struct ByteCounter {
    std::size_t bytes = 0;
    // writeFlareTo reads and clears this flag on its sink; here only a count out of range drops
    // it.
    bool ok = true;

    void write(const void*, std::size_t size) noexcept { bytes += size; }
};

template <class Sink>
void writeU32(Sink& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    bigEndian::storeU32(bytes, value);
    out.write(bytes, sizeof(bytes));
}

template <class Sink>
void writeI32(Sink& out, std::int32_t value)
{
    // The cast keeps the bit pattern, so -1 goes out as four FF bytes.
    writeU32(out, static_cast<std::uint32_t>(value));
}

template <class Sink>
void writeF32(Sink& out, float value)
{
    std::uint8_t bytes[4];
    bigEndian::storeF32(bytes, value);
    out.write(bytes, sizeof(bytes));
}

template <class Sink>
void writeChunkHeader(Sink& out, std::uint32_t tag, std::uint32_t n)
{
    writeU32(out, tag);
    writeU32(out, n);
}

bool isHidden(const QFElementRecord& element) noexcept { return element.visible == 0; }
bool hasTexture(const QFElementRecord& element) noexcept { return element.textureId != 0; }

template <class Sink>
void writeImageEntry(Sink& out, const QFElementRecord& element)
{
    if (!element.hasImage()) {
        // A lone zero in the format's place marks an element without an image; the reader takes no
        // more bytes for that entry.
        writeI32(out, 0);
        return;
    }
    const QFElementImage& image = element.image;
    writeI32(out, image.imageFormat);
    writeI32(out, image.imageWidth);
    writeI32(out, image.imageHeight);
    writeI32(out, image.imageRowBytes);
    // The length is not stored: the reader works it out as height times row bytes, so 10 rows of
    // 40 must be followed by exactly 400 bytes.
    out.write(image.imagePixels, static_cast<std::size_t>(imageByteCount(image)));
}

template <class Sink>
void writeTextureEntry(Sink& out, const QFElementRecord& element)
{
    writeI32(out, element.textureId);
    // Id 0 takes 4 bytes and any other id 16. The reader makes the same choice from the id, so
    // both must change together.
    if (hasTexture(element)) {
        writeF32(out, element.textureScale);
        writeF32(out, element.noiseAmount);
        writeF32(out, element.noisePosition);
    }
}

template <class Sink>
bool writeFlareTo(const QFFlareRecord& flare, Sink& out)
{
    // Checked before the first byte goes out, because the span below trusts the count.
    if (flare.count < 0 || flare.count > kMaxElements) {
        out.ok = false;
        return false;
    }
    const std::span<const QFElementRecord> elements(flare.elements, static_cast<std::size_t>(flare.count));
    const auto n = static_cast<std::uint32_t>(flare.count);

    writeU32(out, kFlareHeaderTag);
    writeU32(out, n);
    for (const QFElementRecord& element : elements) {
        // Writes after a failure do nothing anyway; leaving early only saves the encoding.
        if (!out.ok) {
            break;
        }
        FlareElementRecordBytes bytes;
        encodeElementRecord(element, bytes);
        out.write(bytes.data(), bytes.size());
    }

    writeChunkHeader(out, kFlareExtChunkTag, n);
    // The reader steps from entry to entry by this width, so ext must hold exactly that many
    // floats. The chunk is written even for an empty flare, which therefore takes 8 + 8 + 4 = 20
    // bytes.
    writeU32(out, kFlareExtWidth);
    for (const QFElementRecord& element : elements) {
        for (const float value : element.ext) {
            writeF32(out, value);
        }
    }

    if (flare.centreOffsetEnabled != 0) {
        writeChunkHeader(out, kFlareCentreOffsetChunkTag, 8);
        writeF32(out, flare.centreOffsetX);
        writeF32(out, flare.centreOffsetY);
    }

    // The reader presets each element to visible, so the chunk is needed only when one is hidden.
    // It then covers all elements, as entries are matched by position: hiding the second of three
    // gives 1, 0, 1.
    if (std::ranges::any_of(elements, isHidden)) {
        writeChunkHeader(out, kFlareVisibilityChunkTag, n);
        for (const QFElementRecord& element : elements) {
            const std::uint8_t visible = isHidden(element) ? 0 : 1;
            out.write(&visible, 1);
        }
    }

    if (std::ranges::any_of(elements, &QFElementRecord::hasImage)) {
        writeChunkHeader(out, kFlareImageChunkTag, n);
        for (const QFElementRecord& element : elements) {
            writeImageEntry(out, element);
        }
    }

    if (std::ranges::any_of(elements, hasTexture)) {
        writeChunkHeader(out, kFlareTextureChunkTag, n);
        for (const QFElementRecord& element : elements) {
            writeTextureEntry(out, element);
        }
    }
    return out.ok;
}

} // namespace

bool writeFlare(const QFFlareRecord& flare, FlareStreamWriter& out)
{
    return writeFlareTo(flare, out);
}

bool flattenedFlareSize(const QFFlareRecord& flare, std::size_t& size) noexcept
{
    ByteCounter counter;
    if (!writeFlareTo(flare, counter)) {
        return false;
    }
    size += counter.bytes;
    return true;
}

bool flattenFlare(const QFFlareRecord& flare, FlareBufferWriter& out) noexcept
{
    return writeFlareTo(flare, out);
}

std::optional<std::vector<std::uint8_t>> encodeFlare(const QFFlareRecord& flare)
{
    std::size_t size = 0;
    if (!flattenedFlareSize(flare, size)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(size);
    FlareBufferWriter writer{bytes.data(), bytes.size()};
    // Room left over means that the two passes disagreed, and the vector would end in stray zero
    // bytes.
    if (!flattenFlare(flare, writer) || writer.roomLeft != 0) {
        return std::nullopt;
    }
    return bytes;
}
