/*
 * Edits one colour of an element record in place, through a pointer it does not own, beside an
 * optional default that it does own. Colours cross the byte-span interface in blue, green, red
 * order, so the accessors swap the outer two. Writes to the bound colour end in
 * notifyParamChanged(), while changes to the default stay silent.
 */
#include "editor/app/properties/ORVColorParam.h"

ORVColorParam::ORVColorParam(std::string name, std::string id, QFElementColor* colour)
    : VY::ColorParam(std::move(name), std::move(id)), colour_(colour)
{
}

void ORVColorParam::resetToDefault()
{
    if (colour_ == nullptr || default_ == nullptr) {
        return;
    }
    *colour_ = *default_;
    notifyParamChanged();
}

bool ORVColorParam::isDefault() const
{
    if (colour_ == nullptr || default_ == nullptr) {
        return true;
    }
    return colour_->r == default_->r && colour_->g == default_->g && colour_->b == default_->b;
}

void ORVColorParam::getRGB(std::span<std::uint8_t, 4> out) const
{
    if (colour_ == nullptr) {
        return;
    }
    // Red 10, green 20, blue 30 leaves as {30, 20, 10, 0}; setRGB() expects that same order, so
    // the two must change together.
    out[0] = colour_->b;
    out[1] = colour_->g;
    out[2] = colour_->r;
    out[3] = 0;
}

void ORVColorParam::setRGB(std::span<const std::uint8_t, 4> in)
{
    if (colour_ == nullptr) {
        return;
    }
    colour_->r = in[2];
    colour_->g = in[1];
    colour_->b = in[0];
    notifyParamChanged();
}

void ORVColorParam::getDefaultRGB(std::span<std::uint8_t, 4> out) const
{
    if (default_ == nullptr) {
        return;
    }
    out[0] = default_->b;
    out[1] = default_->g;
    out[2] = default_->r;
    out[3] = 0;
}

void ORVColorParam::setDefaultRGB(std::span<const std::uint8_t, 4> in)
{
    if (default_ == nullptr) {
        default_ = std::make_unique<QFElementColor>();
    }
    default_->r = in[2];
    default_->g = in[1];
    default_->b = in[0];
}

void ORVColorParam::setDefaultFrom(const QFElementColor* colour)
{
    default_.reset();
    if (colour != nullptr) {
        default_ = std::make_unique<QFElementColor>(*colour);
    }
}
