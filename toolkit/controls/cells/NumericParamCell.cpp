#include "toolkit/controls/cells/NumericParamCell.h"

#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/slider/SliderParamEditor.h"

#include <algorithm>
#include <cstdio>

namespace VY {
namespace {

constexpr int kTextInset = 6;
/// The selection highlight's distance below the field's top.
constexpr int kSelectionTop = 4;

/// printf's "%d" or "%.Nf" into a bounded buffer.
template <typename... Values>
std::string formatted(const char* format, Values... values)
{
    char text[256];
    const int n = std::snprintf(text, sizeof text, format, values...);
    return n < 0 ? std::string() : std::string(text, static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)));
}

} // namespace

NumericParamCell::NumericParamCell() : TextEntryParamCell(11.0f) {}

bool NumericParamCell::canToggleEditor(ParamGroup*, ParamCell*, Param*)
{
    return true;
}

std::unique_ptr<ParamExtendedEditor> NumericParamCell::createExtendedEditor(const Rect& frame)
{
    return std::make_unique<SliderParamEditor>(frame);
}

void NumericParamCell::visit(NumericParamImpl<bool>& param, void* out)
{
    *static_cast<std::string*>(out) = param.value() ? "ON" : "OFF";
}

void NumericParamCell::visit(NumericParamImpl<double>& param, void* out)
{
    // The precision is held: a huge decimals setting must not ask printf
    // for more digits than any value has.
    *static_cast<std::string*>(out) = formatted("%.*f", std::clamp(decimals, 0, kMaxDecimals), param.value());
}

void NumericParamCell::visit(NumericParamImpl<float>& param, void* out)
{
    *static_cast<std::string*>(out) =
        formatted("%.*f", std::clamp(decimals, 0, kMaxDecimals), static_cast<double>(param.value()));
}

void NumericParamCell::visit(NumericParamImpl<std::int32_t>& param, void* out)
{
    *static_cast<std::string*>(out) = formatted("%d", static_cast<int>(param.value()));
}

void NumericParamCell::visit(NumericParamImpl<std::int16_t>& param, void* out)
{
    *static_cast<std::string*>(out) = formatted("%d", static_cast<int>(param.value()));
}

std::string NumericParamCell::valueText(Param* param)
{
    std::string text;
    if (param != nullptr) {
        param->accept(*this, &text);
    }
    return text;
}

void NumericParamCell::draw(ParamGroup*, Param* param, ParamRow*, std::uint8_t state, const Rect& r,
                            ImageBuffer& buffer, const Rect* clip)
{
    const bool entry = (state & kStateTextEntry) != 0;
    drawField(buffer, r, entry, clip);
    std::string text = valueText(param);
    if (entry && text != lastValueText_) {
        // The value changed under the editor: show (and edit) the new one.
        lastValueText_ = text;
        editText_ = text;
    } else if (!entry && !unitSuffix.empty()) {
        text += " " + unitSuffix;
    }
    const Rect area{r.left + kTextInset, r.top, r.right - kTextInset, r.bottom};
    const int left = r.left + kTextInset;
    if (entry) {
        drawEntryText(buffer, left, r, area, kSelectionTop, clip);
    } else {
        drawText(buffer, text, left, r, area, kValueTextColour, clip);
    }
}

bool NumericParamCell::mouseDown(ParamGroup* group, Param* param, WindowContext*, const Point&, int clickCount)
{
    beginPress(group, param);
    editText_ = valueText(param);
    lastValueText_ = editText_;
    finishPress(group, param, clickCount);
    return true;
}

bool NumericParamCell::mouseDragged(ParamGroup* group, Param* param, WindowContext*, const Point&)
{
    const float dx = dragDeltaX(group);
    if (dx != 0.0f && param != nullptr) {
        param->nudge(dx, shiftIsDown());
    }
    return true;
}

void NumericParamCell::stepKey(Param* param, int direction, bool large)
{
    if (param != nullptr) {
        param->nudge(static_cast<float>(direction), large);
    }
    editText_ = valueText(param);
    // The text is the value's own now: a commit without typing keeps the
    // value as it is.
    lastValueText_ = editText_;
    selectionLength_ = static_cast<int>(editText_.size());
}

bool NumericParamCell::commitEdit(Param* param)
{
    // The text shown for a value may be rounded (0.125 shows as "0.13"):
    // only a text the user changed is stored.
    if (param != nullptr && editText_ != lastValueText_) {
        commitChange(param, [&] { param->parse(editText_); });
    }
    editText_.clear();
    lastValueText_.clear();
    return true;
}

} // namespace VY
