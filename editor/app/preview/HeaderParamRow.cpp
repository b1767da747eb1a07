/*
 * Lays out several labelled param controls side by side in one row and passes drawing, mouse and
 * key events to their cells. The params, cells and editor permissions are parallel lists, so one
 * index means the same control in each of them and in the layout. Drawing records the hit
 * rectangles that mouse presses are looked up in, so a press finds nothing before the first draw.
 * A press marks its cell and param only while it is being handled; gaining focus in that time
 * makes them the open pair that receives keys, idle calls and the commit. The extended editor
 * floats in the window's top pane, but this row deletes it.
 */
#include "editor/app/preview/HeaderParamRow.h"

#include "toolkit/controls/cells/LabelParamCell.h"
#include "toolkit/controls/groups/ParamCell.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/params/Param.h"

#include <cstring>
#include <memory>

namespace ORV {

namespace {

// Right and bottom edges are outside, so two touching rectangles never both claim a point: left 10
// and right 20 cover x from 10 to 19.
bool contains(const Rect& r, const Point& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

Rect offsetBy(Rect r, const Point& origin)
{
    r.left += origin.x;
    r.right += origin.x;
    r.top += origin.y;
    r.bottom += origin.y;
    return r;
}

} // namespace

// The layout takes the label width before the cell width, the reverse of the parameters here. Its
// control count is kept up to date by addControl.
HeaderParamRow::HeaderParamRow(std::int32_t cellWidth, std::int32_t labelWidth)
    : labelCell_(new VY::LabelParamCell), layout_{labelWidth, cellWidth, kSpacing, 0}
{
}

HeaderParamRow::~HeaderParamRow()
{
    // The editor is a child of the top pane, not of this row, so it would stay on screen if it
    // were not removed here.
    closeExtendedEditor();
}

void HeaderParamRow::addControl(const SharedRef<VY::Param>& param, const SharedRef<VY::ParamCell>& cell,
                                bool editorAllowed)
{
    params_.push_back(param);
    cells_.push_back(cell);
    editorAllowed_.push_back(editorAllowed);
    layout_.count = static_cast<std::int32_t>(params_.size());
    // Forces the next draw to measure again; the old rectangles do not include the new control.
    hitRects_.clear();
}

bool HeaderParamRow::findParamRef(const VY::Param* p, SharedRef<VY::Param>& out) const
{
    for (const SharedRef<VY::Param>& param : params_) {
        if (param.get() == p) {
            if (out.get() != p) {
                out = param;
            }
            return true;
        }
    }
    return false;
}

VY::RowSize HeaderParamRow::getSize() const
{
    const Point size = layout_.size();
    return VY::RowSize{size.x, size.y};
}

void HeaderParamRow::draw(VY::ParamGroup* group, const Point& origin, ImageBuffer& buffer, const Rect* clip,
                          VY::RowSize* sizeOut)
{
    // Rectangles are recorded only when the list is empty and are then reused until addControl
    // clears it. They are stored without `origin`, so hit testing works in row coordinates while
    // drawing is shifted.
    const bool measure = hitRects_.empty();
    for (std::size_t i = 0; i < params_.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const std::uint8_t state =
            isFocused() && cells_[i].get() == openCell_ ? VY::ParamCell::kStateTextEntry : std::uint8_t{0};
        const Rect label = layout_.labelRect(index);
        const Rect cell = layout_.cellRect(index);
        if (labelCell_) {
            labelCell_->draw(group, params_[i].get(), this, state, offsetBy(label, origin), buffer, clip);
        }
        if (cells_[i]) {
            cells_[i]->draw(group, params_[i].get(), this, state, offsetBy(cell, origin), buffer, clip);
        }
        if (measure) {
            hitRects_.push_back(label);
            hitRects_.push_back(cell);
        }
    }
    if (sizeOut != nullptr) {
        *sizeOut = getSize();
    }
}

// Goes by id, not by object: a param from elsewhere counts too if its id occurs within the id of
// one of the row's params.
bool HeaderParamRow::hasParam(const VY::Param* p) const
{
    return p != nullptr && matchesKey(p->id());
}

void HeaderParamRow::commitEdit()
{
    if (openCell_ != nullptr && openParam_ != nullptr) {
        openCell_->commitEdit(openParam_);
        // Cleared after the commit, so a second call does not commit the same edit again.
        openCell_ = nullptr;
        openParam_ = nullptr;
    }
}

// The search does not stop at a match, so the last control wins when ids repeat: among ids a, b,
// a, looking for a gives 2. `param` must not be null.
int HeaderParamRow::controlWithKey(const VY::Param* param) const
{
    int found = -1;
    for (std::size_t i = 0; i < params_.size(); ++i) {
        if (params_[i] && std::strcmp(params_[i]->id(), param->id()) == 0) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

void HeaderParamRow::closeExtendedEditor()
{
    VY::ParamExtendedEditor* const editor = openEditor_.get();
    openEditor_ = PaneRef<VY::ParamExtendedEditor>();
    if (editor == nullptr) {
        return;
    }
    // Detached before the delete, so the parent keeps no pointer to a destroyed pane; the redraw
    // then clears the area it covered.
    if (ControlPane* const parent = editor->parent()) {
        parent->removeChild(editor);
        parent->setNeedsRedraw(true);
    }
    delete editor;
}

// The cell argument is ignored: the control is found from the param's id, and its own cell decides
// whether an editor may open.
void HeaderParamRow::toggleExtendedEditor(VY::ParamGroup* group, VY::ParamCell*, VY::Param* param, int)
{
    if (param == nullptr) {
        return;
    }
    const int control = controlWithKey(param);
    if (control < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(control);
    VY::ParamCell* const cell = cells_[index].get();
    if (cell == nullptr || !cell->canToggleEditor(group, cell, param) || !editorAllowed_[index]) {
        return;
    }
    // Closing comes first, so at most one extended editor is open per row, whichever control was
    // clicked.
    closeExtendedEditor();
    if (cell == openCell_) {
        // The click closed the editor.
        openCell_ = nullptr;
        openParam_ = nullptr;
        return;
    }
    openCell_ = cell;
    TopControlPane* const root = group != nullptr ? group->topPane() : nullptr;
    if (root == nullptr) {
        return;
    }
    std::unique_ptr<VY::ParamExtendedEditor> editor =
        cell->createExtendedEditor(Rect{0, 0, kEditorWidth, cell->extendedEditorHeight()});
    if (!editor) {
        return;
    }
    editor->setParam(param);
    // Below the group, at the column of the first control shown in the
    // cell, in window coordinates: it floats over whatever lies below.
    Rect groupFrame;
    group->getFrameInWindow(groupFrame);
    std::int32_t column = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i].get() == openCell_) {
            column = static_cast<std::int32_t>(i);
            break;
        }
    }
    // With the group's left at 100, a control left of 60 and the group's bottom at 200, an editor
    // 120 by 80 gets the frame 160, 201, 280, 281.
    const std::int32_t x = groupFrame.left + layout_.controlLeft(column);
    const std::int32_t y = groupFrame.bottom + 1;
    const Rect size = editor->frame();
    editor->setFrame(Rect{x, y, x + size.width(), y + size.height()});
    openEditor_ = PaneRef<VY::ParamExtendedEditor>(editor.get());
    root->addChild(editor.release(), true);
    root->setNeedsRedraw(true);
}

bool HeaderParamRow::matchesKey(const char* key) const
{
    SharedRef<VY::Param> scratch;
    return findParam(key, scratch);
}

bool HeaderParamRow::findParam(const char* key, SharedRef<VY::Param>& out) const
{
    if (key == nullptr) {
        return false;
    }
    // While a press is being handled, the pressed param is preferred if several ids contain the
    // key. Otherwise the first match in row order wins. The key is looked for inside the id:
    // "size" finds "glow.size", but not the other way round.
    if (pressedParam_ != nullptr && std::strstr(pressedParam_->id(), key) != nullptr) {
        return findParamRef(pressedParam_, out);
    }
    for (const SharedRef<VY::Param>& param : params_) {
        if (param && std::strstr(param->id(), key) != nullptr) {
            if (out.get() != param.get()) {
                out = param;
            }
            return true;
        }
    }
    return false;
}

bool HeaderParamRow::keyDown(VY::ParamGroup* group, WindowContext* context, int key, const Modifiers& mods)
{
    if (openCell_ == nullptr || openParam_ == nullptr) {
        return false;
    }
    return openCell_->keyDown(group, openParam_, context, key, mods);
}

bool HeaderParamRow::cellAt(const Point& p, VY::ParamCell*& cellOut, VY::Param*& paramOut)
{
    for (std::size_t i = 0; i < hitRects_.size(); ++i) {
        if (!contains(hitRects_[i], p)) {
            continue;
        }
        // Each control has two consecutive rectangles, label then cell: hit index 4 is the label
        // of control 2 and index 5 its cell.
        const std::size_t control = i / 2;
        if (control >= params_.size()) {
            return false;
        }
        cellOut = i % 2 == 0 ? labelCell_.get() : cells_[control].get();
        paramOut = params_[control].get();
        return true;
    }
    return false;
}

void HeaderParamRow::idle(VY::ParamGroup* group, WindowContext* context)
{
    if (openCell_ != nullptr && openParam_ != nullptr) {
        openCell_->idle(group, openParam_, this, context);
    }
}

int HeaderParamRow::cursorAt(VY::ParamGroup* group, WindowContext* context, Point point, const Modifiers& mods)
{
    // Uses the layout and x alone, so unlike cellAt it does not depend on an earlier draw and
    // ignores the height of the point.
    const std::int32_t control = layout_.columnAt(point.x);
    if (control < 0) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(control);
    if (!cells_[index]) {
        return 0;
    }
    return cells_[index]->cursorAt(group, params_[index].get(), this, context, point, mods);
}

bool HeaderParamRow::mouseDown(VY::ParamGroup* group, WindowContext* context, const Point& point, int clickCount)
{
    VY::ParamCell* cell = nullptr;
    VY::Param* param = nullptr;
    if (!cellAt(point, cell, param) || cell == nullptr) {
        return false;
    }
    pressedCell_ = cell;
    pressedParam_ = param;
    // Clears the pressed pair on every way out, after the cell has handled the press. Left in
    // place, it would keep steering findParam and a later setFocused.
    struct ClearPressed {
        HeaderParamRow& row;
        ~ClearPressed()
        {
            row.pressedCell_ = nullptr;
            row.pressedParam_ = nullptr;
        }
    } clear{*this};
    return cell->mouseDown(group, param, context, point, clickCount);
}

void HeaderParamRow::setFocused(bool focused)
{
    VY::ParamRow::setFocused(focused);
    // Focus gained outside a mouse press finds the pressed pair null, and so leaves no cell open.
    // Losing focus keeps the open pair, so commitEdit can still finish the edit.
    if (focused) {
        openCell_ = pressedCell_;
        openParam_ = pressedParam_;
    }
}

bool HeaderParamRow::isExtendedEditorOpenFor(const VY::Param* param) const
{
    const VY::ParamExtendedEditor* const editor = openEditor_.get();
    return editor != nullptr && param != nullptr && editor->param() == param;
}

// The result is in row coordinates, without the drawing origin. If controls share a cell, the
// first one's rectangle is given.
bool HeaderParamRow::cellRect(const VY::ParamCell* cell, Rect& out) const
{
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i].get() == cell) {
            out = layout_.cellRect(static_cast<std::int32_t>(i));
            return true;
        }
    }
    return false;
}

// Unlike commitEdit, this drops the open cell without committing its edit.
void HeaderParamRow::forgetExtendedEditor()
{
    closeExtendedEditor();
    openCell_ = nullptr;
    openParam_ = nullptr;
}

} // namespace ORV
