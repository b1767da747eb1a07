#include "toolkit/controls/cells/LabelParamCell.h"

#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/controls/groups/ParamRow.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/params/Param.h"

namespace VY {

LabelParamCell::LabelParamCell() : renderer_(11.0f)
{
    renderer_.useDefaultFont();
}

std::uint32_t LabelParamCell::textColourFor(const ParamRow* row, std::uint8_t state) const
{
    if (row != nullptr && row->isDimmed()) {
        return dimmedColour;
    }
    if ((row != nullptr && row->isExtendedEditorOpen()) || (state & kStateTextEntry) != 0) {
        return highlightColour;
    }
    return textColour;
}

void LabelParamCell::draw(ParamGroup*, Param* param, ParamRow* row, std::uint8_t state, const Rect& r,
                          ImageBuffer& buffer, const Rect* clip)
{
    Rect band = r;
    buffer.fillRect(band, backgroundColour, backgroundAlpha, clip);
    if (param == nullptr) {
        return;
    }
    const Rect area{r.left + insetLeft, r.top + insetTop, r.right - insetRight, r.bottom - insetBottom};
    const std::uint32_t colour = textColourFor(row, state);
    // A long name stops at the label's edge instead of running under the
    // value cell; the right inset only places the text, so a name a little
    // wider than the text area ("Brightness" in the preview's narrow labels)
    // is still shown whole.
    const Rect textClip = clip != nullptr ? intersectRect(r, *clip) : r;
    if (!textClip.isEmpty()) {
        renderer_.drawAligned(buffer, param->name().c_str(), area, 0, 1, &colour, &textClip);
    }
}

bool LabelParamCell::mouseDown(ParamGroup* group, Param* param, WindowContext*, const Point&, int clickCount)
{
    if (group != nullptr) {
        group->toggleHotRowEditor(param, this, clickCount);
    }
    return true;
}

bool LabelParamCell::getTooltip(ParamGroup*, Param* param, const Point&, std::string& out)
{
    if (param == nullptr || param->helpText().empty()) {
        return false;
    }
    out = param->helpText();
    return true;
}

} // namespace VY
