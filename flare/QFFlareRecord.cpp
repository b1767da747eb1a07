#include "flare/QFFlareRecord.h"

#include <algorithm>
#include <cstring>

QFFlareRecord::QFFlareRecord() noexcept
    : count(0), reserved0(0), centreOffsetX(0.0f), centreOffsetY(0.0f), centreOffsetEnabled(0), reserved1{}
{
}

namespace {

/// Takes every field of `source` except its image, which `target` does not
/// get at all: the slot is outside the flare and must not share pixels.
void copyElementWithoutImage(const QFElementRecord& source, QFElementRecord& target) noexcept
{
    target.releaseImage();
    std::memcpy(static_cast<void*>(&target), static_cast<const void*>(&source), sizeof(target));
    target.image = QFElementImage{};
}

} // namespace

void copyFlare(const QFFlareRecord& source, QFFlareRecord& destination) noexcept
{
    if (&source == &destination) {
        return;
    }
    destination.count = source.count;
    destination.reserved0 = source.reserved0;
    // A count outside the record's range still never indexes past the slots.
    const std::int32_t imageSlots = std::clamp(source.count, 0, kMaxElements);
    for (std::int32_t i = 0; i < kMaxElements; ++i) {
        if (i < imageSlots) {
            // Assignment releases the destination's block before copying.
            destination.elements[i] = source.elements[i];
        } else {
            copyElementWithoutImage(source.elements[i], destination.elements[i]);
        }
    }
    destination.centreOffsetX = source.centreOffsetX;
    destination.centreOffsetY = source.centreOffsetY;
    destination.centreOffsetEnabled = source.centreOffsetEnabled;
    std::memcpy(destination.reserved1, source.reserved1, sizeof(destination.reserved1));
}
