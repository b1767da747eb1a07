/*
 * Checks the factory that turns an element type and one parameter bit into a property row: its
 * label, its cell kind and a parameter bound to the matching field of an element record. The tests
 * fill a record with its type's defaults, create parameters over it, change them and then read the
 * record directly, since the parameters keep no value of their own. Defaults and ranges are
 * settled in a fixed order between the type, an optional reference record and the bit. A recording
 * listener shows which actions notify.
 */
#include "editor/app/properties/ElementParamFactory.h"

#include "editor/app/properties/ORVColorParam.h"
#include "flare/QFElementType.h"
#include "support/CoutCapture.h"
#include "toolkit/RecordingListener.h"
#include "toolkit/controls/cells/NumericParamImpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ORV::ElementCellKind;
using ORV::ElementParamFactory;
namespace Bit = ORV::ParamBit;
using testing_support::CoutCapture;
using testing_support::RecordingListener;

constexpr std::int16_t kGlowBall = 0;
constexpr std::int16_t kStripe = 10;
constexpr std::int16_t kDisc = 17;
constexpr std::int16_t kEllipse = 18;
constexpr std::int16_t kImageSprite = 21;
constexpr std::int16_t kTiltedEllipses = 22;
constexpr std::int16_t kHorizontalSpread = 24;
constexpr std::int16_t kLensTexture = 26;

// Labels are collected in the order of rowBits(), so one comparison covers both the order of the
// rows and their texts.
std::vector<std::string> rowLabels(ElementParamFactory& factory, std::int32_t type)
{
    std::vector<std::string> labels;
    for (const std::int32_t bit : factory.rowBits(type)) {
        labels.push_back(factory.label(type, bit));
    }
    return labels;
}

// Starts from the type's defaults, so that a test can change one field and compare the others with
// a fresh record.
QFElementRecord elementOf(std::int16_t type)
{
    QFElementRecord record;
    setElementDefaults(type, record);
    return record;
}

template <typename T>
VY::NumericParamImpl<T>& numeric(const SharedRef<VY::Param>& param)
{
    // The pointer cast gives null when the parameter holds another value type. The exception then
    // ends the test as a failure instead of letting it run on with a bad reference. The result is
    // valid only while the parameter is held by its SharedRef.
    auto* const typed = dynamic_cast<VY::NumericParamImpl<T>*>(param.get());
    if (typed == nullptr) {
        throw std::runtime_error("parameter of another class");
    }
    return *typed;
}

TEST(ElementParamFactory, ImageSpriteRowsComeInRowOrderWithTheirOwnLabels)
{
    ElementParamFactory factory;
    // Compared exactly, including the trailing blanks in "Scale Y  " and "Sprite Image ".
    const std::vector<std::string> expected = {
        "Tint", "Position", "Brightness", "Scale X", "Scale Y  ", "Maintain Aspect Ratio", "Position Tracking",
        "Offset X", "Offset Y", "Blur Amount", "Rotation", "Sprite Image ", "Center Fade Rate", "Center Fade",
        "Align To Source"};
    EXPECT_EQ(rowLabels(factory, kImageSprite), expected);

    const std::vector<std::int32_t> bits = factory.rowBits(kImageSprite);
    ASSERT_EQ(bits.size(), expected.size());
    // The cell kind doesn't follow from the field's type: ext1 is backed by a float and sides by
    // an integer, yet both are shown as check boxes for this element.
    EXPECT_EQ(factory.cellKind(kImageSprite, Bit::ext1), ElementCellKind::SpriteCheckBox);
    EXPECT_EQ(factory.cellKind(kImageSprite, Bit::sides), ElementCellKind::SpriteCheckBox);
    EXPECT_EQ(factory.cellKind(kImageSprite, Bit::check1), ElementCellKind::SpriteImageButton);
    EXPECT_EQ(factory.cellKind(kImageSprite, Bit::ext2), ElementCellKind::XYList);
    EXPECT_EQ(factory.cellKind(kImageSprite, Bit::angle), ElementCellKind::AngleNumeric);
    EXPECT_EQ(factory.cellKind(kImageSprite, Bit::check2), ElementCellKind::CheckBox);
}

TEST(ElementParamFactory, GlowBallHasFifteenRows)
{
    ElementParamFactory factory;
    const std::vector<std::string> expected = {
        "Inner Color", "Outer Color", "Position", "Ring Brightness", "Ramp Scale", "Total Scale", "Ring Softness",
        "Ring Size", "Anamorphic", "Ramp Gamma", "Show Ring", "Noise Type", "Noise Position", "Noise Amount",
        "Noise Scale"};
    EXPECT_EQ(rowLabels(factory, kGlowBall), expected);
}

TEST(ElementParamFactory, TypesWithoutAMaskGetAllRowsWithTheDefaultsAndACriticalLineEachTime)
{
    ElementParamFactory factory;
    // One label for each of the 25 bits. "Color" and "Softness" appear twice because two different
    // bits share the same default text.
    const std::vector<std::string> allDefaults = {
        "Color", "Color", "Position", "Brightness", "Scale", "Softness", "Extended 1", "Extended 2",
        "Extended 3", "Extended 4", "Softness", "Angle", "Aux1", "Blending Mode", "Anamorphic", "Element Count",
        "Sides", "Random Seed 1", "Random Seed 2", "Random Seed 3", "Show Ring", "Noise Type", "Noise Position",
        "Noise Amount", "Noise Scale"};
    // An id without a mask gets all rows instead of none, whether it is a gap such as 7, a number
    // past the end or a negative one.
    for (const std::int32_t type : {7, 8, 30, -3}) {
        SCOPED_TRACE(type);
        CoutCapture capture;
        EXPECT_EQ(rowLabels(factory, type), allDefaults);
        // The result is dropped on purpose: rowLabels() already asked once, and this second call
        // has to log the line again.
        factory.rowBits(type);
        const std::string line = "[CRT] Flare: FlareElementId " + std::to_string(type) +
                                 " does not have a param mask - defaulting to full on \n";
        const std::string text = capture.text();
        // Searching on from just after the first match finds a second copy of the same line, which
        // a message logged only once per type would not give.
        const std::size_t first = text.find(line);
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_NE(text.find(line, first + 1), std::string::npos) << "logged once per call";
    }
    // A type that has a mask must write nothing at all.
    CoutCapture capture;
    factory.rowBits(kEllipse);
    EXPECT_EQ(capture.text(), "");
}

TEST(ElementParamFactory, EllipseSharesTheDiscsRowsAndEveryTypeNamesOnlyKnownBits)
{
    ElementParamFactory factory;
    EXPECT_EQ(rowLabels(factory, kEllipse), rowLabels(factory, kDisc));
    for (const ORV::ElementTypeParams& type : ORV::elementTypeParams()) {
        SCOPED_TRACE(type.type);
        // 0x3FFFFFE has bits 1 to 25 set. A mask with bit 0 or a bit above 25 would ask for a row
        // that no table entry describes.
        EXPECT_EQ(type.mask & ~0x3FFFFFE, 0);
        for (const ORV::ElementParamOverride& override : type.overrides) {
            EXPECT_NE(ORV::findElementParamBit(override.bit), nullptr);
        }
    }
}

TEST(ElementParamFactory, ParametersWriteStraightIntoTheirFields)
{
    ElementParamFactory factory;
    // Lens Texture: the list's index goes into the count.
    QFElementRecord lens = elementOf(kLensTexture);
    SharedRef<VY::Param> texture;
    // The parameter is bound to the record it is given and writes into it, so the record has to
    // outlive the parameter. Here the record is declared first and is therefore destroyed last.
    factory.createParam(kLensTexture, lens, nullptr, Bit::count, texture);
    texture->setValue(11);
    EXPECT_EQ(lens.count, 11);
    EXPECT_EQ(texture->name(), "Texture");

    // "Noise" is entry 3 of the noise list: texture id 3, and the texture
    // scale after it untouched.
    QFElementRecord glow = elementOf(kGlowBall);
    // A value unlike the one written below, so that a write reaching past the texture id would
    // show up here.
    glow.textureScale = 0.75f;
    SharedRef<VY::Param> noise;
    factory.createParam(kGlowBall, glow, nullptr, Bit::noiseType, noise);
    EXPECT_EQ(std::string(noise->id()), "flare.0.noiseType");
    noise->setValue(3);
    EXPECT_EQ(glow.textureId, 3);
    EXPECT_EQ(glow.textureScale, 0.75f);
    EXPECT_EQ(glow.noiseAmount, elementOf(kGlowBall).noiseAmount);
    // The list's indices end at 3, so the record keeps 3 and never holds an index without an
    // entry.
    noise->setValue(4); // past the list
    EXPECT_EQ(glow.textureId, 3);

    // The sprite's aspect lock is extra float 1; "Center Fade" the sides.
    QFElementRecord sprite = elementOf(kImageSprite);
    // Cleared first, so that the 1.0 read back can only come from the parameter. The neighbouring
    // ext[2] is checked for staying as it was.
    sprite.ext[1] = 0.0f;
    SharedRef<VY::Param> lock;
    factory.createParam(kImageSprite, sprite, nullptr, Bit::ext1, lock);
    lock->setValue(1.0);
    EXPECT_EQ(sprite.ext[1], 1.0f);
    EXPECT_EQ(sprite.ext[2], elementOf(kImageSprite).ext[2]);
    SharedRef<VY::Param> fade;
    factory.createParam(kImageSprite, sprite, nullptr, Bit::sides, fade);
    fade->setValue(1.0);
    EXPECT_EQ(sprite.sides, 1);

    // The spreads' blend mode is a number.
    QFElementRecord spread = elementOf(kHorizontalSpread);
    SharedRef<VY::Param> tracking;
    factory.createParam(kHorizontalSpread, spread, nullptr, Bit::blend, tracking);
    // The fraction has to survive, which it would not if the value were treated as a list index.
    tracking->setValue(55.5);
    EXPECT_EQ(spread.blend, 55.5f);
}

TEST(ElementParamFactory, FlagBytesAreComparedWithZero)
{
    ElementParamFactory factory;
    QFElementRecord record = elementOf(kStripe);
    QFElementRecord reference = record;
    record.check2 = 0x7F; // a byte outside data may hold
    // The two bytes differ, 0x7F against 1, but both mean true. The flag therefore counts as being
    // at its default and prints "1", not "127".
    reference.check2 = 1;
    SharedRef<VY::Param> param;
    factory.createParam(kStripe, record, &reference, Bit::check2, param);
    auto& flag = numeric<bool>(param);
    EXPECT_TRUE(flag.value());
    EXPECT_TRUE(flag.isDefault());
    std::string text;
    flag.toString(text);
    EXPECT_EQ(text, "1");
    // Writing stores a plain 0 or 1, so the odd byte is gone after the first change, and a reset
    // gives 1 instead of the old 0x7F.
    flag.setValue(0.0);
    EXPECT_EQ(record.check2, 0);
    flag.resetToDefault();
    EXPECT_EQ(record.check2, 1);
    EXPECT_EQ(record.check1, elementOf(kStripe).check1);
}

TEST(ElementParamFactory, DefaultsComeFromTheTypeRangeThenTheReferenceThenTheBit)
{
    ElementParamFactory factory;
    QFElementRecord sprite = elementOf(kImageSprite);
    QFElementRecord reference = sprite;
    reference.position = 0.5f;
    reference.angle = 33.0f;
    reference.softness = 7.0f;
    struct Case {
        std::int32_t bit;
        const QFElementRecord* reference;
        float expected;
    };
    // A default set by the type wins over the reference: position gives -1, not 0.5, and angle
    // gives 0, not 33. Softness has none for this type, so the reference's 7 is used, and without
    // a reference the bit's own 1.
    for (const Case& c : {Case{Bit::pos, &reference, -1.0f}, Case{Bit::angle, &reference, 0.0f},
                          Case{Bit::soft, &reference, 7.0f}, Case{Bit::soft, nullptr, 1.0f},
                          Case{Bit::noiseScale, nullptr, 1.0f}}) {
        SCOPED_TRACE(c.bit);
        SharedRef<VY::Param> param;
        factory.createParam(kImageSprite, sprite, c.reference, c.bit, param);
        EXPECT_EQ(numeric<float>(param).defaultValue(), c.expected);
    }

    QFElementRecord disc = elementOf(kDisc);
    SharedRef<VY::Param> angle;
    factory.createParam(kDisc, disc, nullptr, Bit::angle, angle);
    // The same bit has another default in another type: 15 here, 0 for the sprite above.
    EXPECT_EQ(numeric<float>(angle).defaultValue(), 15.0f);
    EXPECT_EQ(numeric<float>(angle).minimum(), -90.0f);
    EXPECT_EQ(numeric<float>(angle).maximum(), 90.0f);
}

TEST(ElementParamFactory, RangesAndStepsComeFromTheBitThenTheType)
{
    ElementParamFactory factory;
    QFElementRecord tilted = elementOf(kTiltedEllipses);
    SharedRef<VY::Param> count;
    factory.createParam(kTiltedEllipses, tilted, nullptr, Bit::count, count);
    auto& ellipses = numeric<std::int16_t>(count);
    EXPECT_EQ(ellipses.minimum(), 1);
    EXPECT_EQ(ellipses.maximum(), 10);
    EXPECT_EQ(ellipses.defaultValue(), 3);

    SharedRef<VY::Param> seed;
    factory.createParam(kTiltedEllipses, tilted, nullptr, Bit::rand2, seed);
    auto& rand2 = numeric<std::int16_t>(seed);
    EXPECT_EQ(rand2.maximum(), 2000);
    // The small step is 10 and the large one 100, on a range that ends at 2000.
    EXPECT_EQ(rand2.step(), 10);
    EXPECT_EQ(rand2.largeStep(), 100);

    SharedRef<VY::Param> noise;
    factory.createParam(kTiltedEllipses, tilted, nullptr, Bit::noiseType, noise);
    auto& noiseType = numeric<std::int32_t>(noise);
    EXPECT_EQ(noiseType.minimum(), 0);
    // Four list entries give the indices 0 to 3; the range of a list is that of its indices.
    EXPECT_EQ(noiseType.maximum(), 3);
    // The parameter points at the record's own field, not at a copy, which is why changes made
    // through it need no writing back.
    EXPECT_EQ(noiseType.storage(), &tilted.textureId);

    QFElementRecord stripe = elementOf(kStripe);
    SharedRef<VY::Param> offset;
    factory.createParam(kStripe, stripe, nullptr, Bit::ext3, offset);
    EXPECT_EQ(numeric<float>(offset).minimum(), -1.0f);
    EXPECT_EQ(numeric<float>(offset).maximum(), 1.0f);
}

TEST(ElementParamFactory, OnlyNumericFieldsThatAreNotZeroNotifyWhenBound)
{
    ElementParamFactory factory;
    QFElementRecord record = elementOf(kGlowBall);
    record.position = 0.0f;
    record.brightness = 0.5f;
    record.color1 = {10, 20, 30, 0};
    // Created before the parameters, because the notifications in question are sent while
    // createParam() binds them.
    RecordingListener listener;
    // Position is numeric but zero, and the colour is not zero but isn't numeric, so neither
    // notifies. Only the brightness of 0.5 meets both conditions.
    for (const std::int32_t bit : {Bit::pos, Bit::bright, Bit::color1}) {
        SharedRef<VY::Param> param;
        factory.createParam(kGlowBall, record, nullptr, bit, param);
    }
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_EQ(listener.changes[0].id, "flare.0.bright");
}

TEST(ElementParamFactory, ColoursResetToTheReferenceAndHaveNoDefaultWithoutOne)
{
    ElementParamFactory factory;
    QFElementRecord record = elementOf(kGlowBall);
    QFElementRecord reference = record;
    record.color2 = {1, 2, 3, 9};
    reference.color2 = {200, 100, 50, 7};

    SharedRef<VY::Param> unreferenced;
    factory.createParam(kGlowBall, record, nullptr, Bit::color2, unreferenced);
    // With nothing to go back to, the colour always counts as being at its default, and a reset
    // neither changes the record nor notifies.
    EXPECT_TRUE(unreferenced->isDefault());
    RecordingListener listener;
    unreferenced->resetToDefault();
    EXPECT_TRUE(listener.changes.empty());
    EXPECT_EQ(record.color2.r, 1);

    SharedRef<VY::Param> param;
    factory.createParam(kGlowBall, record, &reference, Bit::color2, param);
    auto* const colour = dynamic_cast<ORVColorParam*>(param.get());
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->name(), "Outer Color");
    // Red is in the highest byte, then green and blue: {1, 2, 3} reads as 0x010203. The pad byte
    // of 9 has no part in the value.
    EXPECT_EQ(colour->getColor(), 0x010203u);
    EXPECT_FALSE(colour->isDefault());
    colour->resetToDefault();
    EXPECT_EQ(record.color2.r, 200);
    // A reset copies the reference's pad byte along with the colour, 9 becoming 7, while
    // setColor() below leaves that byte alone.
    EXPECT_EQ(record.color2.pad, 7);
    EXPECT_EQ(listener.changes.size(), 1u);
    colour->setColor(0xA0B0C0);
    EXPECT_EQ(record.color2.r, 0xA0);
    EXPECT_EQ(record.color2.g, 0xB0);
    EXPECT_EQ(record.color2.b, 0xC0);
    EXPECT_EQ(record.color2.pad, 7);
    colour->setColor(0xA0B0C0); // notifies also when nothing changed
    // One from the reset and one from each of the two setColor() calls. Binding the colour added
    // none.
    EXPECT_EQ(listener.changes.size(), 3u);
}

TEST(ElementParamFactory, ValuesOutsideTheBitsGiveNoParameter)
{
    ElementParamFactory factory;
    QFElementRecord record = elementOf(kGlowBall);
    // No bit at all, the bit below the first, the one above the last, and two bits at once. Only a
    // single known bit names a parameter.
    for (const std::int32_t bit : {0, 1, 0x4000000, 0x3}) {
        SharedRef<VY::Param> param;
        factory.createParam(kGlowBall, record, nullptr, bit, param);
        // The reference stays empty instead of an error being raised, so a caller has to check it
        // before using the parameter. The label is empty and the cell kind has no value in the
        // same cases.
        EXPECT_TRUE(param.empty()) << bit;
        EXPECT_EQ(factory.label(kGlowBall, bit), "");
        EXPECT_FALSE(factory.cellKind(kGlowBall, bit).has_value());
    }
}

} // namespace
