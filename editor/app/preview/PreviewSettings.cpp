/*
 * Owns the preview's four parameters and moves their values to and from the preference store. The
 * constructor registers the defaults before it makes the parameters, since those read their
 * defaults back from the store. loadPrefs filters what was stored before applying it. The centre
 * takes its own path: savePrefs writes it as fractions of the render, and storedCentreFractions
 * hands these back for a caller that knows the render size.
 */
#include "editor/app/preview/PreviewSettings.h"

#include "core/PrefManager.h"

#include <array>
#include <cmath>

namespace ORV {

namespace {

constexpr const char* kPrefBrightness = "pref.brightness";
constexpr const char* kPrefScale = "pref.scale.sh1";
constexpr const char* kPrefCentreX = "pref.center.x";
constexpr const char* kPrefCentreY = "pref.center.y";
constexpr std::array<const char*, 3> kPrefColour = {"pref.colour.r", "pref.colour.g", "pref.colour.b"};

constexpr float kDefaultBrightness = 1.0f;
constexpr float kDefaultScale = 100.0f;
constexpr std::int32_t kInitialCentreLimit = 1000;

/// The registered default of `key`, or `fallback` when none is registered.
float registeredDefault(const char* key, float fallback)
{
    const VY::PrefManager& prefs = VY::PrefManager::instance();
    const auto found = prefs.floatDefaults.find(key);
    return found != prefs.floatDefaults.end() ? found->second : fallback;
}

/// A colour channel 0..1 as a byte: truncated, as the colour preferences
/// have always been read (0.5 gives 127).
std::uint8_t channelByte(float channel)
{
    return static_cast<std::uint8_t>(channel * 255.0f);
}

// NaN fails both comparisons and so counts as no channel. loadPrefs relies on this test before
// channelByte, whose cast is undefined for values a byte can't hold.
bool isChannel(float value)
{
    return value >= 0.0f && value <= 1.0f;
}

/// The channel at `shift` of a packed colour, 0..1.
float unpacked(std::uint32_t rgb, int shift)
{
    return static_cast<float>((rgb >> shift) & 0xFFu) / 255.0f;
}

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, with the top byte left 0. The
// channels (1, 0.5, 0) pack to 0xFF7F00.
std::uint32_t packed(const std::array<float, 3>& rgb)
{
    return static_cast<std::uint32_t>(channelByte(rgb[0])) << 16 | static_cast<std::uint32_t>(channelByte(rgb[1])) << 8 |
           channelByte(rgb[2]);
}

} // namespace

PreviewSettings::PreviewSettings()
{
    // These entries must exist before the parameters are made, because registeredDefault looks
    // them up below.
    VY::PrefManager& prefs = VY::PrefManager::instance();
    prefs.floatDefaults[kPrefBrightness] = kDefaultBrightness;
    prefs.floatDefaults[kPrefScale] = kDefaultScale;
    prefs.floatDefaults[kPrefCentreX] = kDefaultCentreX;
    prefs.floatDefaults[kPrefCentreY] = kDefaultCentreY;
    for (const char* key : kPrefColour) {
        prefs.floatDefaults[key] = 1.0f;
    }

    brightness_ = new VY::NumericParamImpl<float>("Brightness", kBrightnessKey);
    // The counted reference keeps the parameter alive; the raw pointer beside it only gives typed
    // access. The other three parameters are held the same way.
    brightnessRef_ = SharedRef<VY::Param>(brightness_);
    brightness_->setRange(ParamRange{0.0, 2.0, registeredDefault(kPrefBrightness, kDefaultBrightness), 2});
    brightness_->resetToDefault();
    brightness_->setHelpText("Preview Brightness (Range 0.0 - 2.0)");

    // The scale goes up to 400 %, although its description says 100.
    scale_ = new VY::NumericParamImpl<std::int16_t>("Scale", kScaleKey);
    scaleRef_ = SharedRef<VY::Param>(scale_);
    scale_->setLimits(0, 400);
    scale_->setSteps(1, 10);
    scale_->setDefaultValue(100);
    scale_->resetToDefault();
    scale_->setHelpText("Preview Scale (Range 0 - 100%)");

    const std::array<float, 3> white = {registeredDefault(kPrefColour[0], 1.0f),
                                        registeredDefault(kPrefColour[1], 1.0f),
                                        registeredDefault(kPrefColour[2], 1.0f)};
    // Made at the default exactly as setDefaultColor stores it (channels
    // from bytes, alpha 255), so that it starts at its default without a
    // notification.
    const std::uint32_t defaultColour = packed(white);
    colour_ = new VY::ColorParam("Color", kColourKey, unpacked(defaultColour, 16), unpacked(defaultColour, 8),
                                 unpacked(defaultColour, 0), 255.0f);
    colourRef_ = SharedRef<VY::Param>(colour_);
    colour_->setDefaultColor(defaultColour);
    colour_->setHelpText("Preview Color (Click swatch to change color)");

    centre_ = new VY::PointParam("Center", kCentreKey);
    centreRef_ = SharedRef<VY::Param>(centre_);
    centre_->setLimits({-kInitialCentreLimit, -kInitialCentreLimit}, {kInitialCentreLimit, kInitialCentreLimit});
    centre_->setHelpText("Preview Position (Drag lens flare to change position)");
}

void PreviewSettings::loadPrefs()
{
    const VY::PrefManager& prefs = VY::PrefManager::instance();
    float value = 0.0f;
    if (prefs.getFloat(kPrefBrightness, value) && value != brightness_->value()) {
        // Out of range (NaN included) is dropped by the parameter itself.
        brightness_->setValue(value);
    }
    // The scale is a whole number, so the stored value is compared without its fraction: a stored
    // 150.7 matches a current 150 and causes no change or notification.
    if (prefs.getFloat(kPrefScale, value) && std::trunc(value) != static_cast<float>(scale_->value())) {
        scale_->setValue(value);
    }
    // A channel with no stored value stays at 1. One channel outside 0..1 discards all three, so
    // the colour is never a mix of stored and rejected parts.
    std::array<float, 3> rgb = {1.0f, 1.0f, 1.0f};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        prefs.getFloat(kPrefColour[i], rgb[i]);
    }
    if (isChannel(rgb[0]) && isChannel(rgb[1]) && isChannel(rgb[2])) {
        colour_->setColor(packed(rgb));
    }
}

void PreviewSettings::savePrefs(PixelSize renderSize) const
{
    const VY::PrefManager& prefs = VY::PrefManager::instance();
    prefs.setFloat(kPrefBrightness, brightness_->value());
    prefs.setFloat(kPrefScale, static_cast<float>(scale_->value()));
    float fx = 0.0f;
    float fy = 0.0f;
    // Fractions let the centre return to the same relative place in a render of another size. The
    // point (600, 100) in 800x400 is kept as 0.75 and 0.25. A centre outside the render gives
    // fractions outside 0..1, which are stored unchanged.
    centreFractions(centre_->getPoint(), renderSize, fx, fy);
    prefs.setFloat(kPrefCentreX, fx);
    prefs.setFloat(kPrefCentreY, fy);
    const std::array<float, 3> rgb = colourChannels();
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        prefs.setFloat(kPrefColour[i], rgb[i]);
    }
}

std::array<float, 3> PreviewSettings::colourChannels() const
{
    const std::uint32_t rgb = colour_->getColor();
    return {unpacked(rgb, 16), unpacked(rgb, 8), unpacked(rgb, 0)};
}

void PreviewSettings::storedCentreFractions(float& fx, float& fy) const
{
    const VY::PrefManager& prefs = VY::PrefManager::instance();
    // The defaults go in first, so each axis falls back by itself when its key has no stored
    // value.
    fx = kDefaultCentreX;
    fy = kDefaultCentreY;
    prefs.getFloat(kPrefCentreX, fx);
    prefs.getFloat(kPrefCentreY, fy);
}

} // namespace ORV
