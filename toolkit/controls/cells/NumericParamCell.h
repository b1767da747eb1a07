#pragma once

#include "toolkit/controls/cells/TextEntryParamCell.h"

#include <string>

namespace VY {

/// The value cell of a numeric parameter: shows the value (with the unit
/// suffix), edits it by dragging (pointer hidden, nudged by the horizontal
/// movement; Shift takes the large step) and, after a double click, by text
/// entry. Its extended editor is a SliderParamEditor.
///
/// Text forms: bool "ON"/"OFF", integers in decimal, float with `decimals`
/// digits after the point (held to 0..kMaxDecimals).
class NumericParamCell : public TextEntryParamCell {
public:
    /// The most digits after the point a value is shown with.
    static constexpr int kMaxDecimals = 9;

    /// 11-point default font, no suffix, 2 decimals.
    NumericParamCell();

    bool canToggleEditor(ParamGroup* group, ParamCell* cell, Param* param) override;
    void draw(ParamGroup* group, Param* param, ParamRow* row, std::uint8_t state, const Rect& r,
              ImageBuffer& buffer, const Rect* clip) override;
    /// A SliderParamEditor.
    std::unique_ptr<ParamExtendedEditor> createExtendedEditor(const Rect& frame) override;
    /// Starts an edit: a drag (click count 1) or text entry (2) with the
    /// whole value text selected.
    bool mouseDown(ParamGroup* group, Param* param, WindowContext* context, const Point& point,
                   int clickCount) override;
    /// Nudges by the horizontal pointer movement; Shift: the large step.
    bool mouseDragged(ParamGroup* group, Param* param, WindowContext* context, const Point& point) override;
    /// Stores the edit text, unless it is still the text the value was
    /// shown with (which may be rounded); then ends text entry's texts.
    bool commitEdit(Param* param) override;

    using ParamVisitor::visit;
    void visit(NumericParamImpl<bool>& param, void* out) override;
    void visit(NumericParamImpl<double>& param, void* out) override;
    void visit(NumericParamImpl<float>& param, void* out) override;
    void visit(NumericParamImpl<std::int32_t>& param, void* out) override;
    void visit(NumericParamImpl<std::int16_t>& param, void* out) override;

    /// The text the cell shows for a parameter (without the suffix).
    std::string valueText(Param* param);

    const std::string& lastValueText() const noexcept { return lastValueText_; }

protected:
    void stepKey(Param* param, int direction, bool large) override;

private:
    std::string lastValueText_;
};

} // namespace VY
