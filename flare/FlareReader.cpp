#include "flare/FlareReader.h"

#include "flare/BigEndian.h"
#include "flare/ElementFieldBounds.h"
#include "flare/FlareDamage.h"
#include "flare/FlareFormat.h"
#include "flare/QFElementType.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>

namespace {

/// Largest pixel block the reader accepts. The image fields are 32-bit and
/// every consumer indexes the block with them.
constexpr std::uint64_t kMaxImageBytes = std::numeric_limits<std::int32_t>::max();

/// Bytes by which the stream reader grows a pixel block at least; it never
/// holds much more than it has read.
constexpr std::size_t kStreamBlockStep = std::size_t{1} << 20;

struct FreeDeleter {
    void operator()(std::uint8_t* pixels) const noexcept { std::free(pixels); }
};
using PixelBlock = std::unique_ptr<std::uint8_t, FreeDeleter>;

template <class Source>
bool readU8(Source& in, std::uint8_t& value)
{
    return in.read(&value, 1);
}

template <class Source>
bool readU32(Source& in, std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (!in.read(bytes, sizeof(bytes))) {
        return false;
    }
    value = bigEndian::loadU32(bytes);
    return true;
}

template <class Source>
bool readI32(Source& in, std::int32_t& value)
{
    std::uint8_t bytes[4];
    if (!in.read(bytes, sizeof(bytes))) {
        return false;
    }
    value = bigEndian::loadI32(bytes);
    return true;
}

template <class Source>
bool readF32(Source& in, float& value)
{
    std::uint8_t bytes[4];
    if (!in.read(bytes, sizeof(bytes))) {
        return false;
    }
    value = bigEndian::loadF32(bytes);
    return true;
}

/// Marks the chunk area as unreadable from here on: the data cannot say
/// where its next value starts.
template <class Source>
bool stopAtDamage(Source& in)
{
    in.ok = false;
    return false;
}

/// Where a read notes the damage it meets (nowhere without a report).
class DamageLog {
public:
    explicit DamageLog(FlareDamageReport* report) noexcept : report_(report) {}

    /// Notes `damage`; false, so that a reader can return it.
    bool note(FlareDamageKind kind, std::int64_t element = -1, std::uint32_t chunk = 0,
              std::int64_t size = 0) noexcept
    {
        if (report_ != nullptr) {
            report_->add(FlareDamage{kind, static_cast<std::int32_t>(element), chunk, size});
        }
        return false;
    }
    bool cutShort(std::uint32_t chunk, std::int64_t element = -1) noexcept
    {
        return note(FlareDamageKind::ChunkCutShort, element, chunk);
    }

private:
    FlareDamageReport* report_;
};

/// True when the data ends exactly here.
bool atEnd(FlareBufferReader& in) noexcept
{
    return !in.ok || in.bytesLeft == 0;
}

bool atEnd(FlareStreamReader& in)
{
    return !in.ok || in.stream.peek() == std::char_traits<char>::eof();
}

/// Skips `count` entries of `entryBytes` bytes each.
template <class Source>
bool skipEntries(Source& in, std::uint64_t count, std::uint64_t entryBytes)
{
    if (entryBytes != 0 && count > std::numeric_limits<std::uint64_t>::max() / entryBytes) {
        return stopAtDamage(in);
    }
    return in.skip(count * entryBytes);
}

// Pixel blocks: `complete` is false when the data ended inside the block; a
// null block with `complete` set means the allocation failed and the bytes
// were skipped.
struct PixelRead {
    bool complete;
    PixelBlock pixels;
};

/// From memory the size is checked against the bytes left before anything
/// is allocated.
PixelRead readPixelBlock(FlareBufferReader& in, std::uint64_t size)
{
    if (!in.ok || size > in.bytesLeft) {
        in.skip(size);
        return {false, nullptr};
    }
    PixelBlock pixels(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size))));
    if (pixels == nullptr) {
        return {in.skip(size), nullptr};
    }
    in.read(pixels.get(), static_cast<std::size_t>(size));
    return {true, std::move(pixels)};
}

/// A stream cannot tell how much is left, so the block grows with what
/// actually arrives: a huge declared size costs no more memory than about
/// twice the bytes read.
PixelRead readPixelBlock(FlareStreamReader& in, std::uint64_t size)
{
    PixelBlock pixels;
    std::size_t capacity = 0;
    std::size_t filled = 0;
    const auto total = static_cast<std::size_t>(size);
    while (filled < total) {
        const std::size_t step = std::min(total - filled, kStreamBlockStep);
        if (filled + step > capacity) {
            const std::size_t grown = std::min(total, std::max(filled + step, 2 * capacity));
            auto* larger = static_cast<std::uint8_t*>(std::realloc(pixels.get(), grown));
            if (larger == nullptr) {
                pixels.reset();
                return {in.skip(total - filled), nullptr};
            }
            static_cast<void>(pixels.release());
            pixels.reset(larger);
            capacity = grown;
        }
        if (!in.read(pixels.get() + filled, step)) {
            return {false, nullptr};
        }
        filled += step;
    }
    return {true, std::move(pixels)};
}

/// The slots a read fills: `first` to `first + filled - 1`.
struct FilledSlots {
    QFFlareRecord& flare;
    std::int32_t first;
    std::int32_t filled;

    QFElementRecord& operator[](std::uint64_t entry) const noexcept
    {
        return flare.elements[first + static_cast<std::int32_t>(entry)];
    }
    /// The element of the data an entry belongs to.
    std::int64_t dataIndex(std::uint64_t entry) const noexcept
    {
        return static_cast<std::int64_t>(std::min<std::uint64_t>(entry, std::numeric_limits<std::int32_t>::max()));
    }
    /// Entries of a chunk of `n` that belong to filled slots.
    std::uint64_t storedEntries(std::uint32_t n) const noexcept
    {
        return std::min<std::uint64_t>(n, static_cast<std::uint64_t>(filled));
    }
};

template <class Source>
bool readExtChunk(Source& in, const FilledSlots& slots, std::uint32_t n, DamageLog& log)
{
    std::uint32_t width = 0;
    if (!readU32(in, width)) {
        return log.cutShort(kFlareExtChunkTag);
    }
    const std::uint32_t kept = std::min(width, kFlareExtWidth);
    const std::uint64_t stored = slots.storedEntries(n);
    for (std::uint64_t entry = 0; entry < stored; ++entry) {
        QFElementRecord& element = slots[entry];
        for (std::uint32_t i = 0; i < kept; ++i) {
            if (!readF32(in, element.ext[i])) {
                return log.cutShort(kFlareExtChunkTag, slots.dataIndex(entry));
            }
        }
        if (!in.skip(std::uint64_t{width - kept} * 4)) {
            return log.cutShort(kFlareExtChunkTag, slots.dataIndex(entry));
        }
    }
    if (!skipEntries(in, n - stored, std::uint64_t{width} * 4)) {
        return log.cutShort(kFlareExtChunkTag);
    }
    return true;
}

template <class Source>
bool readCentreOffsetChunk(Source& in, QFFlareRecord& flare, std::uint32_t n, DamageLog& log)
{
    if (n < 8) {
        return in.skip(n) || log.cutShort(kFlareCentreOffsetChunkTag);
    }
    flare.centreOffsetEnabled = 1;
    std::uint8_t bytes[8];
    const bool complete = in.read(bytes, sizeof(bytes));
    flare.centreOffsetX = complete ? bigEndian::loadF32(bytes) : 0.0f;
    flare.centreOffsetY = complete ? bigEndian::loadF32(bytes + 4) : 0.0f;
    return (complete && in.skip(n - 8)) || log.cutShort(kFlareCentreOffsetChunkTag);
}

template <class Source>
bool readVisibilityChunk(Source& in, const FilledSlots& slots, std::uint32_t n, DamageLog& log)
{
    const std::uint64_t stored = slots.storedEntries(n);
    for (std::uint64_t entry = 0; entry < stored; ++entry) {
        std::uint8_t visible = 0;
        if (!readU8(in, visible)) {
            return log.cutShort(kFlareVisibilityChunkTag, slots.dataIndex(entry));
        }
        slots[entry].visible = visible != 0 ? 1 : 0;
    }
    return in.skip(n - stored) || log.cutShort(kFlareVisibilityChunkTag);
}

/// One image entry, the `entry`th of the data. With a `target` the
/// element's old block is released and it gets the new image, or none when
/// the sizes are inconsistent, the block cannot be allocated or the data
/// ends inside it. The entry's bytes are consumed whenever its sizes say how
/// many there are.
template <class Source>
bool readImageEntry(Source& in, QFElementRecord* target, std::int64_t entry, DamageLog& log)
{
    std::int32_t format = 0;
    if (!readI32(in, format)) {
        return log.note(FlareDamageKind::ImageCutShort, entry);
    }
    if (format == 0) {
        return true;
    }
    std::uint8_t sizeBytes[12];
    if (!in.read(sizeBytes, sizeof(sizeBytes))) {
        return log.note(FlareDamageKind::ImageCutShort, entry);
    }
    const std::int32_t width = bigEndian::loadI32(sizeBytes);
    const std::int32_t height = bigEndian::loadI32(sizeBytes + 4);
    const std::int32_t rowBytes = bigEndian::loadI32(sizeBytes + 8);
    if (height < 0 || rowBytes < 0) {
        log.note(FlareDamageKind::ChunksUnreadable, entry);
        return stopAtDamage(in);
    }
    const std::uint64_t size = std::uint64_t{static_cast<std::uint32_t>(height)} * static_cast<std::uint32_t>(rowBytes);
    // Passes over pixels that are not kept, so that the next entry is found.
    const auto skipPixels = [&] { return in.skip(size) || log.note(FlareDamageKind::ImageCutShort, entry); };
    if (target == nullptr) {
        return skipPixels();
    }
    target->releaseImage();
    if (width < 0 || std::int64_t{rowBytes} < 4 * std::int64_t{width}) {
        log.note(FlareDamageKind::ImageSizesInconsistent, entry);
        return skipPixels();
    }
    if (size > kMaxImageBytes) {
        log.note(FlareDamageKind::ImageTooLarge, entry, 0, static_cast<std::int64_t>(size));
        return skipPixels();
    }
    if (size == 0) {
        return true;
    }
    PixelRead block = readPixelBlock(in, size);
    if (!block.complete) {
        return log.note(FlareDamageKind::ImageCutShort, entry);
    }
    if (block.pixels == nullptr) {
        log.note(FlareDamageKind::ImageOutOfMemory, entry, 0, static_cast<std::int64_t>(size));
        return true;
    }
    target->image = QFElementImage{format, width, height, rowBytes, block.pixels.release()};
    return true;
}

template <class Source>
bool readImageChunk(Source& in, const FilledSlots& slots, std::uint32_t n, DamageLog& log)
{
    const std::uint64_t stored = slots.storedEntries(n);
    for (std::uint64_t entry = 0; entry < n; ++entry) {
        if (!readImageEntry(in, entry < stored ? &slots[entry] : nullptr, slots.dataIndex(entry), log)) {
            return false;
        }
    }
    return true;
}

/// One texture entry; ids outside 0 to kLastTextureId are taken off the
/// data but not given to the element.
template <class Source>
bool readTextureEntry(Source& in, QFElementRecord* target)
{
    std::int32_t id = 0;
    if (!readI32(in, id)) {
        return false;
    }
    if (id == 0) {
        return true;
    }
    std::uint8_t values[12];
    if (!in.read(values, sizeof(values))) {
        return false;
    }
    if (target != nullptr && id > 0 && id <= kLastTextureId) {
        target->textureId = id;
        target->textureScale = bigEndian::loadF32(values);
        target->noiseAmount = bigEndian::loadF32(values + 4);
        target->noisePosition = bigEndian::loadF32(values + 8);
    }
    return true;
}

template <class Source>
bool readTextureChunk(Source& in, const FilledSlots& slots, std::uint32_t n, DamageLog& log)
{
    const std::uint64_t stored = slots.storedEntries(n);
    for (std::uint64_t entry = 0; entry < n; ++entry) {
        if (!readTextureEntry(in, entry < stored ? &slots[entry] : nullptr)) {
            return log.cutShort(kFlareTextureChunkTag, slots.dataIndex(entry));
        }
    }
    return true;
}

/// Reads chunks until the data ends or stops making sense. Entries beyond
/// the filled slots are consumed by their true size, so that a following
/// chunk is still found.
template <class Source>
void readChunks(Source& in, const FilledSlots& slots, DamageLog& log)
{
    for (;;) {
        if (atEnd(in)) {
            return;
        }
        std::uint32_t tag = 0;
        std::uint32_t n = 0;
        if (!readU32(in, tag) || !readU32(in, n)) {
            log.note(FlareDamageKind::ChunkHeaderCutShort);
            return;
        }
        bool inStep = false;
        switch (tag) {
        case kFlareExtChunkTag:
            inStep = readExtChunk(in, slots, n, log);
            break;
        case kFlareCentreOffsetChunkTag:
            inStep = readCentreOffsetChunk(in, slots.flare, n, log);
            break;
        case kFlareVisibilityChunkTag:
            inStep = readVisibilityChunk(in, slots, n, log);
            break;
        case kFlareImageChunkTag:
            inStep = readImageChunk(in, slots, n, log);
            break;
        case kFlareTextureChunkTag:
            inStep = readTextureChunk(in, slots, n, log);
            break;
        default:
            inStep = in.skip(n) || log.cutShort(tag);
            break;
        }
        if (!inStep) {
            return;
        }
    }
}

/// Glow Balls saved before their total scale existed carry no usable ext
/// values; they get the neutral 1.0 for both.
void fixUpGlowBalls(QFFlareRecord& flare) noexcept
{
    for (QFElementRecord& element : std::span(flare.elements, static_cast<std::size_t>(flare.count))) {
        if (element.type == kQFGlowBall && element.ext[1] <= 0.0f) {
            element.ext[0] = 1.0f;
            element.ext[1] = 1.0f;
        }
    }
}

/// Holds the values of the elements a read filled, slots `first` on, to
/// what the editor can make of them: a small file must not ask for more
/// work than the editor's largest flare.
void holdReadElements(QFFlareRecord& flare, std::int32_t first) noexcept
{
    for (std::int32_t i = first; i < flare.count; ++i) {
        holdElementToBounds(flare.elements[i]);
    }
}

template <class Source>
bool readFlare(QFFlareRecord& flare, Source& in, bool append, FlareDamageReport* report)
{
    DamageLog log(report);
    std::uint32_t tag = 0;
    std::int32_t n = 0;
    if (!readU32(in, tag) || (tag != kFlareHeaderTag && tag != kFlareZeroHeaderTag) || !readI32(in, n)) {
        return log.note(FlareDamageKind::NotAFlare);
    }
    if (n < 0 || n > kMaxElements) {
        return log.note(FlareDamageKind::BadElementCount, -1, 0, n);
    }
    if (append && (flare.count < 0 || flare.count > kMaxElements)) {
        return false;
    }
    if (!append) {
        flare = QFFlareRecord{};
    }
    const std::int32_t first = flare.count;
    const std::int32_t toFill = std::min(n, kMaxElements - first);

    // Each slot is reset before it is filled (so an appended element keeps
    // nothing of what the slot held) and counted only once its whole record
    // has arrived.
    for (std::int32_t i = 0; i < toFill; ++i) {
        FlareElementRecordBytes bytes;
        if (!in.read(bytes.data(), bytes.size())) {
            holdReadElements(flare, first);
            return log.note(FlareDamageKind::RecordCutShort, i);
        }
        QFElementRecord& element = flare.elements[first + i];
        element = QFElementRecord{};
        decodeElementRecord(bytes, element);
        element.visible = 1;
        flare.count = first + i + 1;
    }
    const auto excess = static_cast<std::uint64_t>(n - toFill);
    if (!in.skip(excess * kFlareElementRecordBytes)) {
        holdReadElements(flare, first);
        return log.note(FlareDamageKind::RecordCutShort);
    }

    readChunks(in, FilledSlots{flare, first, toFill}, log);
    fixUpGlowBalls(flare);
    holdReadElements(flare, first);
    return true;
}

} // namespace

bool readFlareFromStream(QFFlareRecord& flare, FlareStreamReader& in, FlareDamageReport* report)
{
    return readFlare(flare, in, false, report);
}

bool readFlareFromBuffer(QFFlareRecord& flare, FlareBufferReader& in, bool append,
                         FlareDamageReport* report) noexcept
{
    return readFlare(flare, in, append, report);
}

bool readFlattenedFlare(QFFlareRecord& flare, const void* data, std::size_t size, bool append,
                        FlareDamageReport* report) noexcept
{
    FlareBufferReader in{static_cast<const std::uint8_t*>(data), data != nullptr ? size : 0};
    return readFlareFromBuffer(flare, in, append, report);
}
