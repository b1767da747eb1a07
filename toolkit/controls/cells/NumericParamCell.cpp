#include "toolkit/controls/cells/NumericParamCell.h"

#include "platform/KeyState.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/common/DragCursor.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/controls/slider/SliderParamEditor.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"

#include <algorithm>
#include <cstdio>

namespace VY {
namespace {

constexpr std::uint32_t kFieldTop = 0xFF101010u;
constexpr std::uint32_t kFieldBottom = 0xFF212121u;
constexpr std::uint32_t kEntryFill = 0xFFFFFFFFu;
constexpr std::uint32_t kEntryFrame = 0xFFFEBB24u;
constexpr std::uint32_t kSelection = 0xFFB5D5FFu;
constexpr std::uint32_t kEntryText = 0xFF000000u;
constexpr std::uint32_t kValueText = 0xFF8C8C8Cu;
constexpr int kTextInset = 6;

bool keyIsDown(int virtualKey)
{
    return (platform::getAsyncKeyState(virtualKey) & platform::kKeyDownBit) != 0;
}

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
    buffer.fillGradientV(r, Gradient{kFieldTop, kFieldBottom, true, false}, clip);
    const bool entry = (state & kStateTextEntry) != 0;
    if (entry) {
        Rect inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        buffer.fillRect(inner, kEntryFill, 256, clip);
        buffer.frameRect(r, kEntryFrame, 1, 256, clip);
    }
    std::string text = valueText(param);
    if (entry) {
        if (text != lastValueText_) {
            // The value changed under the editor: show (and edit) the new one.
            lastValueText_ = text;
            editText_ = text;
        } else {
            text = editText_;
        }
    } else if (!unitSuffix.empty()) {
        text += " " + unitSuffix;
    }
    const Rect area{r.left + kTextInset, r.top, r.right - kTextInset, r.bottom};
    const int left = r.left + kTextInset;
    const int caretX = entry ? prefixWidth(text, caret_) : 0;
    if (entry && selectionLength_ > 0) {
        const int selectionEnd = prefixWidth(text, std::int64_t{caret_} + selectionLength_);
        Rect highlight{left + caretX - 2, r.top + 4, left + selectionEnd + 2, r.bottom - 4};
        buffer.fillRect(highlight, kSelection, 256, clip);
    }
    drawText(buffer, text, left, r, area, entry ? kEntryText : kValueText, clip);
    if (entry && caretShown_ && caret_ >= 0 && selectionLength_ <= 0) {
        Rect caretLine{left + caretX, r.top + 4, left + caretX + 1, r.bottom - 4};
        buffer.fillRect(caretLine, kEntryText, 256, clip);
    }
}

bool NumericParamCell::mouseDown(ParamGroup* group, Param* param, WindowContext*, const Point&, int clickCount)
{
    beginEdit(group, param);
    if (param != nullptr) {
        param->setStepMode(1, &decimals);
    }
    editText_ = valueText(param);
    lastValueText_ = editText_;
    selectAll();
    if (clickCount == 2 && group != nullptr) {
        enterTextEntry(group, param);
    } else {
        hideDragCursor();
    }
    return true;
}

bool NumericParamCell::mouseDragged(ParamGroup* group, Param* param, WindowContext*, const Point&)
{
    float dx = 0.0f;
    float dy = 0.0f;
    if (TopControlPane* const root = group != nullptr ? group->topPane() : nullptr) {
        root->getLastMouseDelta(dx, dy);
    }
    if (dx != 0.0f && param != nullptr) {
        param->nudge(dx, keyIsDown(platform::kVkShift));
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
