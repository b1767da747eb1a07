#pragma once

#include "toolkit/controls/cells/TextEntryParamCell.h"

#include <cstdint>

namespace VY {

/// The value cell of a point parameter: an x half and a y half, each edited
/// by dragging (one unit per pixel, ten with Shift, without range limit) or,
/// after a double click, by text entry of that coordinate. A press left of
/// the split between the halves edits x.
class PointParamCell : public TextEntryParamCell {
public:
    /// 11-point default font.
    PointParamCell();

    void draw(ParamGroup* group, Param* param, ParamRow* row, std::uint8_t state, const Rect& r,
              ImageBuffer& buffer, const Rect* clip) override;
    /// Chooses the half from the press point and the row's cell rectangle,
    /// and starts a drag (click count 1) or text entry (2) of it.
    bool mouseDown(ParamGroup* group, Param* param, WindowContext* context, const Point& point,
                   int clickCount) override;
    bool mouseDragged(ParamGroup* group, Param* param, WindowContext* context, const Point& point) override;
    /// Parses the edit text as a 32-bit integer into the edited coordinate
    /// (no number: the coordinate stays) and writes the point back.
    bool commitEdit(Param* param) override;

    using ParamVisitor::visit;
    /// out = the point.
    void visit(PointParam& param, void* out) override;

    /// The x half of the cell `r`: [r.left, mid); the y half is
    /// [mid + 1, r.right), mid = trunc(width / 2 + left).
    static std::int32_t splitMiddle(const Rect& r);

    bool editsX() const noexcept { return editX_; }
    Point shown() const noexcept { return shown_; }

protected:
    /// Up and Down do not change a point; they select the whole text.
    void stepKey(Param* param, int direction, bool large) override;

private:
    bool editX_ = true;
    Point shown_;
};

} // namespace VY
