#pragma once

#include "toolkit/controls/groups/ParamCell.h"
#include "toolkit/params/ParamVisitor.h"

#include <cstdint>

namespace VY {

/// The swatch of a colour parameter. A click either opens the system colour
/// dialog or opens and closes the colour picker under the row:
/// - dialog on click clear: a click toggles the picker, Ctrl+click opens
///   the dialog;
/// - dialog on click set: a click opens the dialog, Ctrl+click toggles the
///   picker, and the row's label does not open it;
/// - while the row's picker is open any click on the swatch closes it.
/// Whether a picker is open is asked of the row (each row has its own).
class ColorParamCell : public ParamCell, public ParamVisitor {
public:
    explicit ColorParamCell(bool dialogOnClick = false) : dialogOnClick_(dialogOnClick) {}

    /// False while dialog on click is set and the row's picker is closed,
    /// unless the swatch's own click asks.
    bool canToggleEditor(ParamGroup* group, ParamCell* cell, Param* param) override;
    /// The field gradient with the colour inset by 3.
    void draw(ParamGroup* group, Param* param, ParamRow* row, std::uint8_t state, const Rect& r,
              ImageBuffer& buffer, const Rect* clip) override;
    /// A ColorPicker.
    std::unique_ptr<ParamExtendedEditor> createExtendedEditor(const Rect& frame) override;
    /// 120.
    int extendedEditorHeight() const override;
    bool mouseDown(ParamGroup* group, Param* param, WindowContext* context, const Point& point,
                   int clickCount) override;

    virtual void setDialogOnClick(bool dialog) { dialogOnClick_ = dialog; }
    bool dialogOnClick() const noexcept { return dialogOnClick_; }

    using ParamVisitor::visit;
    /// out = std::uint32_t: the packed colour 0x00RRGGBB.
    void visit(ColorParam& param, void* out) override;

    /// The colour the swatch shows: the parameter's, black for others.
    std::uint32_t colourOf(Param* param);

private:
    /// Whether the hot row (the one pressed) shows its picker for `param`.
    static bool pickerOpen(ParamGroup* group, const Param* param);

    bool dialogOnClick_;
    bool inClick_ = false;
};

} // namespace VY
