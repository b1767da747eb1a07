/*
 * Holds the effect's parameters as one compile-time table and uses it in both directions.
 * paramsSetup turns the rows into host definitions and adds them in table order;
 * readRenderSettings later walks the same rows and stores the host's values in the settings fields
 * they point at. The host knows a parameter by its position, so row order and index must agree,
 * which is checked at compile time. Rows without a target, such as groups and layers, are declared
 * but passed over when reading. Index 0 belongs to the input layer and has no row.
 */
#include "host/params/EffectParams.h"

#include "host/abstraction/HostHandle.h"
#include "host/abstraction/ParamArrayView.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/params/LightNameData.h"
#include "platform/FourCC.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using hostapi::ParamType;
using hostapi::kParamCannotTimeVary;
using hostapi::kParamStartCollapsed;
using hostapi::kParamSupervise;
using hostapi::kUICustomControl;
using hostapi::kUIDisabled;
using hostapi::kUINoEffectControls;

// Parameter names, as the effect controls show them.
inline constexpr std::string_view kNameLocation = "Location";
inline constexpr std::string_view kNameLightLocation = "Light Source Location";
inline constexpr std::string_view kNameLightZ = "Light Source Z Location";
inline constexpr std::string_view kNameUseLights = "Use Lights";
inline constexpr std::string_view kNameLightNaming = "Light Source Naming";
inline constexpr std::string_view kNameLocationLayer = "Location Layer";
inline constexpr std::string_view kNameObscuration = "Obscuration";
inline constexpr std::string_view kNameObscurationType = "Obscuration Type";
inline constexpr std::string_view kNameObscurationLayer = "Obscuration Layer";
inline constexpr std::string_view kNameSourceSize = "Source Size";
inline constexpr std::string_view kNameThreshold = "Threshold";
inline constexpr std::string_view kNameObscuration3D = "3D Obscuration";
inline constexpr std::string_view kNameLens = "Lens";
inline constexpr std::string_view kNameBrightness = "Brightness";
inline constexpr std::string_view kNameUseLightIntensity = "Use Light Intensity";
inline constexpr std::string_view kNameScale = "Scale";
inline constexpr std::string_view kNameColor = "Color";
inline constexpr std::string_view kNameColorFromLights = "Color from Light(s)";
inline constexpr std::string_view kNameAngle = "Angle";
inline constexpr std::string_view kNameUseDepthScale = "Use Depth Scale";
inline constexpr std::string_view kNameDepthScale = "Depth Scale";
inline constexpr std::string_view kNameBehavior = "Behavior";
inline constexpr std::string_view kNameLoopingBehavior = "Looping Behavior";
inline constexpr std::string_view kNameStrobeFade = "Strobe Fade [% of cycle]";
inline constexpr std::string_view kNameFlickersPerSecond = "Flickers per Second";
inline constexpr std::string_view kNameFlickerRest = "Flicker Rest Duration [%]";
inline constexpr std::string_view kNameBrightnessMax = "Brightness Max";
inline constexpr std::string_view kNameBrightnessMin = "Brightness Min";
inline constexpr std::string_view kNameCycleDuration = "Cycle Duration [sec]";
inline constexpr std::string_view kNameCycleRandomness = "Cycle Duration Randomness";
inline constexpr std::string_view kNameOffset = "Offset [sec]";
inline constexpr std::string_view kNameDelayPerLight = "Delay Per Light [sec]";
inline constexpr std::string_view kNameDelayOrder = "Delay Order";
inline constexpr std::string_view kNameEdgeReaction = "Edge Reaction";
inline constexpr std::string_view kNameEdgeReact = "Edge React";
inline constexpr std::string_view kNameEdgeWidth = "Edge Width";
inline constexpr std::string_view kNameEdgeFeather = "Edge Feather";
inline constexpr std::string_view kNameEdgeVisualization = "Edge Visualization";
inline constexpr std::string_view kNameRendering = "Rendering";
inline constexpr std::string_view kNameUnMult = "UnMult";
inline constexpr std::string_view kNameGpu = "GPU";
inline constexpr std::string_view kNameDummy = "DUMMY_PARAM";

// A choice's place in the text is its value, counted from 1 at the host and from 0 in the
// settings: "Alpha" is 2 there and 1 here. Moving a choice changes what a stored number means.
inline constexpr std::string_view kChoicesObscuration =
    "RGB|Alpha|RGB+Alpha|Inverse Alpha|Luminance|Inverse Luminance";
// "None" has to stay first: it is stored as 0, and renderAtLights takes any other value as a
// looping behaviour that needs ordered lights.
inline constexpr std::string_view kChoicesLooping = "None|Blink|Flicker|Pulse|Strobe";
// The stored number is cast straight to LightOrder when the lights are listed, so these places and
// that enum's values must stay in step; "Randomize" is stored as 3.
inline constexpr std::string_view kChoicesDelayOrder = "Layer Order|Layer Name Forward|Layer Name Reverse|Randomize";

/// The curve tolerance every float slider is declared with.
constexpr float kCurveTolerance = 0.05f;

// Opens a group. What belongs to it is decided by position alone: the rows up to the matching
// groupEnd.
constexpr ParamEntry group(std::int32_t index, std::int32_t id, std::string_view name, std::int32_t flags,
                          std::int32_t uiFlags = 0)
{
    return {index, id, ParamType::GroupStart, name, 0, 0, 0, 0, 0, 0, flags, uiFlags, {}, {}};
}

// Closes the group opened last. It has no name but needs an id of its own: "Location" starts with
// 15 and ends with 31.
constexpr ParamEntry groupEnd(std::int32_t index, std::int32_t id, std::int32_t flags, std::int32_t uiFlags = 0)
{
    return {index, id, ParamType::GroupEnd, {}, 0, 0, 0, 0, 0, 0, flags, uiFlags, {}, {}};
}

// The valid range limits what may be entered, the slider range what the slider spans: the light's
// Z takes -10000 to 10000 while its slider runs from -1000 to 1000. The numbers convert into one
// another silently, so swapped arguments still compile.
constexpr ParamEntry floatSlider(std::int32_t index, std::int32_t id, std::string_view name, double validMin,
                                double validMax, double sliderMin, double sliderMax, double defaultValue,
                                std::int16_t precision, std::int32_t flags, std::int32_t uiFlags,
                                SettingTarget target)
{
    return {index,      id,           ParamType::FloatSlider, name,  validMin, validMax, sliderMin,
            sliderMax, defaultValue, precision,              flags, uiFlags,  {},       target};
}

/// A float slider whose slider range is its valid range.
constexpr ParamEntry floatSlider(std::int32_t index, std::int32_t id, std::string_view name, double min,
                                double max, double defaultValue, std::int16_t precision, std::int32_t flags,
                                std::int32_t uiFlags, SettingTarget target)
{
    return floatSlider(index, id, name, min, max, min, max, defaultValue, precision, flags, uiFlags, target);
}

// Declared in 16.16 in all hosts, unlike floatSlider, whose form depends on the host. The target
// must be a double field, and SettingReader tells this type from a float slider when it reads the
// value.
constexpr ParamEntry fixedSlider(std::int32_t index, std::int32_t id, std::string_view name, double min,
                                double max, double defaultValue, std::int16_t precision, std::int32_t flags,
                                double RenderSettings::*target)
{
    return {index, id, ParamType::FixedSlider, name, min, max, min, max, defaultValue, precision, flags, 0, {},
            target};
}

// Has no default to pass: declarationOf sets just the label for a checkbox. The target should be a
// one-byte field, because the field's type and not the entry's picks how the value is read; a
// double field would compile and be read as a slider.
constexpr ParamEntry checkbox(std::int32_t index, std::int32_t id, std::string_view name, std::int32_t flags,
                             std::int32_t uiFlags, SettingTarget target)
{
    return {index, id, ParamType::Checkbox, name, 0, 0, 0, 0, 0, 0, flags, uiFlags, {}, target};
}

// `defaultChoice` counts from 1, as the host does. Taking just an int32 field makes sure that the
// value goes through the reader that subtracts 1.
constexpr ParamEntry popup(std::int32_t index, std::int32_t id, std::string_view name, std::string_view choices,
                          double defaultChoice, std::int32_t flags, std::int32_t uiFlags,
                          std::int32_t RenderSettings::*target)
{
    return {index, id, ParamType::Popup, name, 0, 0, 0, 0, defaultChoice, 0, flags, uiFlags, choices, target};
}

// Always supervised, so the host reports changes of the layer. It has no settings field, so
// readRenderSettings skips it.
constexpr ParamEntry layer(std::int32_t index, std::int32_t id, std::string_view name)
{
    return {index, id, ParamType::Layer, name, 0, 0, 0, 0, 0, 0, kParamSupervise, 0, {}, {}};
}

// These two ids are four-character codes, far outside the small numbers that the other rows use,
// so they cannot collide with them.
constexpr std::int32_t kIdUnMult = static_cast<std::int32_t>(platform::fourCC("unmt"));
constexpr std::int32_t kIdGpu = static_cast<std::int32_t>(platform::fourCC("ugpu"));

constexpr std::int32_t kCollapsed = kParamStartCollapsed;
constexpr std::int32_t kSupervised = kParamSupervise;
constexpr std::int32_t kCollapsedSupervised = kParamStartCollapsed | kParamSupervise;

using S = RenderSettings;

// Index and id are separate: the index is the row's place, while the host matches the values of
// saved projects by id. A row may therefore move along with its index constant, but its id must
// stay, which is why the ids are out of order. Too many rows do not compile; a missing one leaves
// a zeroed entry at the end, which the index check catches. kUIDisabled affects the control alone:
// such rows are still read into the settings.
constexpr std::array<ParamEntry, kParamCount - 1> kEntries{{
    group(kParamLocationGroup, 15, kNameLocation, 0),
    {kParamLightLocation, 3, ParamType::Point, kNameLightLocation, 0, 0, 0, 0, 30, 0, kCollapsed, 0, {}, {}},
    floatSlider(kParamLightZ, 14, kNameLightZ, -10000, 10000, -1000, 1000, 0, 0, kCollapsed, kUINoEffectControls,
                &S::z),
    checkbox(kParamUseLights, 28, kNameUseLights, kSupervised, 0, &S::useLights),
    {kParamLightNaming, 29, ParamType::ArbitraryData, kNameLightNaming, 0, 0, 0, 0, 0, 0, 0, kUICustomControl, {},
     {}},
    layer(kParamLocationLayer, 6, kNameLocationLayer),
    groupEnd(kParamLocationGroupEnd, 31, 0),
    group(kParamObscurationGroup, 63, kNameObscuration, 0),
    popup(kParamObscurationType, 8, kNameObscurationType, kChoicesObscuration, 2, 0, 0, &S::obscurationType),
    layer(kParamObscurationLayer, 7, kNameObscurationLayer),
    floatSlider(kParamSourceSize, 9, kNameSourceSize, 0, 100, 2, 0, kCollapsed, 0, &S::sourceSize),
    floatSlider(kParamThreshold, 27, kNameThreshold, 0, 100, 0, 0, kCollapsed, 0, &S::threshold),
    checkbox(kParamObscuration3D, 58, kNameObscuration3D, 0, 0, &S::obscuration3D),
    groupEnd(kParamObscurationGroupEnd, 64, 0),
    group(kParamLensGroup, 32, kNameLens, 0),
    fixedSlider(kParamBrightness, 1, kNameBrightness, 0, 300, 100, 1, kCollapsed, &S::brightness),
    checkbox(kParamUseLightIntensity, 33, kNameUseLightIntensity, kSupervised, kUIDisabled, &S::useLightIntensity),
    fixedSlider(kParamScale, 2, kNameScale, 0, 5, 1, 2, kCollapsed, &S::scale),
    {kParamColor, 4, ParamType::Color, kNameColor, 0, 0, 0, 0, 0, 0, kCollapsed, 0, {},
     RgbTarget{&S::red, &S::green, &S::blue}},
    checkbox(kParamColorFromLights, 34, kNameColorFromLights, kCollapsedSupervised, kUIDisabled,
             &S::colorFromLights),
    {kParamAngle, 5, ParamType::Angle, kNameAngle, 0, 0, 0, 0, 0, 0, kCollapsed, 0, {}, &S::angle},
    checkbox(kParamUseDepthScale, 35, kNameUseDepthScale, kCollapsedSupervised, kUIDisabled, &S::useDepthScale),
    floatSlider(kParamDepthScale, 36, kNameDepthScale, 0, 1000, 500, 0, kCollapsed, kUIDisabled, &S::depthScale),
    groupEnd(kParamLensGroupEnd, 37, 0),
    group(kParamBehaviorGroup, 38, kNameBehavior, kCollapsed),
    popup(kParamLoopingBehavior, 39, kNameLoopingBehavior, kChoicesLooping, 1, kCollapsedSupervised, 0, &S::looping),
    floatSlider(kParamStrobeFade, 40, kNameStrobeFade, 0, 100, 100, 0, kCollapsed, kUIDisabled, &S::strobeFade),
    floatSlider(kParamFlickersPerSecond, 41, kNameFlickersPerSecond, 0.1, 30, 0.1, 10, 10, 2, kCollapsed,
                kUIDisabled, &S::flickersPerSecond),
    floatSlider(kParamFlickerRest, 42, kNameFlickerRest, 0, 100, 0, 0, kCollapsed, kUIDisabled, &S::flickerRest),
    floatSlider(kParamBrightnessMax, 43, kNameBrightnessMax, 0, 300, 0, 200, 100, 0, kCollapsed, kUIDisabled,
                &S::brightnessMax),
    floatSlider(kParamBrightnessMin, 44, kNameBrightnessMin, 0, 300, 0, 200, 0, 0, kCollapsed, kUIDisabled,
                &S::brightnessMin),
    floatSlider(kParamCycleDuration, 45, kNameCycleDuration, 0.01, 60, 1, 2, kCollapsed, kUIDisabled,
                &S::cycleDuration),
    floatSlider(kParamCycleRandomness, 46, kNameCycleRandomness, 0, 100, 0, 2, kSupervised, kUIDisabled,
                &S::cycleRandomness),
    floatSlider(kParamOffset, 47, kNameOffset, 0, 10, 0, 2, kCollapsed, kUIDisabled, &S::offset),
    floatSlider(kParamDelayPerLight, 48, kNameDelayPerLight, 0, 10, 0, 2, kCollapsed, kUIDisabled,
                &S::delayPerLight),
    popup(kParamDelayOrder, 49, kNameDelayOrder, kChoicesDelayOrder, 1, kCollapsed, kUIDisabled, &S::delayOrder),
    groupEnd(kParamBehaviorGroupEnd, 50, kCollapsed, kUIDisabled),
    group(kParamEdgeGroup, 51, kNameEdgeReaction, kCollapsed),
    floatSlider(kParamEdgeReact, 54, kNameEdgeReact, -3, 3, 0, 2, kCollapsed, 0, &S::edgeReact),
    floatSlider(kParamEdgeWidth, 52, kNameEdgeWidth, 0, 100, 20, 0, kCollapsed, 0, &S::edgeWidth),
    floatSlider(kParamEdgeFeather, 53, kNameEdgeFeather, 0, 100, 50, 0, kCollapsed, 0, &S::edgeFeather),
    checkbox(kParamEdgeVisualization, 55, kNameEdgeVisualization, kSupervised, 0, &S::edgeVisualization),
    groupEnd(kParamEdgeGroupEnd, 56, kCollapsed),
    group(kParamRenderingGroup, 57, kNameRendering, kCollapsed),
    checkbox(kParamUnMult, kIdUnMult, kNameUnMult, 0, 0, &S::unmult),
    checkbox(kParamGpu, kIdGpu, kNameGpu, 0, kUINoEffectControls, {}),
    floatSlider(kParamDummy, 12, kNameDummy, 0, 5, 0, 2, kParamCannotTimeVary, kUINoEffectControls, {}),
    groupEnd(kParamRenderingGroupEnd, 60, kCollapsed),
}};

// Row 0 must carry index 1, row 1 index 2 and so on, because index 0 is the input layer. The host
// gets no index from a declaration, so a row out of place would make two parameters answer for
// each other; here it stops the build.
constexpr bool entriesAreInIndexOrder()
{
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        if (kEntries[i].index != static_cast<std::int32_t>(i + 1)) {
            return false;
        }
    }
    return true;
}
static_assert(entriesAreInIndexOrder());

/// A 16.16 value of a declared number; truncates, so 0.1 becomes 6553.
hostapi::Fixed declaredFixed(double value) noexcept
{
    // The value must lie within ±32768 to fit. The widest range in the table, 10000 for the
    // light's Z, becomes 655360000 and does.
    return static_cast<hostapi::Fixed>(value * 65536.0);
}

void declareFixedSlider(const ParamEntry& entry, hostapi::ParamDef& def)
{
    // Needed for float slider entries sent here for a host that takes fixed sliders: declarationOf
    // has already set their type to FloatSlider, and the host would read the wrong member of the
    // union.
    def.type = ParamType::FixedSlider;
    hostapi::FixedSliderParam& slider = def.u.fixedSlider;
    slider.validMin = declaredFixed(entry.validMin);
    slider.validMax = declaredFixed(entry.validMax);
    slider.sliderMin = declaredFixed(entry.sliderMin);
    slider.sliderMax = declaredFixed(entry.sliderMax);
    slider.defaultValue = declaredFixed(entry.defaultValue);
    // A new instance of the effect starts at the default.
    slider.value = slider.defaultValue;
    slider.precision = entry.precision;
}

// Leaves the type alone, since declarationOf has set it to FloatSlider already.
void declareFloatSlider(const ParamEntry& entry, hostapi::ParamDef& def)
{
    hostapi::FloatSliderParam& slider = def.u.floatSlider;
    slider.validMin = static_cast<float>(entry.validMin);
    slider.validMax = static_cast<float>(entry.validMax);
    slider.sliderMin = static_cast<float>(entry.sliderMin);
    slider.sliderMax = static_cast<float>(entry.sliderMax);
    slider.defaultValue = static_cast<float>(entry.defaultValue);
    // Goes through the rounded float on purpose of equality: a default of 0.1 would be
    // 0.10000000149 in both fields, where the double 0.1 would differ from its own default.
    slider.value = static_cast<double>(slider.defaultValue);
    slider.precision = entry.precision;
    slider.curveTolerance = kCurveTolerance;
}

/// The definition of `entry` for the host `in`. The arbitrary-data
/// parameter's default handle is made by the caller.
hostapi::ParamDef declarationOf(const ParamEntry& entry, const hostapi::InData& in)
{
    // Zeroed first, so that fields not set below, and the end of the name, hold zeros.
    hostapi::ParamDef def{};
    def.type = entry.type;
    def.id = entry.id;
    def.flags = entry.flags;
    def.uiFlags = entry.uiFlags;
    // One byte is held back for the closing zero; a longer name is cut.
    const std::size_t nameLength = std::min(entry.name.size(), sizeof(def.name) - 1);
    // Group ends have no name and their view's data pointer is null, which memcpy must not be
    // given even for a length of 0.
    if (nameLength != 0) {
        std::memcpy(def.name, entry.name.data(), nameLength);
    }

    // Without a default branch, a compiler can warn when a new parameter type is not handled here.
    switch (entry.type) {
    case ParamType::FloatSlider:
        // The choice is made at run time from the host's id, so the table needs one row for both
        // kinds. Fixed numbers are coarser: a minimum of 0.01 becomes 655 ÷ 65536, about 0.009995.
        if (in.appId == hostapi::kAppFixedSliders) {
            declareFixedSlider(entry, def);
        } else {
            declareFloatSlider(entry, def);
        }
        break;
    case ParamType::FixedSlider:
        declareFixedSlider(entry, def);
        break;
    case ParamType::Point:
        // One default serves both axes, as a percentage of the layer's size: 30 becomes 1966080 in
        // 16.16.
        def.u.point.defaultX = declaredFixed(entry.defaultValue);
        def.u.point.defaultY = declaredFixed(entry.defaultValue);
        def.u.point.x = def.u.point.defaultX;
        def.u.point.y = def.u.point.defaultY;
        // Lets the point lie outside the layer, so a light may stand beyond the frame.
        def.u.point.restrictBounds = 0;
        break;
    case ParamType::Checkbox:
        def.u.checkbox.label = "";
        break;
    case ParamType::Popup:
        // The host expects a zero-terminated string. The view's data pointer is one because the
        // choices are whole string literals; a part of a longer string would run on past its end.
        def.u.popup.choices = entry.choices.data();
        // There is one choice more than there are bars: the delay order's three bars give 4.
        def.u.popup.choiceCount = static_cast<std::int16_t>(std::count(entry.choices.begin(), entry.choices.end(), '|') + 1);
        def.u.popup.defaultValue = static_cast<std::int16_t>(entry.defaultValue);
        def.u.popup.value = def.u.popup.defaultValue;
        break;
    case ParamType::Color:
        // Colours start at white whatever the entry's defaultValue says; that field is not read
        // here.
        def.u.color.defaultValue = hostapi::Pixel8{255, 255, 255, 255};
        def.u.color.value = def.u.color.defaultValue;
        break;
    case ParamType::ArbitraryData:
        // The field has 16 bits. The id in the table, 29, fits, but a four-character code would be
        // cut.
        def.u.arbitrary.id = static_cast<std::int16_t>(entry.id);
        def.u.arbitrary.refcon = reinterpret_cast<void*>(kLightNameRefcon);
        // The size of the custom control that the entry's kUICustomControl flag announces.
        def.uiWidth = 40;
        def.uiHeight = 18;
        break;
    // These need nothing beyond the common fields set above, so a defaultValue given to an angle
    // entry would have no effect.
    case ParamType::Layer:
    case ParamType::Angle:
    case ParamType::GroupStart:
    case ParamType::GroupEnd:
        break;
    }
    return def;
}

hostapi::Error addParam(const hostapi::InData& in, const hostapi::ParamDef& def) noexcept
{
    // A host without the callback gets an error instead of a call through a null pointer.
    if (in.inter.addParam == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    // The -1 appends the parameter at the end of the list, so the order of the calls is what gives
    // a parameter its index.
    return in.inter.addParam(in.effectRef, -1, &def);
}

/// Declares the arbitrary-data parameter with a fresh default block; the
/// host owns the block once the declaration succeeds.
hostapi::Error addLightNameParam(const hostapi::InData& in, hostapi::ParamDef& def) noexcept
{
    hostapi::Handle block = nullptr;
    if (const hostapi::Error error = newLightNameData(in, &block); error != hostapi::kErrNone) {
        return error;
    }
    // Takes hold of the block before the host is asked, so a refused declaration gives it back
    // when the function returns.
    OwnedHandle owned(in, block);
    // Default and value name the same block, so there is one handle to hand over and not two.
    def.u.arbitrary.defaultValue = block;
    def.u.arbitrary.value = block;
    const hostapi::Error error = addParam(in, def);
    if (error == hostapi::kErrNone) {
        // Released on success alone: letting go earlier would leak the block after a refusal, and
        // keeping it would free a block that the host now owns.
        owned.release();
    }
    return error;
}

/// Reads one parameter into its settings field.
struct SettingReader {
    // The three members are references, so a reader lives no longer than the std::visit call it is
    // made for. The type of the entry's target selects the overload below.
    const ParamEntry& entry;
    const ParamArrayView& view;
    RenderSettings& settings;

    // Rows without a settings field end up here, and nothing is read.
    void operator()(std::monostate) const noexcept {}
    void operator()(double RenderSettings::*field) const noexcept
    {
        // Three kinds of parameter share double fields, so here the entry's type has to decide.
        // The default branch serves the float sliders, including those declared as fixed sliders
        // for one host.
        switch (entry.type) {
        case ParamType::FixedSlider:
            settings.*field = view.floatValue(entry.index, true);
            break;
        case ParamType::Angle:
            settings.*field = view.angleValue(entry.index);
            break;
        default:
            settings.*field = view.floatValue(entry.index);
            break;
        }
    }
    void operator()(std::uint8_t RenderSettings::*field) const noexcept
    {
        // Stores exactly 0 or 1, which the code that tests these fields against 0 relies on.
        settings.*field = view.boolValue(entry.index) ? 1 : 0;
    }
    void operator()(std::int32_t RenderSettings::*field) const noexcept
    {
        // Popups are 1-based at the host, 0-based in the settings. A damaged
        // value at the lowest int stays there instead of overflowing.
        const std::int32_t choice = view.intValue(entry.index);
        // "Flicker", the host's 3, becomes 2. Code that needs the host's count again has to add 1,
        // as setUpLightContext does for the obscuration mode.
        settings.*field = choice > std::numeric_limits<std::int32_t>::min() ? choice - 1 : choice;
    }
    void operator()(const RgbTarget& target) const noexcept
    {
        // Bytes become fractions from 0 to 1: 255 gives 1.0 and 128 about 0.502. The colour's
        // alpha is dropped.
        const hostapi::Pixel8 colour = view.colorValue(entry.index);
        settings.*target.red = colour.red / 255.0;
        settings.*target.green = colour.green / 255.0;
        settings.*target.blue = colour.blue / 255.0;
    }
};

} // namespace

hostapi::Error paramsSetup(PluginHost_API& host)
{
    PluginHost_AE_Impl& records = host.aeRecords();
    const hostapi::InData& in = records.inData();
    // The table's order is the order of declaration, and so fixes the indices by which
    // readRenderSettings finds the values.
    for (const ParamEntry& entry : kEntries) {
        hostapi::ParamDef def = declarationOf(entry, in);
        // Every declaration must succeed: rendering reads parameters by
        // fixed index, which a missing one would shift.
        const hostapi::Error error =
            entry.type == ParamType::ArbitraryData ? addLightNameParam(in, def) : addParam(in, def);
        if (error != hostapi::kErrNone) {
            return error;
        }
    }
    // One more than the rows declared, because the count includes the input layer. It is set after
    // the last row has succeeded, so an early return leaves it untouched.
    records.outData().paramCount = kParamCount;
    return hostapi::kErrNone;
}

void readRenderSettings(PluginHost_API& host, RenderSettings& settings) noexcept
{
    PluginHost_AE_Impl& records = host.aeRecords();
    const ParamArrayView view(records.inData(), records.params());
    // Starts from the defaults, so nothing from an earlier read survives in fields that no row
    // fills.
    settings = RenderSettings{};
    for (const ParamEntry& entry : kEntries) {
        // Values are read whatever the state of their controls; whether a setting counts, as the
        // depth scale does under "Use Depth Scale", is left to the code that uses it.
        std::visit(SettingReader{entry, view, settings}, entry.target);
    }
}
