#pragma once

#include "toolkit/base/Rect.h"
#include "toolkit/params/Param.h"

#include <memory>
#include <string>

namespace VY {

/// A point parameter: the current and the default point, and a range that
/// editors offer (the owner sets it; the value is never clamped to it).
class PointParam : public Param {
public:
    /// The current and the default point both start as `value`; the range
    /// starts as (0, 0) to (0, 0).
    PointParam(std::string name, std::string id, Point value = {});

    /// Copies the default into the value, then notifies.
    void resetToDefault() override;
    std::unique_ptr<Param> clone() const override;
    void accept(ParamVisitor& visitor, void* out) override;
    /// "x,y" as signed decimal integers ("-12,40").
    void toString(std::string& out) const override;
    /// Both coordinates equal the default's.
    bool isDefault() const override;

    /// Stores the point as given and notifies, even when nothing changed.
    virtual void setPoint(Point point);
    /// The stored value itself; who writes through it calls
    /// notifyParamChanged afterwards.
    virtual Point& getPoint();

    Point getDefault() const { return default_; }
    /// Changes the default without notifying.
    void setDefault(Point point) { default_ = point; }
    Point minimum() const { return minimum_; }
    Point maximum() const { return maximum_; }
    /// Changes the range offered to editors; the value is left as it is.
    void setLimits(Point minimum, Point maximum);

protected:
    PointParam(const PointParam& other) = default;

private:
    Point value_;
    Point default_;
    Point minimum_;
    Point maximum_;
};

} // namespace VY
