#pragma once

#include "toolkit/params/Param.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace VY {

/// A colour parameter: the current and the default colour as four floats,
/// channels 0..1. The byte forms exchange colours as 4 bytes in the order
/// blue, green, red, fourth byte; the packed forms as 0x00RRGGBB.
///
/// Note the asymmetry the system keeps: setting the colour from bytes
/// stores alpha 255.0, not 1.0, so a parameter constructed with alpha 1.0
/// is no longer at its default after setRGB unless its default was also
/// set from bytes.
class ColorParam : public Param {
public:
    /// The current and the default colour both start as the given floats.
    ColorParam(std::string name, std::string id, float red = 0.0f, float green = 0.0f, float blue = 0.0f,
        float alpha = 1.0f);

    /// Copies the default into the current colour, then notifies.
    void resetToDefault() override;
    std::unique_ptr<Param> clone() const override;
    void accept(ParamVisitor& visitor, void* out) override;
    /// "red,green,blue,alpha", each float as a stream prints it by default
    /// (1, 0.5, 0 and 255 give "1,0.5,0,255").
    void toString(std::string& out) const override;
    /// All four channels equal their defaults (a NaN never does).
    bool isDefault() const override;

    /// out = {blue, green, red} × 255, each truncated toward zero and
    /// clamped to 0..255 (NaN gives 0), then a zero byte.
    virtual void getRGB(std::span<std::uint8_t, 4> out) const;
    /// red = in[2] / 255, green = in[1] / 255, blue = in[0] / 255,
    /// alpha = 255.0; the fourth byte is ignored. Then notifies.
    virtual void setRGB(std::span<const std::uint8_t, 4> in);
    /// As getRGB, from the default colour.
    virtual void getDefaultRGB(std::span<std::uint8_t, 4> out) const;
    /// As setRGB, on the default colour; does not notify.
    virtual void setDefaultRGB(std::span<const std::uint8_t, 4> in);

    /// Packed views of the byte forms (0x00RRGGBB), going through the
    /// virtual byte operations so that subclasses need override only those.
    std::uint32_t getColor() const;
    void setColor(std::uint32_t packed);
    std::uint32_t getDefaultColor() const;
    void setDefaultColor(std::uint32_t packed);

    float red() const { return red_; }
    float green() const { return green_; }
    float blue() const { return blue_; }
    float alpha() const { return alpha_; }

protected:
    ColorParam(const ColorParam& other) = default;

private:
    float red_;
    float green_;
    float blue_;
    float alpha_;
    float defaultRed_;
    float defaultGreen_;
    float defaultBlue_;
    float defaultAlpha_;
};

} // namespace VY
