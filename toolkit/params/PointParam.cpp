/*
 * Stores a point with its default and range, and calls notifyParamChanged after the value has been
 * stored, so whatever that call triggers already reads the new point.
 */
#include "toolkit/params/PointParam.h"

#include "toolkit/params/ParamVisitor.h"

namespace VY {

PointParam::PointParam(std::string name, std::string id, Point value)
    : Param(std::move(name), std::move(id)), value_(value), default_(value)
{
}

void PointParam::resetToDefault()
{
    value_ = default_;
    notifyParamChanged();
}

std::unique_ptr<Param> PointParam::clone() const
{
    // The copy constructor is protected, which std::make_unique could not reach, hence the plain
    // new. The copy carries value, default and range.
    return std::unique_ptr<Param>(new PointParam(*this));
}

void PointParam::accept(ParamVisitor& visitor, void* out)
{
    visitor.visit(*this, out);
}

void PointParam::toString(std::string& out) const
{
    out = std::to_string(value_.x) + ',' + std::to_string(value_.y);
}

bool PointParam::isDefault() const
{
    return value_ == default_;
}

void PointParam::setPoint(Point point)
{
    value_ = point;
    notifyParamChanged();
}

Point& PointParam::getPoint()
{
    return value_;
}

void PointParam::setLimits(Point minimum, Point maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
}

} // namespace VY
