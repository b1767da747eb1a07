/*
 * Converts a colour between the four floats it stores and the byte and packed forms that callers
 * exchange. The packed calls go through pack and unpack to the virtual byte calls, which scale
 * each channel with channelByte or byteChannel. Changes to the current colour end in
 * notifyParamChanged, which clones the object, so the channels must be stored first. Changes to
 * the default colour stay silent.
 */
#include "toolkit/params/ColorParam.h"

#include "toolkit/params/ParamVisitor.h"

#include <array>
#include <cmath>
#include <locale>
#include <sstream>

namespace VY {

namespace {

using ColorBytes = std::array<std::uint8_t, 4>;

/// channel × 255 in single precision, truncated toward zero; a channel
/// outside 0..1 (or NaN) would not fit a byte, so the result is clamped.
std::uint8_t channelByte(float channel)
{
    const float scaled = channel * 255.0f;
    // NaN fails both range comparisons, so it needs its own test; converting it, or a value beyond
    // the byte's range, would be undefined behaviour. In range, 0.5 scales to 127.5 and gives 127.
    if (std::isnan(scaled) || scaled <= 0.0f) {
        return 0;
    }
    if (scaled >= 255.0f) {
        return 255;
    }
    return static_cast<std::uint8_t>(scaled);
}

float byteChannel(std::uint8_t value)
{
    return static_cast<float>(value) / 255.0f;
}

std::uint32_t pack(const ColorBytes& bytes)
{
    // The fourth byte is left out, so the top eight bits stay zero: {0x33, 0x22, 0x11, 0xFF} packs
    // to 0x00112233.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
        | static_cast<std::uint32_t>(bytes[2]) << 16;
}

ColorBytes unpack(std::uint32_t packed)
{
    return {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
        static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 24)};
}

} // namespace

ColorParam::ColorParam(std::string name, std::string id, float red, float green, float blue, float alpha)
    : Param(std::move(name), std::move(id)), red_(red), green_(green), blue_(blue), alpha_(alpha),
      defaultRed_(red), defaultGreen_(green), defaultBlue_(blue), defaultAlpha_(alpha)
{
}

void ColorParam::resetToDefault()
{
    red_ = defaultRed_;
    green_ = defaultGreen_;
    blue_ = defaultBlue_;
    alpha_ = defaultAlpha_;
    notifyParamChanged();
}

std::unique_ptr<Param> ColorParam::clone() const
{
    // The copy constructor is protected, so std::make_unique could not call it.
    return std::unique_ptr<Param>(new ColorParam(*this));
}

void ColorParam::accept(ParamVisitor& visitor, void* out)
{
    visitor.visit(*this, out);
}

void ColorParam::toString(std::string& out) const
{
    std::ostringstream stream;
    // The classic locale keeps the decimal point a dot whatever the global locale is, so commas
    // only separate channels. Param::equals compares this text, so differences beyond the stream's
    // six significant digits don't count there.
    stream.imbue(std::locale::classic());
    stream << red_ << ',' << green_ << ',' << blue_ << ',' << alpha_;
    out = stream.str();
}

bool ColorParam::isDefault() const
{
    return red_ == defaultRed_ && green_ == defaultGreen_ && blue_ == defaultBlue_ && alpha_ == defaultAlpha_;
}

void ColorParam::getRGB(std::span<std::uint8_t, 4> out) const
{
    out[0] = channelByte(blue_);
    out[1] = channelByte(green_);
    out[2] = channelByte(red_);
    out[3] = 0;
}

void ColorParam::setRGB(std::span<const std::uint8_t, 4> in)
{
    red_ = byteChannel(in[2]);
    green_ = byteChannel(in[1]);
    blue_ = byteChannel(in[0]);
    alpha_ = 255.0f;
    notifyParamChanged();
}

void ColorParam::getDefaultRGB(std::span<std::uint8_t, 4> out) const
{
    out[0] = channelByte(defaultBlue_);
    out[1] = channelByte(defaultGreen_);
    out[2] = channelByte(defaultRed_);
    out[3] = 0;
}

void ColorParam::setDefaultRGB(std::span<const std::uint8_t, 4> in)
{
    defaultRed_ = byteChannel(in[2]);
    defaultGreen_ = byteChannel(in[1]);
    defaultBlue_ = byteChannel(in[0]);
    defaultAlpha_ = 255.0f;
}

std::uint32_t ColorParam::getColor() const
{
    ColorBytes bytes{};
    getRGB(bytes);
    return pack(bytes);
}

void ColorParam::setColor(std::uint32_t packed)
{
    // The temporary array lives until setRGB returns, listeners included, so an override must not
    // keep the span. For 0x00FF8000 the bytes are {0x00, 0x80, 0xFF, 0x00}, giving red 1, green
    // about 0.502 and blue 0.
    setRGB(unpack(packed));
}

std::uint32_t ColorParam::getDefaultColor() const
{
    ColorBytes bytes{};
    getDefaultRGB(bytes);
    return pack(bytes);
}

void ColorParam::setDefaultColor(std::uint32_t packed)
{
    setDefaultRGB(unpack(packed));
}

} // namespace VY
