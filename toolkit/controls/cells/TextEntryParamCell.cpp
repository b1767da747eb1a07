/*
 * Runs the press, drag and key handling that editable value cells inherit, and draws their field,
 * text, selection and caret. A derived cell calls beginPress, fills editText_ with the value's
 * text and then calls finishPress, which leads either to a drag that mouseUp ends or to text
 * entry. In text entry keyDown brackets each key as one edit and passes it to handleKey, which
 * works on editText_, caret_ and selectionLength_; the drawing methods read the same three. Enter
 * and Escape leave by taking the row focus away from the group, with cancelEdit telling the two
 * apart.
 */
#include "toolkit/controls/cells/TextEntryParamCell.h"

#include "platform/Clock.h"
#include "platform/KeyState.h"
#include "toolkit/controls/common/DragCursor.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"

#include <algorithm>
#include <cctype>

namespace VY {
namespace {

// Key codes and characters arrive in the same int. These lie below 32 or at 127, so they collide
// with no digit, point or minus sign, and handleKey can sort them out before it asks acceptsChar.
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kLeft = 28;
constexpr int kRight = 29;
constexpr int kUp = 30;
constexpr int kDown = 31;
constexpr int kDelete = 127;

constexpr std::uint32_t kFieldTop = 0xFF101010u;
constexpr std::uint32_t kFieldBottom = 0xFF212121u;
constexpr std::uint32_t kEntryFill = 0xFFFFFFFFu;
constexpr std::uint32_t kEntryFrame = 0xFFFEBB24u;
constexpr std::uint32_t kSelection = 0xFFB5D5FFu;
constexpr std::uint32_t kEntryText = 0xFF000000u;

int digitCount(const std::string& text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

} // namespace

TextEntryParamCell::TextEntryParamCell(float size) : renderer_(size)
{
    renderer_.useDefaultFont();
}

bool TextEntryParamCell::isEditable() const
{
    return !locked;
}

bool TextEntryParamCell::acceptsChar(int key) const
{
    return (key >= '0' && key <= '9') || key == '.' || key == '-';
}

// Every call needs a matching endEdit. Without a group both do nothing, so callers need not test
// for null first.
void TextEntryParamCell::beginEdit(ParamGroup* group, Param* param)
{
    if (group != nullptr) {
        group->cellEditBegan(param, this);
    }
}

void TextEntryParamCell::endEdit(ParamGroup* group, Param* param)
{
    if (group != nullptr) {
        group->cellEditEnded(param, this);
    }
}

void TextEntryParamCell::beginPress(ParamGroup* group, Param* param)
{
    beginEdit(group, param);
    if (param != nullptr) {
        param->setStepMode(1, &decimals);
    }
}

void TextEntryParamCell::finishPress(ParamGroup* group, Param* param, int clickCount)
{
    // Measures editText_, so the text must already be in place. Any click count other than 2 is
    // treated as the start of a drag.
    selectAll();
    if (clickCount == 2 && group != nullptr) {
        enterTextEntry(group, param);
    } else {
        hideDragCursor();
    }
}

// Answers 0 when there is no group or no top pane, which a drag handler can treat as no movement.
float TextEntryParamCell::dragDeltaX(ParamGroup* group)
{
    float dx = 0.0f;
    float dy = 0.0f;
    if (TopControlPane* const root = group != nullptr ? group->topPane() : nullptr) {
        root->getLastMouseDelta(dx, dy);
    }
    return dx;
}

bool TextEntryParamCell::shiftIsDown()
{
    return (platform::getAsyncKeyState(platform::kVkShift) & platform::kKeyDownBit) != 0;
}

void TextEntryParamCell::selectAll()
{
    caret_ = 0;
    selectionLength_ = static_cast<int>(editText_.size());
}

void TextEntryParamCell::enterTextEntry(ParamGroup* group, Param* param)
{
    // The group must not be null here; finishPress has tested it. The reference is kept because a
    // later commit may come from outside a key, and commitChange then needs a group to open its
    // edit on.
    entryGroup_ = PaneRef<ParamGroup>(group);
    group->setFocusedRow(group->rowIndexOf(param));
    showDragCursor();
}

void TextEntryParamCell::idle(ParamGroup* group, Param*, ParamRow*, WindowContext*)
{
    // The unsigned subtraction also survives the counter's wrap: from 4294967000 to 100 gives 396,
    // still below the 500 of a blink.
    const std::uint32_t now = timeGetTime();
    // An unsigned difference: a clock that went back also flips the caret.
    if (now - caretTime_ < kCaretBlinkMs) {
        return;
    }
    caretShown_ = !caretShown_;
    caretTime_ = now;
    if (group != nullptr) {
        group->requestRedraw();
    }
}

int TextEntryParamCell::cursorAt(ParamGroup*, Param*, ParamRow*, WindowContext*, Point, const Modifiers&)
{
    return caretShown_ ? 0 : kDragCursorCode;
}

bool TextEntryParamCell::mouseUp(ParamGroup* group, Param* param, WindowContext* context, const Point&)
{
    showDragCursor();
    if (group != nullptr) {
        Point window = group->pressPoint();
        group->localToWindow(window);
        moveCursorToWindowPoint(context, window);
    }
    endEdit(group, param);
    return true;
}

bool TextEntryParamCell::keyDown(ParamGroup* group, Param* param, WindowContext*, int key, const Modifiers& mods)
{
    if (group == nullptr) {
        return false;
    }
    // Handling the key can take the focus away and run outside code, so the group may be gone
    // afterwards; endEdit is called only if it still exists.
    const PaneRef<ParamGroup> alive(group);
    beginEdit(group, param);
    // Tells commitChange that an edit is already open, so that a commit caused by Enter does not
    // open a second one inside it.
    inKey_ = true;
    const bool handled = handleKey(group, param, key, mods);
    inKey_ = false;
    if (alive.alive()) {
        endEdit(group, param);
    }
    return handled;
}

bool TextEntryParamCell::handleKey(ParamGroup* group, Param* param, int key, const Modifiers& mods)
{
    const auto length = static_cast<int>(editText_.size());
    // The selection may run either way from the caret, so its ends are sorted and held within the
    // text before use.
    const int start = std::clamp(std::min(caret_, caret_ + selectionLength_), 0, length);
    const int end = std::clamp(std::max(caret_, caret_ + selectionLength_), 0, length);
    switch (key) {
    case kBackspace:
    case kDelete:
        // Both delete backwards: the selection, else the character before
        // the caret.
        if (selectionLength_ == 0 && caret_ > 0) {
            // Selects the one character before the caret, so one erase path serves both cases: in
            // "12.5" with the caret at 2 the range is 1 to 2, leaving "1.5" and the caret at 1.
            selectionLength_ = -1;
        }
        deleteSelection();
        return true;
    case kEnter:
        endTextEntry(group, true);
        return true;
    case kEscape:
        endTextEntry(group, false);
        return true;
    case kLeft:
        // With a selection the arrow only collapses it, to its start here and to its end for
        // Right; without one the caret moves by one and stops at the text's ends.
        caret_ = selectionLength_ == 0 && start > 0 ? start - 1 : start;
        selectionLength_ = 0;
        return true;
    case kRight:
        caret_ = selectionLength_ == 0 && end < length ? end + 1 : end;
        selectionLength_ = 0;
        return true;
    case kUp:
    case kDown:
        stepKey(param, key == kUp ? 1 : -1, mods.ctrl);
        return true;
    default:
        return acceptsChar(key) && typeChar(key);
    }
}

bool TextEntryParamCell::typeChar(int key)
{
    // Goes first so that the checks below see the text as it will be: with "1.5" wholly selected,
    // a typed point is accepted.
    deleteSelection();
    if (key == '.' && editText_.find('.') != std::string::npos) {
        return false;
    }
    // A minus sign fits only at the very front, and only once.
    if (key == '-' && (caret_ != 0 || (!editText_.empty() && editText_.front() == '-'))) {
        return false;
    }
    // Sign and point do not count towards the limit. A key dropped here still counts as handled,
    // unlike the refusals above.
    if (digitCount(editText_) >= kMaxDigits) {
        return true; // dropped
    }
    caret_ = std::min(caret_, static_cast<int>(editText_.size()));
    editText_.insert(static_cast<std::size_t>(caret_), 1, static_cast<char>(key));
    ++caret_;
    return true;
}

void TextEntryParamCell::endTextEntry(ParamGroup* group, bool commit)
{
    const PaneRef<ParamGroup> alive(group);
    // Must be set before the focus goes, so that it holds while setFocusedRow runs, and is cleared
    // afterwards so that a later loss of focus is not taken for an Escape.
    group->cancelEdit = !commit;
    group->setFocusedRow(-1);
    if (alive.alive()) {
        group->cancelEdit = false;
    }
}

void TextEntryParamCell::deleteSelection()
{
    const auto length = static_cast<int>(editText_.size());
    const int start = std::clamp(std::min(caret_, caret_ + selectionLength_), 0, length);
    const int end = std::clamp(std::max(caret_, caret_ + selectionLength_), 0, length);
    if (start < end) {
        editText_.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
    caret_ = start;
    selectionLength_ = 0;
}

int TextEntryParamCell::prefixWidth(const std::string& text, std::int64_t count) const
{
    // The count is 64 bits wide so that caret plus selection length cannot overflow; it is then
    // held between 0 and the text's length.
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(text.size())));
    if (n == 0) {
        return 0;
    }
    int width = 0;
    int height = 0;
    renderer_.measure(text.substr(0, n).c_str(), width, height);
    return width;
}

void TextEntryParamCell::drawText(ImageBuffer& buffer, const std::string& text, int x, const Rect& r,
                                  const Rect& area, std::uint32_t colour, const Rect* clip) const
{
    int width = 0;
    int height = 0;
    renderer_.measure(text.c_str(), width, height);
    // The height comes from r, not from area: a text 12 high in a cell 20 high starts 4 below
    // r.top.
    const int y = r.top + (r.bottom - r.top - height) / 2;
    const Rect textClip = clip != nullptr ? intersectRect(area, *clip) : area;
    if (textClip.isEmpty()) {
        return;
    }
    renderer_.draw(buffer, text.c_str(), x, y, &colour, &textClip);
}

void TextEntryParamCell::drawField(ImageBuffer& buffer, const Rect& field, bool entry, const Rect* clip)
{
    buffer.fillGradientV(field, Gradient{kFieldTop, kFieldBottom, true, false}, clip);
    if (entry) {
        // Inset by 2 on each side, so a field 40 wide gets a white box 36 wide with the gradient
        // left around it.
        Rect inner{field.left + 2, field.top + 2, field.right - 2, field.bottom - 2};
        buffer.fillRect(inner, kEntryFill, 256, clip);
        buffer.frameRect(field, kEntryFrame, 1, 256, clip);
    }
}

void TextEntryParamCell::drawEntryText(ImageBuffer& buffer, int x, const Rect& r, const Rect& area, int selectionTop,
                                       const Rect* clip) const
{
    const int caretX = prefixWidth(editText_, caret_);
    if (selectionLength_ > 0) {
        const int selectionEnd = prefixWidth(editText_, std::int64_t{caret_} + selectionLength_);
        Rect highlight{x + caretX - 2, r.top + selectionTop, x + selectionEnd + 2, r.bottom - 4};
        // Filled before the text is drawn, which would otherwise be covered.
        buffer.fillRect(highlight, kSelection, 256, clip);
    }
    drawText(buffer, editText_, x, r, area, kEntryText, clip);
    // A selection replaces the caret, so the two are not drawn together.
    if (caretShown_ && caret_ >= 0 && selectionLength_ <= 0) {
        Rect caretLine{x + caretX, r.top + 4, x + caretX + 1, r.bottom - 4};
        buffer.fillRect(caretLine, kEntryText, 256, clip);
    }
}

} // namespace VY
