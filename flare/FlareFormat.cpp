/*
 * Converts the fixed part of an element between its struct and a big-endian block of
 * kFlareElementRecordBytes bytes. Encoding and decoding mirror each other: each lists the members
 * in a local array in file order and steps through the block by the member size. That order is the
 * format, so a change to one list needs the same change in the other. Members outside the block,
 * such as ext and the noise settings, are neither written nor reset.
 */
#include "flare/FlareFormat.h"

#include "flare/BigEndian.h"

#include <algorithm>
#include <cstring>

namespace {

// Offsets inside the fixed element record.
constexpr std::size_t kTypeOffset = 0;
// Seven 16-bit values fill bytes 0 to 13, and seven floats from here end at byte 41.
constexpr std::size_t kFloatsOffset = 14;
constexpr std::size_t kCheck1Offset = 42;
constexpr std::size_t kCheck2Offset = 43;
constexpr std::size_t kColor1Offset = 44;
constexpr std::size_t kColor2Offset = 47;
constexpr std::size_t kNameOffset = 50;

// Stops the build if the name's size and the record's size no longer agree.
static_assert(kNameOffset + kElementNameBytes == kFlareElementRecordBytes);

void storeColor(std::uint8_t* out, const QFElementColor& color) noexcept
{
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
}

void loadColor(const std::uint8_t* in, QFElementColor& color) noexcept
{
    color.r = in[0];
    color.g = in[1];
    color.b = in[2];
}

} // namespace

void encodeElementRecord(const QFElementRecord& element, FlareElementRecordBytes& bytes) noexcept
{
    std::uint8_t* out = bytes.data();
    const std::int16_t shorts[] = {element.type,  element.count, element.count2, element.sides,
                                   element.seed1, element.seed2, element.seed3};
    for (std::size_t i = 0; i < std::size(shorts); ++i) {
        bigEndian::storeI16(out + kTypeOffset + 2 * i, shorts[i]);
    }
    // Position is fifth, so it lies at 14 + 4 * 4 = byte 30.
    const float floats[] = {element.brightness, element.scale, element.angle, element.softness,
                            element.position,   element.aux1,  element.blend};
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        bigEndian::storeF32(out + kFloatsOffset + 4 * i, floats[i]);
    }
    // Any nonzero check is written as 1, and decoding does the same.
    out[kCheck1Offset] = element.check1 != 0 ? 1 : 0;
    out[kCheck2Offset] = element.check2 != 0 ? 1 : 0;
    storeColor(out + kColor1Offset, element.color1);
    storeColor(out + kColor2Offset, element.color2);
    std::memcpy(out + kNameOffset, element.name, kElementNameBytes);
}

void decodeElementRecord(const FlareElementRecordBytes& bytes, QFElementRecord& element) noexcept
{
    const std::uint8_t* in = bytes.data();
    std::int16_t* const shorts[] = {&element.type,  &element.count, &element.count2, &element.sides,
                                    &element.seed1, &element.seed2, &element.seed3};
    for (std::size_t i = 0; i < std::size(shorts); ++i) {
        *shorts[i] = bigEndian::loadI16(in + kTypeOffset + 2 * i);
    }
    float* const floats[] = {&element.brightness, &element.scale, &element.angle, &element.softness,
                             &element.position,   &element.aux1,  &element.blend};
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        *floats[i] = bigEndian::loadF32(in + kFloatsOffset + 4 * i);
    }
    element.check1 = in[kCheck1Offset] != 0 ? 1 : 0;
    element.check2 = in[kCheck2Offset] != 0 ? 1 : 0;
    loadColor(in + kColor1Offset, element.color1);
    loadColor(in + kColor2Offset, element.color2);

    // The name's first byte is its length. Limiting it keeps the copy below inside the name field
    // even when the data claims 255.
    const std::uint8_t length = std::min<std::uint8_t>(in[kNameOffset], kElementNameMaxLength);
    // Cleared first, so nothing remains behind a shorter name when a record is reused, and bytes
    // past the stated length are not taken over.
    std::memset(element.name, 0, sizeof(element.name));
    element.name[0] = length;
    std::memcpy(element.name + 1, in + kNameOffset + 1, length);
}
