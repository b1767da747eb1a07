// Parameter declarations and the parameters' enabled and hidden states.

#include "EffectFixture.h"

#include "host/api/HostFlags.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace effecttest {
namespace {

using hostapi::ParamType;
using T = ParamType;

// Drives the effect through a simulated host session and compares what it declares, and which
// parameters it later updates, with expected tables and index lists. Tests of the declarations
// call globalSetup and then paramsSetup and read declared(); tests of the panel start from
// setUpInstance, change a value, call userChangedParam or updateParamsUI and read the session's
// uiUpdates. That list and the output flags outlive a single call, so a test that looks at one
// call alone has to clear them first. Tests for a particular host application start a new session
// before any set-up.
struct Declared {
    // Counts from 1, while declared() counts from 0, so a row describes declared()[index - 1]. The
    // id is independent of it: index 2 has id 3 and index 3 has id 14.
    std::int32_t index;
    std::int32_t id;
    ParamType type;
    const char* name;
    std::int32_t flags;
    std::int32_t uiFlags;
};

// The declaration table of the effect's parameters.
const Declared kDeclared[] = {
    {1, 15, T::GroupStart, "Location", 0, 0},
    {2, 3, T::Point, "Light Source Location", 0x20, 0},
    {3, 14, T::FloatSlider, "Light Source Z Location", 0x20, 0x8},
    {4, 28, T::Checkbox, "Use Lights", 0x40, 0},
    {5, 29, T::ArbitraryData, "Light Source Naming", 0, 0x2},
    {6, 6, T::Layer, "Location Layer", 0x40, 0},
    {7, 31, T::GroupEnd, "", 0, 0},
    {8, 63, T::GroupStart, "Obscuration", 0, 0},
    {9, 8, T::Popup, "Obscuration Type", 0, 0},
    {10, 7, T::Layer, "Obscuration Layer", 0x40, 0},
    {11, 9, T::FloatSlider, "Source Size", 0x20, 0},
    {12, 27, T::FloatSlider, "Threshold", 0x20, 0},
    {13, 58, T::Checkbox, "3D Obscuration", 0, 0},
    {14, 64, T::GroupEnd, "", 0, 0},
    {15, 32, T::GroupStart, "Lens", 0, 0},
    {16, 1, T::FixedSlider, "Brightness", 0x20, 0},
    {17, 33, T::Checkbox, "Use Light Intensity", 0x40, 0x20},
    {18, 2, T::FixedSlider, "Scale", 0x20, 0},
    {19, 4, T::Color, "Color", 0x20, 0},
    {20, 34, T::Checkbox, "Color from Light(s)", 0x60, 0x20},
    {21, 5, T::Angle, "Angle", 0x20, 0},
    {22, 35, T::Checkbox, "Use Depth Scale", 0x60, 0x20},
    {23, 36, T::FloatSlider, "Depth Scale", 0x20, 0x20},
    {24, 37, T::GroupEnd, "", 0, 0},
    {25, 38, T::GroupStart, "Behavior", 0x20, 0},
    {26, 39, T::Popup, "Looping Behavior", 0x60, 0},
    {27, 40, T::FloatSlider, "Strobe Fade [% of cycle]", 0x20, 0x20},
    {28, 41, T::FloatSlider, "Flickers per Second", 0x20, 0x20},
    {29, 42, T::FloatSlider, "Flicker Rest Duration [%]", 0x20, 0x20},
    {30, 43, T::FloatSlider, "Brightness Max", 0x20, 0x20},
    {31, 44, T::FloatSlider, "Brightness Min", 0x20, 0x20},
    {32, 45, T::FloatSlider, "Cycle Duration [sec]", 0x20, 0x20},
    {33, 46, T::FloatSlider, "Cycle Duration Randomness", 0x40, 0x20},
    {34, 47, T::FloatSlider, "Offset [sec]", 0x20, 0x20},
    {35, 48, T::FloatSlider, "Delay Per Light [sec]", 0x20, 0x20},
    {36, 49, T::Popup, "Delay Order", 0x20, 0x20},
    {37, 50, T::GroupEnd, "", 0x20, 0x20},
    {38, 51, T::GroupStart, "Edge Reaction", 0x20, 0},
    {39, 54, T::FloatSlider, "Edge React", 0x20, 0},
    {40, 52, T::FloatSlider, "Edge Width", 0x20, 0},
    {41, 53, T::FloatSlider, "Edge Feather", 0x20, 0},
    {42, 55, T::Checkbox, "Edge Visualization", 0x40, 0},
    {43, 56, T::GroupEnd, "", 0x20, 0},
    {44, 57, T::GroupStart, "Rendering", 0x20, 0},
    {45, 0x756E6D74, T::Checkbox, "UnMult", 0, 0},
    {46, 0x75677075, T::Checkbox, "GPU", 0, 0x8},
    {47, 12, T::FloatSlider, "DUMMY_PARAM", 0x2, 0x8},
    {48, 60, T::GroupEnd, "", 0x20, 0},
};

// Float sliders: valid range, slider range, default, precision.
struct FloatRange {
    std::int32_t index;
    // The slider range lies within the valid range and may be narrower: Flickers per Second
    // accepts values up to 30, but its slider ends at 10.
    float validMin, validMax, sliderMin, sliderMax, defaultValue;
    std::int16_t precision;
};
// Holds one row for each FloatSlider row of kDeclared, matched by index. A float slider added,
// removed or moved there needs the same change here.
const FloatRange kFloatRanges[] = {
    {3, -10000, 10000, -1000, 1000, 0, 0}, {11, 0, 100, 0, 100, 2, 0},       {12, 0, 100, 0, 100, 0, 0},
    {23, 0, 1000, 0, 1000, 500, 0},        {27, 0, 100, 0, 100, 100, 0},     {28, 0.1f, 30, 0.1f, 10, 10, 2},
    {29, 0, 100, 0, 100, 0, 0},            {30, 0, 300, 0, 200, 100, 0},     {31, 0, 300, 0, 200, 0, 0},
    {32, 0.01f, 60, 0.01f, 60, 1, 2},      {33, 0, 100, 0, 100, 0, 2},       {34, 0, 10, 0, 10, 0, 2},
    {35, 0, 10, 0, 10, 0, 2},              {39, -3, 3, -3, 3, 0, 2},         {40, 0, 100, 0, 100, 20, 0},
    {41, 0, 100, 0, 100, 50, 0},           {47, 0, 5, 0, 5, 0, 2},
};

class ParamsTest : public EffectTest {
protected:
    /// The UI flags of each parameter the effect last updated.
    std::map<std::int32_t, std::int32_t> lastUiFlags() const
    {
        std::map<std::int32_t, std::int32_t> flags;
        for (const standin::UIUpdate& update : session->uiUpdates) {
            // Assignment overwrites, so the latest update of an index wins. A parameter enabled by
            // one call and disabled by the next therefore reads as disabled, even if both updates
            // are still in the list.
            flags[update.index] = update.def.uiFlags;
        }
        return flags;
    }

    void expectEnabled(const std::map<std::int32_t, std::int32_t>& flags, std::initializer_list<std::int32_t> indices,
                       bool enabled) const
    {
        for (const std::int32_t index : indices) {
            // A missing index would make flags.at() throw, so it is reported first. The assertion
            // leaves only this helper, not the calling test, and skips the indices that follow in
            // the list.
            ASSERT_EQ(1u, flags.count(index)) << "parameter " << index << " was not updated";
            EXPECT_EQ(enabled, (flags.at(index) & hostapi::kUIDisabled) == 0) << "parameter " << index;
        }
    }
};

TEST_F(ParamsTest, DeclaresTheTableInOrder)
{
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    ASSERT_EQ(hostapi::kErrNone, session->paramsSetup());
    // The count is one more than the 48 rows of the table, because index 0 is counted but not
    // declared here.
    EXPECT_EQ(49, session->out().paramCount);
    // Has to be fatal: the loop below indexes declared() by the table's numbers and would read
    // past the end of a shorter list.
    ASSERT_EQ(std::size(kDeclared), session->declared().size());
    for (const Declared& expected : kDeclared) {
        const hostapi::ParamDef& def = session->declared()[static_cast<std::size_t>(expected.index - 1)];
        EXPECT_EQ(expected.id, def.id) << expected.index;
        EXPECT_EQ(expected.type, def.type) << expected.index;
        EXPECT_STREQ(expected.name, def.name) << expected.index;
        EXPECT_EQ(expected.flags, def.flags) << expected.index;
        EXPECT_EQ(expected.uiFlags, def.uiFlags) << expected.index;
    }
}

TEST_F(ParamsTest, DeclaresRangesAndDefaults)
{
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    ASSERT_EQ(hostapi::kErrNone, session->paramsSetup());
    const auto& declared = session->declared();
    for (const FloatRange& range : kFloatRanges) {
        const hostapi::FloatSliderParam& slider = declared[static_cast<std::size_t>(range.index - 1)].u.floatSlider;
        EXPECT_EQ(range.validMin, slider.validMin) << range.index;
        EXPECT_EQ(range.validMax, slider.validMax) << range.index;
        EXPECT_EQ(range.sliderMin, slider.sliderMin) << range.index;
        EXPECT_EQ(range.sliderMax, slider.sliderMax) << range.index;
        EXPECT_EQ(range.defaultValue, slider.defaultValue) << range.index;
        // The current value must start out at the default. It is compared as a double, so the
        // float from the table is widened first, which changes nothing in it.
        EXPECT_EQ(static_cast<double>(range.defaultValue), slider.value) << range.index;
        EXPECT_EQ(range.precision, slider.precision) << range.index;
        EXPECT_EQ(0.05f, slider.curveTolerance) << range.index;
    }
    // Position 15 is index 16, Brightness. Fixed sliders hold 16.16 fixed-point numbers, so a
    // whole number is shifted left by 16 bits: the default of 100 is stored as 6553600.
    const hostapi::FixedSliderParam& brightness = declared[15].u.fixedSlider;
    EXPECT_EQ(0, brightness.validMin);
    EXPECT_EQ(300 << 16, brightness.validMax);
    EXPECT_EQ(100 << 16, brightness.defaultValue);
    EXPECT_EQ(1, brightness.precision);
    const hostapi::FixedSliderParam& scale = declared[17].u.fixedSlider;
    EXPECT_EQ(5 << 16, scale.validMax);
    EXPECT_EQ(1 << 16, scale.defaultValue);
    EXPECT_EQ(2, scale.precision);

    EXPECT_EQ(30 << 16, declared[1].u.point.defaultX);
    EXPECT_EQ(30 << 16, declared[1].u.point.defaultY);
    EXPECT_EQ(0, declared[1].u.point.restrictBounds);
    EXPECT_STREQ("RGB|Alpha|RGB+Alpha|Inverse Alpha|Luminance|Inverse Luminance", declared[8].u.popup.choices);
    EXPECT_EQ(6, declared[8].u.popup.choiceCount);
    // Popup values count from 1, so 2 selects Alpha here, and the 1 expected for the looping popup
    // below selects None.
    EXPECT_EQ(2, declared[8].u.popup.defaultValue);
    EXPECT_STREQ("None|Blink|Flicker|Pulse|Strobe", declared[25].u.popup.choices);
    EXPECT_EQ(1, declared[25].u.popup.defaultValue);
    EXPECT_STREQ("Layer Order|Layer Name Forward|Layer Name Reverse|Randomize", declared[35].u.popup.choices);
    const hostapi::Pixel8 white{255, 255, 255, 255};
    // Compares all four channels at once. As each of them is 255, this check does not depend on
    // the order of the channels.
    EXPECT_EQ(0, std::memcmp(&white, &declared[18].u.color.defaultValue, sizeof(white)));
    const hostapi::ArbitraryParam& naming = declared[4].u.arbitrary;
    EXPECT_EQ(reinterpret_cast<void*>(std::uintptr_t{0xCAFEBABE}), naming.refcon);
    EXPECT_EQ(40, declared[4].uiWidth);
    EXPECT_EQ(18, declared[4].uiHeight);
    EXPECT_NE(nullptr, naming.defaultValue);
    EXPECT_STREQ("", declared[3].u.checkbox.label);
}

TEST_F(ParamsTest, FixedSliderHostGetsEveryFloatSliderAsFixed)
{
    // The host application is chosen when the session starts, so this has to come before
    // globalSetup and paramsSetup.
    startSession({hostapi::kAppFixedSliders});
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    ASSERT_EQ(hostapi::kErrNone, session->paramsSetup());
    const hostapi::ParamDef& flickers = session->declared()[27];
    ASSERT_EQ(ParamType::FixedSlider, flickers.type);
    // Bounds are converted to 16.16 by cutting off the fraction, not by rounding: 0.1 * 65536 is
    // 6553.6 and gives 6553, and 0.01 * 65536 is 655.36 and gives 655.
    EXPECT_EQ(6553, flickers.u.fixedSlider.validMin);
    EXPECT_EQ(30 << 16, flickers.u.fixedSlider.validMax);
    EXPECT_EQ(655, session->declared()[31].u.fixedSlider.validMin); // Cycle Duration 0.01
    EXPECT_EQ(10 << 16, flickers.u.fixedSlider.value);
}

TEST_F(ParamsTest, AnyRefusedDeclarationFailsTheSetUp)
{
    // Layer and data parameters included: rendering reads parameters by
    // fixed index, which a missing one would shift.
    for (const char* refused : {"Location Layer", "Obscuration Layer", "Light Source Naming", "Scale"}) {
        // A new session for each name keeps the declarations and the refusal of the previous round
        // out of this one.
        startSession();
        ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
        // Refuses only the declaration with this name and accepts the others, so the set-up gets
        // as far as that parameter before it fails. Scale, for example, is refused after 17
        // accepted declarations.
        session->addParamAnswer = [refused](const hostapi::ParamDef& def) {
            return std::strcmp(def.name, refused) == 0 ? hostapi::kErrOutOfMemory : hostapi::kErrNone;
        };
        EXPECT_EQ(hostapi::kErrOutOfMemory, session->paramsSetup()) << refused;
        // A failed set-up must not report the parameters it had declared before the refusal.
        EXPECT_EQ(0, session->out().paramCount) << refused;
        session->teardown();
        // Handles made before the refusal must be released as well, so that none is left once the
        // session is torn down.
        EXPECT_EQ(0u, session->liveHandles()) << refused;
    }
}

TEST_F(ParamsTest, UpdateFollowsUseLightsOffAndNoBehaviour)
{
    setUpInstance();
    ASSERT_EQ(hostapi::kErrNone, session->updateParamsUI());
    const auto flags = lastUiFlags();
    expectEnabled(flags, {2, 3, 6}, true);
    // Delay Per Light and Delay Order (35 and 36) are listed here and not with the looping
    // parameters below, because they follow Use Lights: they stay disabled under Flicker while it
    // is off, and are enabled once it is on even with no looping behaviour chosen.
    expectEnabled(flags, {13, 17, 20, 22, 23, 35, 36}, false);
    expectEnabled(flags, {27, 28, 29, 30, 31, 32, 33, 34}, false);
    EXPECT_NE(0u, session->out().flags & hostapi::kOutRefreshUI);
}

TEST_F(ParamsTest, LoopingBehaviourEnablesItsParameters)
{
    setUpInstance();
    set("Looping Behavior", "Flicker");
    ASSERT_EQ(hostapi::kErrNone, session->userChangedParam(param("Looping Behavior")));
    auto flags = lastUiFlags();
    expectEnabled(flags, {28, 29, 30, 31, 32, 33, 34}, true);
    // Strobe Fade (27) belongs to Strobe alone, and 35 and 36 stay disabled because Use Lights is
    // still off.
    expectEnabled(flags, {27, 35, 36}, false);

    set("Looping Behavior", "Strobe");
    ASSERT_EQ(hostapi::kErrNone, session->userChangedParam(param("Looping Behavior")));
    // Has to be read again, since the map is a copy. Indices 28 and 29 were enabled for Flicker,
    // and their newer updates must now replace that state.
    flags = lastUiFlags();
    expectEnabled(flags, {27}, true);
    expectEnabled(flags, {28, 29}, false);
}

TEST_F(ParamsTest, OnlyFourChangesRefreshTheBehaviourGroupAndNothingElse)
{
    // Every supervised parameter (and one that is not): those four refresh
    // the behaviour group in its order, the others change nothing.
    const std::vector<std::int32_t> behaviourGroup{30, 31, 34, 32, 33, 27, 28, 29, 36, 35};
    // The first nine rows are the parameters whose flags in kDeclared contain 0x40; Brightness has
    // only 0x20 and is the one that is not supervised. A parameter that gains that flag needs a
    // row here.
    const struct {
        const char* name;
        bool refreshes;
    } cases[] = {
        {"Use Light Intensity", true}, {"Color from Light(s)", true}, {"Use Depth Scale", true},
        {"Looping Behavior", true},    {"Use Lights", false},         {"Location Layer", false},
        {"Obscuration Layer", false},  {"Cycle Duration Randomness", false},
        {"Edge Visualization", false}, {"Brightness", false},
    };
    setUpInstance();
    set("Use Lights", "on");
    for (const auto& c : cases) {
        // Updates and output flags stay from one call to the next. Without both resets, a row that
        // expects no refresh would see the one caused by an earlier row.
        session->uiUpdates.clear();
        session->out().flags = 0;
        ASSERT_EQ(hostapi::kErrNone, session->userChangedParam(param(c.name))) << c.name;
        std::vector<std::int32_t> updated;
        for (const standin::UIUpdate& update : session->uiUpdates) {
            updated.push_back(update.index);
        }
        // Compares whole lists, so the order counts as well as the members. The group's order is
        // not that of the indices: it begins 30, 31, 34, 32.
        EXPECT_EQ(c.refreshes ? behaviourGroup : std::vector<std::int32_t>{}, updated) << c.name;
        EXPECT_EQ(c.refreshes, (session->out().flags & hostapi::kOutRefreshUI) != 0) << c.name;
    }
}

TEST_F(ParamsTest, UseLightsSwitchesTheLocationAndPerLightParametersAtTheNextPanelUpdate)
{
    setUpInstance();
    set("Use Lights", "on");
    ASSERT_EQ(hostapi::kErrNone, session->userChangedParam(param("Use Lights")));
    // The change itself sends no update. The new states appear only with the updateParamsUI call
    // below, which makes the lists of the Use Lights off test come out reversed.
    EXPECT_TRUE(session->uiUpdates.empty());
    ASSERT_EQ(hostapi::kErrNone, session->updateParamsUI());
    const auto flags = lastUiFlags();
    expectEnabled(flags, {2, 3, 6}, false);
    expectEnabled(flags, {13, 17, 20, 22, 23, 35, 36}, true);
}

TEST_F(ParamsTest, PremiereHidesItsEightParametersAndEnablesNothing)
{
    startSession({hostapi::kAppPremierePro});
    setUpInstance();
    ASSERT_EQ(hostapi::kErrNone, session->updateParamsUI());
    std::vector<std::int32_t> hidden;
    for (const standin::UIUpdate& update : session->uiUpdates) {
        hidden.push_back(update.index);
        // Masking before the comparison demands both bits of 0x208 and ignores the others; testing
        // for a nonzero result would accept either bit alone.
        EXPECT_EQ(0x208, update.def.uiFlags & 0x208) << update.index;
    }
    // The exact list also shows that no other parameter was updated, so the enabling and disabling
    // seen in the other tests does not take place on this host.
    EXPECT_EQ((std::vector<std::int32_t>{19, 22, 13, 4, 17, 5, 23, 20}), hidden);
}

TEST_F(ParamsTest, PremiereHandlesOneParameterChangeInTwoSeconds)
{
    startSession({hostapi::kAppPremierePro});
    setUpInstance();
    ASSERT_EQ(hostapi::kErrNone, session->userChangedParam(param("Looping Behavior")));
    const std::size_t updates = session->uiUpdates.size();
    // Shows that the first change did send updates; otherwise the equal counts below would also
    // hold for an effect that never sends one.
    EXPECT_GT(updates, 0u);
    ASSERT_EQ(hostapi::kErrNone, session->userChangedParam(param("Looping Behavior")));
    // The same change, repeated at once, succeeds but adds nothing to the list.
    EXPECT_EQ(updates, session->uiUpdates.size());
}

TEST_F(ParamsTest, MissingParamSuiteIsReported)
{
    setUpInstance();
    // Removed only after the instance is set up, so that the failure comes from updateParamsUI and
    // not from an earlier call.
    session->missingSuites.insert("PF Param Utils Suite");
    EXPECT_EQ(hostapi::kErrBadCallbackParam, session->updateParamsUI());
    EXPECT_STREQ("Failed to acquire suite.", session->out().returnMessage);
    EXPECT_NE(0u, session->out().flags & hostapi::kOutDisplayErrorMessage);
}

TEST_F(ParamsTest, SliderTextAtADeclaredBoundIsTakenAndKeptInsideTheRange)
{
    setUpInstance();
    struct Case {
        const char* name;
        const char* text;
        bool taken;
    };
    // The ranges are declared in single precision, where 0.1 rounds up and
    // 0.01 down.
    const Case cases[] = {
        {"Flickers per Second", "0.1", true},     {"Flickers per Second", "0.0999", false},
        {"Flickers per Second", "30", true},      {"Flickers per Second", "30.001", false},
        {"Cycle Duration [sec]", "0.01", true},   {"Cycle Duration [sec]", "0.0099", false},
        {"Edge React", "-3", true},               {"Edge React", "-3.001", false},
        {"Light Source Z Location", "1e300", false}, {"Light Source Z Location", "-1e300", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.text);
        std::string error;
        // The float nearest 0.1 is about 0.1000000015, so the text 0.1 lies just below the
        // declared minimum and must still be taken, while 0.0999 is refused. For 0.01 the float is
        // slightly smaller than the text, which is then within the range anyway.
        EXPECT_EQ(c.taken, session->setValue(c.name, c.text, error)) << error;
        const hostapi::FloatSliderParam& slider = session->value(param(c.name)).u.floatSlider;
        // Checked for refused texts too: they must leave a value inside the range. A taken 0.1
        // must be stored no lower than the float bound, although the number typed is below it.
        EXPECT_GE(slider.value, slider.validMin);
        EXPECT_LE(slider.value, slider.validMax);
        if (c.taken) {
            // Both sides are narrowed to float because a taken value may have been moved onto its
            // bound: as doubles, 0.1 and the bound differ, as floats they agree.
            EXPECT_FLOAT_EQ(static_cast<float>(std::strtod(c.text, nullptr)), static_cast<float>(slider.value));
        }
    }
}

} // namespace
} // namespace effecttest
