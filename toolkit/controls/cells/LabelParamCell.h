#pragma once

#include "toolkit/controls/groups/ParamCell.h"
#include "toolkit/text/TextRenderer.h"

#include <cstdint>

namespace VY {

/// The label of a parameter row: the parameter's name on a translucent dark
/// band, highlighted while the row's extended editor is open or the row is
/// in text entry, dimmed when the row says so. A click opens or closes the
/// row's extended editor; its tooltip is the parameter's help text.
class LabelParamCell : public ParamCell {
public:
    /// 11-point default font, the colours and insets below.
    LabelParamCell();

    void draw(ParamGroup* group, Param* param, ParamRow* row, std::uint8_t state, const Rect& r,
              ImageBuffer& buffer, const Rect* clip) override;
    /// Toggles the hot row's extended editor.
    bool mouseDown(ParamGroup* group, Param* param, WindowContext* context, const Point& point,
                   int clickCount) override;
    /// The parameter's help text; false when it is empty.
    bool getTooltip(ParamGroup* group, Param* param, const Point& point, std::string& out) override;

    /// The colour the name is drawn in for that row and state.
    std::uint32_t textColourFor(const ParamRow* row, std::uint8_t state) const;

    std::uint32_t textColour = 0xFFC8C8C8u;
    std::uint32_t dimmedColour = 0xFF4B4B4Bu;
    std::uint32_t highlightColour = 0xFFFEBB24u;
    std::uint32_t backgroundColour = 0xFF191A1Bu;
    int backgroundAlpha = 150;
    int insetLeft = 6;
    int insetTop = 2;
    int insetRight = 6;
    int insetBottom = 2;

private:
    TextRenderer renderer_;
};

} // namespace VY
