#pragma once

#include "toolkit/panes/Control.h"

namespace VY {

class Param;

/// A precision slider for one normalised parameter value (0 to 1): a
/// triangular thumb on a rounded track. While dragging, the pointer is
/// hidden and the thumb moves by a thousandth of the slider's length per
/// pixel of mouse motion (twice that with Shift); Ctrl-drag follows the
/// pointer; Ctrl-click resets the parameter to its default. On release the
/// pointer reappears on the thumb, at the offset it had at the press.
///
/// Horizontal when wider than tall; a vertical slider has 0 at the bottom.
/// The track geometry is fixed at construction.
class Slider : public Control {
public:
    static constexpr const char* kClassId = "com.vy.control.slider";

    /// The track and thumb geometry for that frame; no parameter.
    explicit Slider(const Rect& frame);

    const char* getClassId() const override;
    /// Forwards to the parameter's setNormalized, when there is one.
    virtual void setNormalized(double value);
    /// Forwards to the parameter's resetToDefault, when there is one.
    virtual void resetToDefault();

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// Tracking off, then a redraw at the next tick.
    void endTracking() override;
    void mouseDown(WindowContext* ctx, Point local) override;
    void mouseDragged(WindowContext* ctx, Point local) override;
    void mouseUp(WindowContext* ctx, Point local) override;
    /// Takes the parameter's value when it differs in the first three
    /// decimals.
    bool syncFromParameters() override;

    /// The thumb centre for a value (held in 0..1), local coordinates.
    Point thumbCentre(double value) const;
    /// The thumb's rectangle for a value, local coordinates.
    Rect thumbRect(double value) const;

    /// The edited parameter (not owned; null: the slider edits nothing).
    Param* parameter() const noexcept { return parameter_; }
    void setParameter(Param* parameter) noexcept { parameter_ = parameter; }
    double value() const noexcept { return value_; }
    bool isHorizontal() const noexcept { return horizontal_; }
    Point trackStart() const noexcept { return trackStart_; }
    Point trackEnd() const noexcept { return trackEnd_; }
    int thumbSize() const noexcept { return thumbSize_; }
    double dragScale() const noexcept { return dragScale_; }

private:
    /// The value at a point along the axis, held in 0..1.
    double valueAt(double along) const;
    double along(Point p) const { return horizontal_ ? p.x : p.y; }
    double along(double x, double y) const { return horizontal_ ? x : y; }

    Param* parameter_ = nullptr;
    double value_ = 0.0;
    bool horizontal_;
    Point trackStart_;
    Point trackEnd_;
    int thumbSize_ = 10;
    double dragScale_ = 0.0;
    Point grabOffset_;
    Point cursorOffset_;
    double thumbX_ = 0.0;
    double thumbY_ = 0.0;
};

} // namespace VY
