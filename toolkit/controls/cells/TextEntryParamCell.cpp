#include "toolkit/controls/cells/TextEntryParamCell.h"

#include "platform/Clock.h"
#include "toolkit/controls/common/DragCursor.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <algorithm>
#include <cctype>

namespace VY {
namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kLeft = 28;
constexpr int kRight = 29;
constexpr int kUp = 30;
constexpr int kDown = 31;
constexpr int kDelete = 127;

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

void TextEntryParamCell::selectAll()
{
    caret_ = 0;
    selectionLength_ = static_cast<int>(editText_.size());
}

void TextEntryParamCell::enterTextEntry(ParamGroup* group, Param* param)
{
    entryGroup_ = PaneRef<ParamGroup>(group);
    group->setFocusedRow(group->rowIndexOf(param));
    showDragCursor();
}

void TextEntryParamCell::idle(ParamGroup* group, Param*, ParamRow*, WindowContext*)
{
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
    const PaneRef<ParamGroup> alive(group);
    beginEdit(group, param);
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
    const int start = std::clamp(std::min(caret_, caret_ + selectionLength_), 0, length);
    const int end = std::clamp(std::max(caret_, caret_ + selectionLength_), 0, length);
    switch (key) {
    case kBackspace:
    case kDelete:
        // Both delete backwards: the selection, else the character before
        // the caret.
        if (selectionLength_ == 0 && caret_ > 0) {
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
    deleteSelection();
    if (key == '.' && editText_.find('.') != std::string::npos) {
        return false;
    }
    if (key == '-' && (caret_ != 0 || (!editText_.empty() && editText_.front() == '-'))) {
        return false;
    }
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
    const int y = r.top + (r.bottom - r.top - height) / 2;
    const Rect textClip = clip != nullptr ? intersectRect(area, *clip) : area;
    if (textClip.isEmpty()) {
        return;
    }
    renderer_.draw(buffer, text.c_str(), x, y, &colour, &textClip);
}

} // namespace VY
