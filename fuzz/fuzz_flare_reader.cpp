// Feeds arbitrary bytes to both flare readers (replace and append mode) and
// checks that the record they leave is sound (every element value within
// the editor's bounds), that the stream and memory readers agree, that a
// damage report changes nothing they take, and that whatever parses
// survives a flatten and re-read unchanged and whole.

#include "flare/ElementFieldBounds.h"
#include "flare/FlareFormat.h"
#include "flare/FlareReader.h"
#include "flare/FlareWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

/// Count within the slots, values within their bounds, image fields that
/// describe their block, and every pixel byte readable (the address
/// sanitizer checks the block).
void checkSound(const QFFlareRecord& flare)
{
    require(flare.count >= 0 && flare.count <= kMaxElements);
    for (std::int32_t i = 0; i < flare.count; ++i) {
        const QFElementRecord& element = flare.elements[i];
        require(element.textureId >= 0 && element.textureId <= kLastTextureId);
        for (const FieldBound& bound : elementFieldBounds(element.type)) {
            require(!(std::fabs(fieldValue(element, bound.field)) > bound.largest));
        }
        const QFElementImage& image = element.image;
        if (image.imagePixels == nullptr) {
            continue;
        }
        require(image.imageWidth >= 0 && image.imageRowBytes >= 4 * std::int64_t{image.imageWidth});
        const std::uint64_t size = imageByteCount(image);
        require(size > 0);
        volatile std::uint8_t sink = 0;
        for (std::uint64_t b = 0; b < size; ++b) {
            sink = static_cast<std::uint8_t>(sink + image.imagePixels[b]);
        }
    }
}

/// A flare read in replace mode counts only element records that the data
/// holds whole.
void checkCountWithin(const QFFlareRecord& flare, std::size_t size)
{
    const auto count = static_cast<std::uint64_t>(flare.count);
    require(count == 0 || kFlareHeaderBytes + count * kFlareElementRecordBytes <= size);
}

std::vector<std::uint8_t> flatten(const QFFlareRecord& flare)
{
    std::size_t size = 0;
    require(flattenedFlareSize(flare, size));
    std::vector<std::uint8_t> bytes(size);
    FlareBufferWriter out{bytes.data(), bytes.size()};
    require(flattenFlare(flare, out));
    require(out.roomLeft == 0);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto fromBuffer = std::make_unique<QFFlareRecord>();
    const bool bufferRead = readFlattenedFlare(*fromBuffer, data, size, false);
    checkSound(*fromBuffer);
    checkCountWithin(*fromBuffer, size);

    auto fromStream = std::make_unique<QFFlareRecord>();
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    FlareStreamReader in{stream};
    const bool streamRead = readFlareFromStream(*fromStream, in);
    checkSound(*fromStream);
    checkCountWithin(*fromStream, size);
    require(bufferRead == streamRead);

    // Append onto a flare that already has elements; the last byte picks
    // how many, so that both the room and the excess paths run.
    auto appended = std::make_unique<QFFlareRecord>();
    appended->count = size > 0 ? data[size - 1] % (kMaxElements + 1) : 0;
    readFlattenedFlare(*appended, data, size, true);
    checkSound(*appended);

    auto reported = std::make_unique<QFFlareRecord>();
    FlareDamageReport damage;
    require(readFlattenedFlare(*reported, data, size, false, &damage) == bufferRead);
    require(bufferRead || !damage.whole());

    if (bufferRead) {
        const std::vector<std::uint8_t> bytes = flatten(*fromBuffer);
        require(flatten(*fromStream) == bytes);
        require(flatten(*reported) == bytes);
        auto reread = std::make_unique<QFFlareRecord>();
        FlareDamageReport rereadDamage;
        require(readFlattenedFlare(*reread, bytes.data(), bytes.size(), false, &rereadDamage));
        require(rereadDamage.whole());
        require(flatten(*reread) == bytes);
    }
    return 0;
}
