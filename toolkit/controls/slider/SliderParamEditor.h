#pragma once

#include "toolkit/controls/groups/ParamExtendedEditor.h"
#include "toolkit/text/TextRenderer.h"

namespace VY {

class Slider;

/// The extended editor of a numeric cell: a slider over the parameter's
/// normalised value on a dark rounded panel, with the range's minimum and
/// maximum written under it.
class SliderParamEditor : public ParamExtendedEditor {
public:
    static constexpr const char* kClassId = "com.vy.ext.slider";

    /// A 12-point renderer and a slider at (14, 10) to (width - 14, 22) as
    /// the only child.
    explicit SliderParamEditor(const Rect& frame);

    const char* getClassId() const override;
    /// The slider edits `param`; the labels shrink to 10 points.
    void setParam(Param* param) override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    Slider* slider() const noexcept { return slider_; }

private:
    TextRenderer renderer_;
    Slider* slider_ = nullptr; ///< child pane
};

} // namespace VY
