// What a file can ask of an element: every numeric field the flare editor
// offers for the element's type is read held to the far end of the editor's
// range for it (by size, keeping its sign); everything else, and every value
// the editor can make, is read as stored.
#include "FlareTestData.h"

#include "flare/ElementFieldBounds.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "flare/DefaultFlareData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

using Data = std::vector<std::uint8_t>;
using F = BoundedField;

// NaN lies neither inside nor past a range, so it is expected to come through unchanged, while an
// infinity is held like any number that is too large.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

QFElementRecord defaultElement(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    return element;
}

/// The type's defaults with a noise texture: the file carries the texture
/// fields only for an element that names one.
QFElementRecord texturedElement(std::int16_t type)
{
    QFElementRecord element = defaultElement(type);
    // Any id that names a texture would do. With none, the texture scale and noise fields would
    // not reach the bytes, and a bound on them could not be seen to work.
    element.textureId = 1;
    return element;
}

/// A flare of the one element.
std::unique_ptr<QFFlareRecord> flareOf(const QFElementRecord& element)
{
    auto flare = flaretest::emptyFlare();
    flare->count = 1;
    flare->elements[0] = element;
    return flare;
}

// Tests compare these bytes rather than fields: one comparison covers everything the file stores,
// and it also works for NaN, which never equals itself as a float.
Data bytesOf(const QFElementRecord& element)
{
    return flaretest::flatten(*flareOf(element));
}

/// The element as a reader takes it from `data`, through the buffer reader
/// or the stream reader.
QFElementRecord readBack(const Data& data, bool stream = false)
{
    auto flare = flaretest::emptyFlare();
    // The last argument is false, so the data is read as a whole flare and not appended to one.
    const bool read =
        stream ? flaretest::readThroughStream(*flare, data) : readFlattenedFlare(*flare, data.data(), data.size(), false);
    EXPECT_TRUE(read);
    EXPECT_EQ(flare->count, 1);
    return flare->elements[0];
}

// An empty result means that the type has no bound for the field, which is different from a bound
// of zero.
std::optional<float> boundOf(std::int16_t type, BoundedField field)
{
    for (const FieldBound& bound : elementFieldBounds(type)) {
        if (bound.field == field) {
            return bound.largest;
        }
    }
    return std::nullopt;
}

/// The largest value a 16-bit or float field can hold from a file.
float farBeyond(BoundedField field)
{
    // The 16-bit fields are signed, so 32767 is their maximum, and its negative fits too. The
    // floats get a huge but finite number, as infinities are tried separately.
    switch (field) {
    case F::Count:
    case F::Sides:
    case F::Seed1:
    case F::Seed2:
    case F::Seed3:
        return 32767.0f;
    default:
        return 1.0e30f;
    }
}

TEST(ElementFieldBounds, TheFarEndsOfTheEditorsRanges)
{
    struct Case {
        std::int16_t type;
        BoundedField field;
        float largest;
    };
    // The bound belongs to the pair of type and field, not to the field alone: Angle ends at 90
    // for a Random Fan, 180 for an Image Sprite and 0.95 for Tilted Ellipses.
    const Case cases[] = {
        {kQFRandomFan, F::Count, 100.0f},           {kQFRandomFan, F::Brightness, 5.0f},
        {kQFRandomFan, F::Scale, 5.0f},             {kQFRandomFan, F::Angle, 90.0f},
        {kQFRandomFan, F::Seed1, 2000.0f},          {kQFRandomFan, F::Position, 3.0f},
        {kQFSpikeBall, F::Brightness, 5.0f},        {kQFPhotonSpike, F::Brightness, 5.0f},
        {kQFStarFilter, F::Sides, 16.0f},           {kQFStripe, F::Softness, 50.0f},
        {kQFStripe, F::Ext3, 1.0f},                 {kQFGlowBall, F::Ext0, 5.0f},
        {kQFGlowBall, F::Seed3, 2000.0f},           {kQFGlowBall, F::TextureScale, 2.0f},
        {kQFGlowBall, F::NoiseAmount, 1.0f},        {kQFGlowBall, F::NoisePosition, 1.0f},
        {kQFPolySpread, F::Ext2, 100.0f},           {kQFImageSprite, F::Scale, 10.0f},
        {kQFImageSprite, F::Ext0, 10.0f},           {kQFImageSprite, F::Angle, 180.0f},
        {kQFTiltedEllipses, F::Softness, 40.0f},    {kQFTiltedEllipses, F::Angle, 0.95f},
        {kQFTiltedEllipses, F::Count, 10.0f},       {kQFBarrel, F::Count, 6.0f},
        {kQFBarrel, F::Ext0, 10.0f},                {kQFBarrel, F::Ext4, 200.0f},
        {kQFHorizontalSpread, F::Brightness, 20.0f}, {kQFRectangularSpread, F::Softness, 100.0f},
        {kQFHorizontalSpread, F::Angle, 20.0f},     {kQFRectangularSpread, F::Aux1, 20.0f},
        {kQFHorizontalSpread, F::Blend, 100.0f},    {kQFRectangularSpread, F::Ext1, 100.0f},
        {kQFLensTexture, F::Softness, 100.0f},      {kQFVerticalPolySpread, F::Angle, 1.0f},
        {kQFVerticalPolySpread, F::Aux1, 5.0f},     {kQFVerticalPolySpread, F::Ext0, 100.0f},
        {kQFGuides, F::Count, 100.0f},              {kQFStarNouveau, F::Ext2, 50.0f},
        {kQFStarNouveau, F::Ext4, 100.0f},          {kQFStarNouveau, F::Ext1, 10.0f},
    };
    for (const Case& c : cases) {
        // An empty optional is unequal to any float, so a bound that is missing fails here as well
        // as one that is wrong.
        EXPECT_EQ(boundOf(c.type, c.field), c.largest) << c.type << " " << static_cast<int>(c.field);
    }
    // Choices, and what a type has no control for, have no bound.
    const std::pair<std::int16_t, BoundedField> unbounded[] = {
        {kQFStripe, F::Ext2},           {kQFImageSprite, F::Ext1},  {kQFImageSprite, F::Sides},
        {kQFImageSprite, F::Blend},     {kQFLensTexture, F::Count}, {kQFApertureReflection, F::Position},
        {kQFRandomFan, F::Softness},    {kQFSpikeBall, F::Sides},   {kQFGuides, F::Brightness},
        {kQFGlowBall, F::Ext1},
    };
    for (const auto& [type, field] : unbounded) {
        EXPECT_FALSE(boundOf(type, field).has_value()) << type << " " << static_cast<int>(field);
    }
    // Codes without an element type of their own must give an empty list and not fail, since a
    // file can hold any 16-bit type.
    for (const std::int16_t type : {std::int16_t{7}, std::int16_t{8}, std::int16_t{30}, std::int16_t{-1}}) {
        EXPECT_TRUE(elementFieldBounds(type).empty()) << type;
    }
}

TEST(ElementFieldBounds, FieldsPastTheirRangeInAFileAreHeldToIt)
{
    for (std::int16_t type = kQFFirstType; type <= kQFLastType; ++type) {
        for (const FieldBound& bound : elementFieldBounds(type)) {
            const float beyond = farBeyond(bound.field);
            // The third value is only moderately past the end: a bound of 5 gives 11, and one of
            // 2000 gives 4001, which still fits 16 bits.
            for (const float stored : {beyond, -beyond, bound.largest * 2.0f + 1.0f}) {
                QFElementRecord element = texturedElement(type);
                setFieldValue(element, bound.field, stored);
                // The same textured element with just this field at its bound, so that comparing
                // the bytes later shows whether holding one field disturbed another.
                QFElementRecord expected = texturedElement(type);
                // The bound applies to the magnitude and the sign stays: with a bound of 5,
                // -1.0e30 becomes -5 and 11 becomes 5.
                setFieldValue(expected, bound.field, std::copysign(bound.largest, stored));
                // Negative values go through the stream reader and positive ones through the
                // buffer reader, so both are tried on each bound without doubling the loop.
                const bool stream = stored < 0.0f;
                const QFElementRecord read = readBack(bytesOf(element), stream);
                EXPECT_EQ(fieldValue(read, bound.field), std::copysign(bound.largest, stored))
                    << type << " " << static_cast<int>(bound.field) << " " << stored;
                // Nothing else changes.
                EXPECT_EQ(bytesOf(read), bytesOf(expected)) << type << " " << static_cast<int>(bound.field);
            }
        }
        // Infinities are numbers past every range too.
        for (const FieldBound& bound : elementFieldBounds(type)) {
            // These are the 16-bit integer fields, which cannot store an infinity.
            if (bound.field == F::Count || bound.field == F::Sides || bound.field == F::Seed1 ||
                bound.field == F::Seed2 || bound.field == F::Seed3) {
                continue;
            }
            QFElementRecord element = texturedElement(type);
            setFieldValue(element, bound.field, -kInf);
            EXPECT_EQ(fieldValue(readBack(bytesOf(element)), bound.field), -bound.largest) << type;
        }
    }
}

TEST(ElementFieldBounds, ValuesTheEditorCanMakeAreReadAsStored)
{
    for (std::int16_t type = kQFFirstType; type <= kQFLastType; ++type) {
        const QFElementRecord defaults = defaultElement(type);
        // Run on the plain defaults, which need not name a texture, before the textured variants
        // below.
        EXPECT_EQ(bytesOf(readBack(bytesOf(defaults))), bytesOf(defaults)) << type;
        for (const FieldBound& bound : elementFieldBounds(type)) {
            // Both ends belong to the range: a value equal to the bound is kept. Bounds are by
            // size alone, so the negative end counts as in range for every field here.
            for (const float stored : {bound.largest, -bound.largest, bound.largest * 0.5f, kNaN}) {
                QFElementRecord element = texturedElement(type);
                setFieldValue(element, bound.field, stored);
                // Taken after the value was set, so any rounding in storing half a bound in an
                // integer field is already part of what is expected.
                const Data bytes = bytesOf(element);
                EXPECT_EQ(bytesOf(readBack(bytes)), bytes) << type << " " << static_cast<int>(bound.field);
            }
        }
    }
}

TEST(ElementFieldBounds, EveryTypesDefaultsAndTheDefaultFlareLieWithinTheBounds)
{
    // Starts at -1 and runs one past the last type, so codes without bounds go through as well.
    for (std::int16_t type = -1; type <= kQFLastType + 1; ++type) {
        QFElementRecord element = defaultElement(type);
        // False means that nothing had to be changed. Defaults outside their own bounds would
        // alter a newly made element as soon as it was saved and read again.
        EXPECT_FALSE(holdElementToBounds(element)) << type;
    }
    auto flare = flaretest::emptyFlare();
    const std::span<const std::uint8_t> stored = defaultFlareData();
    ASSERT_TRUE(readFlattenedFlare(*flare, stored.data(), stored.size(), false));
    // This has to come before the loop below: the reader holds values itself, so a stored value
    // out of range would already be corrected by then, and only the bytes would show it.
    EXPECT_EQ(flaretest::flatten(*flare), Data(stored.begin(), stored.end()));
    for (std::int32_t i = 0; i < flare->count; ++i) {
        EXPECT_FALSE(holdElementToBounds(flare->elements[i])) << i;
    }
}

TEST(ElementFieldBounds, ChoicesAndFieldsATypeHasNoControlForAreReadAsStored)
{
    // A plain function pointer is enough, as the lambdas below capture nothing.
    struct Case {
        std::int16_t type;
        void (*set)(QFElementRecord&);
    };
    const Case cases[] = {
        {kQFLensTexture, [](QFElementRecord& e) { e.count = 200; }},
        {kQFImageSprite, [](QFElementRecord& e) { e.sides = 7; e.ext[1] = 5.0f; e.blend = 9.0f; }},
        {kQFStripe, [](QFElementRecord& e) { e.ext[2] = 7.0f; }},
        {kQFApertureReflection, [](QFElementRecord& e) { e.position = 40.0f; e.angle = 1.0e6f; }},
        {kQFRandomFan, [](QFElementRecord& e) { e.softness = 1.0e6f; e.sides = 32767; e.count2 = 32767; }},
        {kQFGlowBall, [](QFElementRecord& e) { e.ext[1] = 30.0f; e.textureId = 15; e.check1 = 1; }},
        {kQFGuides, [](QFElementRecord& e) { e.brightness = 1.0e6f; e.scale = -1.0e6f; }},
        {7, [](QFElementRecord& e) { e.count = 32767; e.brightness = 1.0e6f; }},
    };
    for (const Case& c : cases) {
        // The rest of the element keeps its defaults, which lie within the bounds, so a difference
        // in the bytes can only come from the fields set here.
        QFElementRecord element = defaultElement(c.type);
        c.set(element);
        const Data bytes = bytesOf(element);
        EXPECT_EQ(bytesOf(readBack(bytes)), bytes) << c.type;
    }
}

TEST(ElementFieldBounds, PresetsThatAskedForMinutesAreHeld)
{
    // A Random Fan of count 1024 and brightness 100 (122 bytes), and a Spike
    // Ball with every 16-bit field at 32767.
    const auto preset = [](std::int16_t type, std::uint16_t count, std::uint16_t count2, std::uint16_t sides,
                           std::uint16_t seeds) {
        flaretest::Bytes bytes;
        // Builds the record by hand in file order. The 122 bytes are 8 of header, 14 of 16-bit
        // fields, 28 of floats, 11 of raw bytes and 61 zeros.
        bytes.header(1).u16(static_cast<std::uint16_t>(type)).u16(count).u16(count2).u16(sides);
        bytes.u16(seeds).u16(seeds).u16(seeds);
        bytes.f32(100.0f).f32(1.0f).f32(0.0f).f32(50.0f).f32(1.0f).f32(0.0f).f32(0.0f);
        bytes.raw({0, 1, 0xFF, 0xC8, 0x64, 0x64, 0x64, 0xFF, 2, 'e', 'l'}).zeros(61);
        return bytes.data();
    };
    const Data fan = preset(kQFRandomFan, 1024, 1, 6, 1);
    // Confirms the hand-built layout before anything is concluded from what was read.
    ASSERT_EQ(fan.size(), 122u);
    const QFElementRecord randomFan = readBack(fan);
    // Count goes from 1024 to 100 and brightness from 100 to 5. Softness and sides have no bound
    // for this type, so they keep the stored 50 and 6.
    EXPECT_EQ(randomFan.count, 100);
    EXPECT_EQ(randomFan.brightness, 5.0f);
    EXPECT_EQ(randomFan.softness, 50.0f);
    EXPECT_EQ(randomFan.sides, 6);

    const QFElementRecord spikeBall = readBack(preset(kQFSpikeBall, 32767, 32767, 32767, 32767));
    // All six 16-bit fields after the type came in as 32767, yet only those with a bound for this
    // type are reduced: count to 100 and the first seed to 2000.
    EXPECT_EQ(spikeBall.count, 100);
    EXPECT_EQ(spikeBall.seed1, 2000);
    EXPECT_EQ(spikeBall.brightness, 5.0f);
    // Fields a Spike Ball has no control for stay as stored.
    EXPECT_EQ(spikeBall.count2, 32767);
    EXPECT_EQ(spikeBall.sides, 32767);
    EXPECT_EQ(spikeBall.seed2, 32767);
}

TEST(ElementFieldBounds, AppendedAndCutShortElementsAreHeldTooButNotTheOnesBefore)
{
    QFElementRecord many = defaultElement(kQFRandomFan);
    // Five times the bound of 100. The writer does not hold values, so the bytes really carry 500.
    many.count = 500;
    const Data bytes = bytesOf(many);

    auto flare = flaretest::emptyFlare();
    flare->count = 1;
    flare->elements[0] = many;
    // True appends the elements read to those already in the flare, here making two.
    ASSERT_TRUE(readFlattenedFlare(*flare, bytes.data(), bytes.size(), true));
    ASSERT_EQ(flare->count, 2);
    // Set in memory and not read from the data, so it stays over the bound. Only what a read
    // brings in is held.
    EXPECT_EQ(flare->elements[0].count, 500);
    EXPECT_EQ(flare->elements[1].count, 100);

    // Two records, the second cut short: the first is kept, and held.
    flaretest::Bytes cut;
    // `element` adds another record behind the header, whose count of two has to match the number
    // added.
    cut.header(2).element(many).element(many);
    Data shorter = cut.data();
    // Ten bytes less leaves the second record incomplete and the first one whole.
    shorter.resize(shorter.size() - 10);
    auto partial = flaretest::emptyFlare();
    // The read reports failure but still leaves the complete record in the flare, so a caller that
    // ignores the result gets an element that has been held.
    EXPECT_FALSE(readFlattenedFlare(*partial, shorter.data(), shorter.size(), false));
    ASSERT_EQ(partial->count, 1);
    EXPECT_EQ(partial->elements[0].count, 100);
}

} // namespace
