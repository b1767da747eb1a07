/*
 * Splits a parameter row into columns and passes drawing, hit tests, keys, cursor requests and
 * idle ticks on to the cells in them. draw, cellAt and cellRect each work from the same column
 * positions, so a change to one has to be carried into the others. Opening an extended editor is
 * shared with ParamGroup: the row makes the editor and keeps the open flag, while the group places
 * the pane, reads the flag for its layout and destroys the pane on close. ColorParamRow swaps in
 * narrower fixed columns and refuses the editor, but inherits the rest.
 */
#include "toolkit/controls/groups/ElementParamRow.h"

#include "toolkit/controls/groups/ParamExtendedEditor.h"
#include "toolkit/controls/groups/ParamGroup.h"

namespace ORV {

using VY::Param;
using VY::ParamCell;
using VY::ParamGroup;
using VY::RowSize;

ElementParamRow::ElementParamRow(const SharedRef<ParamCell>& cell) : cell_(cell) {}

ElementParamRow::~ElementParamRow() = default;

RowSize ElementParamRow::getSize() const
{
    return RowSize{kWidth, kHeight};
}

void ElementParamRow::draw(ParamGroup* group, const Point& origin, ImageBuffer& buffer, const Rect* clip,
                           RowSize* sizeOut)
{
    const std::int32_t x = origin.x;
    const std::int32_t y = origin.y;
    const std::uint8_t state = cellState();
    if (labelCell) {
        // With the initial columns and origin x 0 the label gets 0 to 124 and the value cell 125
        // to 199; the right edge is exclusive, so one pixel stays free between them.
        labelCell->draw(group, param.get(), this, state, Rect{x + labelLeft, y, x + cellLeft - 1, y + kHeight},
                        buffer, clip);
    }
    if (cell_) {
        cell_->draw(group, param.get(), this, state, Rect{x + cellLeft, y, x + cellRight - 1, y + kHeight},
                    buffer, clip);
    }
    // A row without a parameter has nothing to reset, so the null test must come before isDefault.
    if (resetCell && param && !param->isDefault()) {
        resetCell->draw(group, param.get(), this, state, Rect{x + cellRight + 4, y, x + resetRight, y + kHeight},
                        buffer, clip);
    }
    if (sizeOut != nullptr) {
        *sizeOut = RowSize{kWidth, kHeight};
    }
}

void ElementParamRow::commitEdit()
{
    if (cell_) {
        cell_->commitEdit(param.get());
    }
}

void ElementParamRow::toggleExtendedEditor(ParamGroup* group, ParamCell* cell, Param* p, int)
{
    // These tests run before the flag changes, so a refused toggle leaves the row exactly as it
    // was.
    if (group == nullptr || !cell_ || !cell_->canToggleEditor(group, cell, p) || !allowsExtendedEditor()) {
        return;
    }
    // The flag flips before the group is called because the group's layout asks
    // isExtendedEditorOpen: when opening it must reserve the height, when closing it must give it
    // back.
    editorOpen_ = !editorOpen_;
    if (!editorOpen_) {
        if (editor_ != nullptr) {
            // The row lets go of the pointer first, since the group deletes the editor during the
            // call and then lays the rows out again.
            VY::ParamExtendedEditor* const closing = editor_;
            editor_ = nullptr;
            group->closeExtendedEditor(closing);
        }
        return;
    }
    if (editor_ == nullptr) {
        // Only the width of this frame lasts: openExtendedEditor replaces the position and takes
        // the height from getExtendedEditorSize.
        std::unique_ptr<VY::ParamExtendedEditor> made = cell_->createExtendedEditor(Rect{0, 0, kWidth, kHeight});
        if (made == nullptr) {
            editorOpen_ = false; // nothing to show: no empty area opens under the row
            return;
        }
        made->setParam(param.get());
        // From here until the group adopts the editor as a child, this raw pointer is its sole
        // owner.
        editor_ = made.release();
    }
    group->openExtendedEditor(this, editor_);
    if (editor_->parent() == nullptr) {
        // The group did not take it (the row is not one of its rows).
        delete editor_;
        editor_ = nullptr;
        editorOpen_ = false;
    }
}

bool ElementParamRow::isExtendedEditorOpen() const
{
    return editorOpen_;
}

RowSize ElementParamRow::getExtendedEditorSize() const
{
    // The fallback of 50 equals the default height in ParamCell.
    return RowSize{kWidth, cell_ ? cell_->extendedEditorHeight() : 50};
}

void ElementParamRow::moveExtendedEditor(const Point& p)
{
    if (editor_ != nullptr) {
        editor_->moveTo(p);
    }
}

bool ElementParamRow::keyDown(ParamGroup* group, WindowContext* context, int key, const Modifiers& mods)
{
    return cell_ && cell_->keyDown(group, param.get(), context, key, mods);
}

// Tests x alone, as the group has already picked the row by y. With the initial columns, 124 gives
// the label, 199 the value cell and 206 to 226 the reset cell; 200 to 205 and 227 onwards give
// false and leave both outputs untouched.
bool ElementParamRow::cellAt(const Point& p, ParamCell*& cellOut, Param*& paramOut)
{
    ParamCell* chosen = nullptr;
    if (p.x < cellLeft) {
        chosen = labelCell.get();
    } else if (p.x < cellRight) {
        chosen = cell_.get();
    } else if (p.x > cellRight + 5 && p.x < resetRight) {
        chosen = resetCell.get(); // reached also while the button is not drawn
    }
    if (chosen == nullptr) {
        return false;
    }
    cellOut = chosen;
    paramOut = param.get();
    return true;
}

void ElementParamRow::idle(ParamGroup* group, WindowContext* context)
{
    if (cell_) {
        cell_->idle(group, param.get(), this, context);
    }
}

int ElementParamRow::cursorAt(ParamGroup* group, WindowContext* context, Point point, const Modifiers& mods)
{
    if (!cell_ || point.x < cellLeft || point.x >= cellRight) {
        return 0;
    }
    return cell_->cursorAt(group, param.get(), this, context, point, mods);
}

// Compares cell addresses, which works for shared cells because the answer is relative to this
// row. The caller adds the row's origin to get the rectangle that draw uses.
bool ElementParamRow::cellRect(const ParamCell* cell, Rect& out) const
{
    if (cell == nullptr) {
        return false;
    }
    if (cell == cell_.get()) {
        out = Rect{cellLeft, 0, cellRight - 1, kHeight};
    } else if (cell == labelCell.get()) {
        out = Rect{labelLeft, 0, cellLeft - 1, kHeight};
    } else if (cell == resetCell.get()) {
        out = Rect{cellRight + 4, 0, resetRight, kHeight};
    } else {
        return false;
    }
    return true;
}

// Drops the pointer without deleting. The group calls this just before its child panes, the editor
// among them, are destroyed.
void ElementParamRow::forgetExtendedEditor()
{
    editor_ = nullptr;
    editorOpen_ = false;
}

bool ElementParamRow::allowsExtendedEditor() const
{
    return true;
}

} // namespace ORV

using VY::Param;
using VY::ParamCell;
using VY::ParamGroup;
using VY::RowSize;

namespace {

constexpr std::int32_t kLabelWidth = 20;
constexpr std::int32_t kCellLeft = 21;
constexpr std::int32_t kCellRight = 60;

} // namespace

void ColorParamRow::draw(ParamGroup* group, const Point& origin, ImageBuffer& buffer, const Rect* clip,
                         RowSize* sizeOut)
{
    const std::int32_t x = origin.x;
    const std::int32_t y = origin.y;
    const std::uint8_t state = cellState();
    if (labelCell) {
        labelCell->draw(group, param.get(), this, state, Rect{x, y, x + kLabelWidth, y + kHeight}, buffer, clip);
    }
    if (cell()) {
        cell()->draw(group, param.get(), this, state, Rect{x + kCellLeft, y, x + kCellRight, y + kHeight}, buffer,
                     clip);
    }
    if (sizeOut != nullptr) {
        *sizeOut = RowSize{100, kHeight};
    }
}

bool ColorParamRow::cellAt(const Point& p, ParamCell*& cellOut, Param*& paramOut)
{
    // Pixel 20 lies between the two drawn columns and counts as the value cell, as does any x from
    // 60 on.
    ParamCell* const chosen = p.x < kLabelWidth ? labelCell.get() : cell().get();
    if (chosen == nullptr) {
        return false;
    }
    cellOut = chosen;
    paramOut = param.get();
    return true;
}

bool ColorParamRow::cellRect(const ParamCell* c, Rect& out) const
{
    if (c != nullptr && c == cell().get()) {
        out = Rect{kCellLeft, 0, kCellRight, kHeight};
        return true;
    }
    if (c != nullptr && c == labelCell.get()) {
        out = Rect{0, 0, kLabelWidth, kHeight};
        return true;
    }
    return false;
}

// Makes toggleExtendedEditor return before it touches any state, even when the value cell itself
// offers an editor.
bool ColorParamRow::allowsExtendedEditor() const
{
    return false;
}
