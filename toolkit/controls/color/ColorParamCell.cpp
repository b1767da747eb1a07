/*
 * Draws a colour parameter as a swatch and turns a press on it into one of two edits. The press
 * either has the group toggle the picker under the hot row, or runs chooseColor and writes the
 * answer into the parameter. Colours are read through the visitor: the parameter's accept calls
 * back into visit, which writes through an untyped pointer. Whether a picker is open is not stored
 * here but asked of the group's hot row.
 */
#include "toolkit/controls/color/ColorParamCell.h"

#include "platform/KeyState.h"
#include "toolkit/controls/color/ColorDialog.h"
#include "toolkit/controls/color/ColorPicker.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/params/ColorParam.h"

namespace VY {
namespace {

constexpr std::uint32_t kFieldTop = 0xFF101010u;
constexpr std::uint32_t kFieldBottom = 0xFF212121u;
constexpr int kPickerHeight = 120;

bool ctrlIsDown()
{
    return (platform::getAsyncKeyState(platform::kVkControl) & platform::kKeyDownBit) != 0;
}

} // namespace

void ColorParamCell::visit(ColorParam& param, void* out)
{
    *static_cast<std::uint32_t*>(out) = param.getColor();
}

std::uint32_t ColorParamCell::colourOf(Param* param)
{
    // Stays 0, which draws as black, when the parameter is null or its accept does not reach the
    // ColorParam overload.
    std::uint32_t colour = 0;
    if (param != nullptr) {
        param->accept(*this, &colour);
    }
    return colour;
}

bool ColorParamCell::pickerOpen(ParamGroup* group, const Param* param)
{
    if (group == nullptr) {
        return false;
    }
    const SharedRef<ParamRow> row = group->rowAt(group->hotRow());
    return row && row->isExtendedEditorOpenFor(param);
}

bool ColorParamCell::canToggleEditor(ParamGroup* group, ParamCell*, Param* param)
{
    return !dialogOnClick_ || inClick_ || pickerOpen(group, param);
}

void ColorParamCell::draw(ParamGroup*, Param* param, ParamRow*, std::uint8_t, const Rect& r, ImageBuffer& buffer,
                          const Rect* clip)
{
    buffer.fillGradientV(r, Gradient{kFieldTop, kFieldBottom, true, false}, clip);
    Rect swatch{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    buffer.fillRect(swatch, 0xFF000000u | colourOf(param), 256, clip);
}

std::unique_ptr<ParamExtendedEditor> ColorParamCell::createExtendedEditor(const Rect& frame)
{
    return std::make_unique<ColorPicker>(frame);
}

int ColorParamCell::extendedEditorHeight() const
{
    return kPickerHeight;
}

bool ColorParamCell::mouseDown(ParamGroup* group, Param* param, WindowContext*, const Point&, int clickCount)
{
    const bool ctrl = ctrlIsDown();
    // The comparison covers both modes: flag clear with Ctrl up, or flag set with Ctrl down,
    // toggles the picker. An open picker takes this branch whatever the key.
    if (ctrl == dialogOnClick_ || pickerOpen(group, param)) {
        if (group != nullptr) {
            // The swatch's own click may open the picker even where the
            // label's may not.
            inClick_ = true;
            // Cleared by a destructor so that the flag also drops when the toggle throws; left
            // set, canToggleEditor would go on answering true for the label.
            struct ClearOnExit {
                bool& flag;
                ~ClearOnExit() { flag = false; }
            } clear{inClick_};
            group->toggleHotRowEditor(param, this, clickCount);
        }
        return true;
    }
    auto* const colour = dynamic_cast<ColorParam*>(param);
    if (colour == nullptr) {
        return true;
    }
    std::uint32_t chosen = 0;
    if (chooseColor(colour->getColor(), chosen)) {
        // The redraws the change causes are only marked: the window paints
        // them at its next tick, after the dialog has gone.
        struct RestoreTick {
            bool old = inTimerTick;
            ~RestoreTick() { inTimerTick = old; }
        } restore;
        inTimerTick = true;
        colour->setColor(chosen);
    }
    return true;
}

} // namespace VY
