/*
 * Converts three older stored forms of a flare into the current record. The two flattened forms
 * are big-endian and are decoded field by field through a table of offsets; the earlier live form
 * has slots that match the start of the element record, so they are copied whole. Both readers
 * check the block size before reading from it, and hold each element to its bounds last, once its
 * fields are in place.
 */
#include "host/state/LegacyFlareReader.h"

#include "flare/ElementFieldBounds.h"
#include "flare/QFElementType.h"

#include <algorithm>
#include <cstring>

namespace {

/// Where the fields of an older element slot lie.
struct SlotLayout {
    std::size_t slotBytes;
    std::size_t firstFlag; ///< then the second and the visible flag
    std::size_t flagBytes; ///< 1, or 4 (a big-endian 32-bit value)
    std::size_t colours;
    std::size_t name;
};

// Both layouts start with seven floats at bytes 0 to 27 and seven 16-bit values at 28 to 41. The
// 120-byte slot has its flags at 42, 43 and 44; the 128-byte slot skips 2 bytes and has them at
// 44, 48 and 52, which moves the colours to 56 and the name to 64.
constexpr SlotLayout kSlot120{120, 42, 1, 45, 53};
constexpr SlotLayout kSlot128{128, 44, 4, 56, 64};

/// The first 117 bytes of an earlier live slot lie exactly where the
/// element record holds the same fields.
constexpr std::size_t kLiveSlotFieldBytes = 117;
// Guards the whole-slot copy in copyLegacyPremiereFlare: a field added ahead of the name would
// move the name's end and stop the build here.
static_assert(offsetof(QFElementRecord, name) + kElementNameBytes == kLiveSlotFieldBytes);

std::uint32_t bigEndian32(const std::uint8_t* p) noexcept
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t bigEndian16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t littleEndian32(const std::uint8_t* p) noexcept
{
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

float floatFromBits(std::uint32_t bits) noexcept
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

std::uint8_t flagAt(const std::uint8_t* p, std::size_t bytes) noexcept
{
    const std::uint32_t value = bytes == 1 ? p[0] : bigEndian32(p);
    return value != 0 ? 1 : 0;
}

void readSlot(const std::uint8_t* slot, const SlotLayout& layout, QFElementRecord& element) noexcept
{
    float* const floats[] = {&element.brightness, &element.scale, &element.angle, &element.softness,
                             &element.position,   &element.aux1,  &element.blend};
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        *floats[i] = floatFromBits(bigEndian32(slot + 4 * i));
    }
    std::int16_t* const shorts[] = {&element.type,  &element.count, &element.count2, &element.sides,
                                    &element.seed1, &element.seed2, &element.seed3};
    for (std::size_t i = 0; i < std::size(shorts); ++i) {
        *shorts[i] = static_cast<std::int16_t>(bigEndian16(slot + 28 + 2 * i));
    }
    element.check1 = flagAt(slot + layout.firstFlag, layout.flagBytes);
    element.check2 = flagAt(slot + layout.firstFlag + layout.flagBytes, layout.flagBytes);
    element.visible = flagAt(slot + layout.firstFlag + 2 * layout.flagBytes, layout.flagBytes);
    std::memcpy(&element.color1, slot + layout.colours, 4);
    std::memcpy(&element.color2, slot + layout.colours + 4, 4);

    const std::uint8_t* name = slot + layout.name;
    // The first name byte is the length. It is capped before the copy, and the field is cleared so
    // that the bytes after a short name are zero.
    const std::uint8_t length = std::min<std::uint8_t>(name[0], kElementNameMaxLength);
    std::memset(element.name, 0, sizeof(element.name));
    element.name[0] = length;
    std::memcpy(element.name + 1, name + 1, length);
    // As for a preset: no more work than the editor's largest flare.
    holdElementToBounds(element);
}

} // namespace

bool readLegacyFlare(QFFlareRecord& record, const std::uint8_t* bytes, std::size_t size) noexcept
{
    const SlotLayout* layout = size == kLegacyFlatBytes120   ? &kSlot120
                               : size == kLegacyFlatBytes128 ? &kSlot128
                                                             : nullptr;
    if (layout == nullptr || bytes == nullptr) {
        return false;
    }
    const auto count = static_cast<std::int32_t>(bigEndian32(bytes));
    // A stored count with its top bit set turns negative and is refused. The record is reset only
    // after this check, so a refusal leaves it untouched.
    if (count < 0 || count > kMaxElements) {
        return false;
    }
    record = QFFlareRecord{};
    record.count = count;
    for (std::int32_t i = 0; i < count; ++i) {
        readSlot(bytes + 4 + static_cast<std::size_t>(i) * layout->slotBytes, *layout, record.elements[i]);
    }
    return true;
}

bool copyLegacyPremiereFlare(QFFlareRecord& record, const std::uint8_t* bytes, std::size_t size) noexcept
{
    if (bytes == nullptr || size < kPremiereLiveBytes) {
        return false;
    }
    // The three offsets are 12004, 12008 and 12012, the last being the final byte of the 12013
    // required above.
    constexpr std::size_t kCentreX = 4 + 100 * 120;
    record.centreOffsetX = floatFromBits(littleEndian32(bytes + kCentreX));
    record.centreOffsetY = floatFromBits(littleEndian32(bytes + kCentreX + 4));
    record.centreOffsetEnabled = bytes[kCentreX + 8];
    record.count = std::clamp(static_cast<std::int32_t>(littleEndian32(bytes)), 0, kMaxElements);
    for (std::int32_t i = 0; i < record.count; ++i) {
        const std::uint8_t* slot = bytes + 4 + static_cast<std::size_t>(i) * 120;
        QFElementRecord& element = record.elements[i];
        std::int16_t type;
        // The type is read ahead of the copy because the defaults depend on it. The copy then
        // overwrites the first 117 bytes, so only the fields after them keep their defaults.
        std::memcpy(&type, slot + offsetof(QFElementRecord, type), sizeof(type));
        setElementDefaults(type, element);
        std::memcpy(static_cast<void*>(&element), slot, kLiveSlotFieldBytes);
        holdElementToBounds(element);
    }
    return true;
}
