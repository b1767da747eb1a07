/*
 * Builds small flares with predictable contents and compares flares by value. Brightness doubles
 * as a label: it is set from an element's position, so a test can read the order back after
 * elements have been moved or removed. Comparison treats a record in two parts, its fields as raw
 * memory and its pixels through the image pointer.
 */
#include "EditorTestSupport.h"

#include "flare/QFElementType.h"

#include <cstdlib>
#include <cstring>

namespace editortest {

std::unique_ptr<QFFlareRecord> flareOfTypes(std::initializer_list<int> types)
{
    auto flare = std::make_unique<QFFlareRecord>();
    for (const int type : types) {
        QFElementRecord& e = flare->elements[flare->count];
        setElementDefaults(static_cast<std::int16_t>(type), e);
        // Written after the defaults so that the requested type stands whatever they put there.
        // The brightness below labels the position: 1.0, 1.1, 1.2 and so on. The list must fit the
        // record's element array.
        e.type = static_cast<std::int16_t>(type);
        e.brightness = 1.0f + static_cast<float>(flare->count) / 10.0f;
        ++flare->count;
    }
    return flare;
}

std::unique_ptr<QFFlareRecord> numberedFlare(int count)
{
    auto flare = std::make_unique<QFFlareRecord>();
    for (int i = 0; i < count; ++i) {
        setElementDefaults(kQFGlowBall, flare->elements[i]);
        flare->elements[i].brightness = static_cast<float>(i);
    }
    flare->count = count;
    return flare;
}

void giveImage(QFElementRecord& record, int width, int height, std::uint8_t seed)
{
    // Lets go of an earlier image before its pointer is overwritten below.
    record.releaseImage();
    const std::size_t bytes = static_cast<std::size_t>(width) * 4u * static_cast<std::size_t>(height);
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(bytes));
    for (std::size_t i = 0; i < bytes; ++i) {
        // The cast wraps at 256: with seed 250 the bytes run 250 to 255 and then start again at 0.
        // Different seeds therefore give different images of the same size.
        pixels[i] = static_cast<std::uint8_t>(seed + i);
    }
    record.image = QFElementImage{kImageFormatBGRA, width, height, width * 4, pixels};
}

std::vector<std::uint8_t> imageBytes(const QFElementRecord& record)
{
    if (record.image.imagePixels == nullptr) {
        return {};
    }
    const auto* p = record.image.imagePixels;
    return std::vector<std::uint8_t>(p, p + imageByteCount(record.image));
}

bool sameRecord(const QFElementRecord& a, const QFElementRecord& b)
{
    QFElementRecord x = a;
    QFElementRecord y = b;
    const bool pixelsEqual = imageBytes(a) == imageBytes(b);
    // True when both records have pixels or neither has. Needed beside the byte comparison, since
    // a missing image and one of zero bytes both give an empty vector.
    const bool bothHave = (a.image.imagePixels == nullptr) == (b.image.imagePixels == nullptr);
    std::uint8_t* keptX = x.image.imagePixels;
    std::uint8_t* keptY = y.image.imagePixels;
    // Equal images may sit at different addresses, so the pointers are blanked in the copies
    // before the fields are compared. They are put back afterwards, so each copy is destroyed with
    // the pointer it was made with.
    x.image.imagePixels = nullptr;
    y.image.imagePixels = nullptr;
    // Compares bit patterns, padding included: 0.0f and -0.0f count as different, and identical
    // NaNs as equal.
    const bool fieldsEqual = std::memcmp(static_cast<const void*>(&x), static_cast<const void*>(&y), sizeof x) == 0;
    x.image.imagePixels = keptX;
    y.image.imagePixels = keptY;
    return pixelsEqual && bothHave && fieldsEqual;
}

bool sameFlare(const QFFlareRecord& a, const QFFlareRecord& b)
{
    // Checked first so that one index range serves both flares. Elements beyond count are ignored.
    if (a.count != b.count) {
        return false;
    }
    for (int i = 0; i < a.count; ++i) {
        if (!sameRecord(a.elements[i], b.elements[i])) {
            return false;
        }
    }
    return true;
}

std::vector<float> brightnesses(const QFFlareRecord& flare)
{
    std::vector<float> values;
    for (int i = 0; i < flare.count; ++i) {
        values.push_back(flare.elements[i].brightness);
    }
    return values;
}

} // namespace editortest
