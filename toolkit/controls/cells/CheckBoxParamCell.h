#pragma once

#include "toolkit/controls/groups/ParamCell.h"
#include "toolkit/params/ParamVisitor.h"

namespace VY {

/// A check box for a numeric parameter used as a flag: checked while the
/// value is not 0; a click writes 0 or 1. It shows a drawn check mark, or a
/// white square with the solid mark.
class CheckBoxParamCell : public ParamCell, public ParamVisitor {
public:
    static constexpr std::uint32_t kMarkEdge = 0xFF655516u;   ///< strokes 0 and 4
    static constexpr std::uint32_t kMarkMiddle = 0xFFCBA62Cu; ///< strokes 1 to 3

    explicit CheckBoxParamCell(bool solidMark = false) : solidMark_(solidMark) {}

    void draw(ParamGroup* group, Param* param, ParamRow* row, std::uint8_t state, const Rect& r,
              ImageBuffer& buffer, const Rect* clip) override;
    /// Toggles the value (0 when checked, else 1) inside one edit.
    bool mouseDown(ParamGroup* group, Param* param, WindowContext* context, const Point& point,
                   int clickCount) override;

    virtual void setSolidMark(bool solid) { solidMark_ = solid; }
    virtual bool hasSolidMark() const { return solidMark_; }

    using ParamVisitor::visit;
    /// out = bool: value != 0.
    void visit(NumericParamImpl<bool>& param, void* out) override;
    void visit(NumericParamImpl<double>& param, void* out) override;
    void visit(NumericParamImpl<float>& param, void* out) override;
    void visit(NumericParamImpl<std::int32_t>& param, void* out) override;
    void visit(NumericParamImpl<std::int16_t>& param, void* out) override;

    /// Whether the cell shows `param` checked.
    bool isChecked(Param* param);

    /// The check-mark image every check-box cell shares: side + 2 wide and
    /// side high, rebuilt only when the side changes; five polylines k = 0..4
    /// from (4, side - 3 - q - k) to (q + 5, side - 2 - k) to
    /// (side + 1, q + 2 - k), q = trunc((side - 4) / 3).
    static const ImageBuffer& checkMark(int side);

private:
    bool solidMark_;
};

} // namespace VY
