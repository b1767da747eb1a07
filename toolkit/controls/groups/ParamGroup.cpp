/*
 * Stacks parameter rows from top to bottom, with open editors between them, and routes painting,
 * pointer, keyboard and idle calls to the right row. Rows are not panes, so their positions are
 * not stored: drawing, hit testing and layout each walk the list and add up the heights by the
 * same rule. The hot row index serves hovering and editor toggles, the focused row index serves
 * text entry. Handlers hold a counted reference to the row and a PaneRef to the group across calls
 * that may run foreign code, and stop when the group has died.
 */
#include "toolkit/controls/groups/ParamGroup.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/groups/ParamExtendedEditor.h"
#include "toolkit/controls/groups/ParamGroupDelegate.h"
#include "toolkit/controls/panes/ScrollPane.h"
#include "toolkit/panes/TopControlPane.h"

#include <algorithm>
#include <cstdint>

namespace VY {

using Lock = std::lock_guard<std::recursive_mutex>;

ParamGroup::ParamGroup(const Rect& frame) : Control(frame) {}

ParamGroup::~ParamGroup()
{
    // The editors die with the child panes after this body; rows that other
    // owners keep must not hold on to them.
    const Lock lock(rowsLock_);
    for (const SharedRef<ParamRow>& row : rows_) {
        row->forgetExtendedEditor();
        row->setFocused(false);
    }
}

const char* ParamGroup::getClassId() const
{
    return kClassId;
}

// Only appends: the frame keeps its old height until layoutRows runs. A null row is ignored.
void ParamGroup::addRow(const SharedRef<ParamRow>& row)
{
    if (!row) {
        return;
    }
    const Lock lock(rowsLock_);
    rows_.push_back(row);
}

void ParamGroup::removeAllRows()
{
    // The rows are swapped out under the lock but released only after the child panes are gone,
    // because an editor keeps a plain pointer to a parameter that its row may be the last to hold.
    std::vector<SharedRef<ParamRow>> released;
    {
        const Lock lock(rowsLock_);
        // The edit in progress is discarded, not committed; rows kept by
        // other owners come out with no focus, no hot flag and no editor.
        for (const SharedRef<ParamRow>& row : rows_) {
            row->setFocused(false);
            row->setHot(false);
            row->forgetExtendedEditor();
        }
        hotRow_ = -1;
        focusedRow_ = -1;
        released.swap(rows_);
    }
    // Destroying the children can run code that deletes this group, hence the test before the
    // redraw.
    const PaneRef<ParamGroup> self(this);
    deleteAllChildren();
    released.clear();
    if (self.alive()) {
        requestRedraw();
    }
}

// Returns a counted reference, so the row survives a callback that empties the list. An index of
// -1, used for no row, gives an empty reference like any other index out of range.
SharedRef<ParamRow> ParamGroup::rowRef(int index) const
{
    const Lock lock(rowsLock_);
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) {
        return SharedRef<ParamRow>{};
    }
    return rows_[static_cast<std::size_t>(index)];
}

SharedRef<ParamRow> ParamGroup::rowAt(int index) const
{
    return rowRef(index);
}

int ParamGroup::rowCount() const
{
    const Lock lock(rowsLock_);
    return static_cast<int>(rows_.size());
}

std::vector<SharedRef<ParamRow>> ParamGroup::snapshot() const
{
    const Lock lock(rowsLock_);
    return rows_;
}

bool ParamGroup::findParam(const char* key, SharedRef<Param>& out) const
{
    const Lock lock(rowsLock_);
    for (const SharedRef<ParamRow>& row : rows_) {
        if (row->findParam(key, out)) {
            return true;
        }
    }
    // A miss clears whatever the caller had in out.
    out.reset();
    return false;
}

int ParamGroup::rowIndexOf(const Param* param) const
{
    const Lock lock(rowsLock_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i]->hasParam(param)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Each row takes its height plus a gap of 1, then the height of its open editor. With margin 4 and
// rows 20 high, row 0 covers y 4 to 23, 24 is the gap and row 1 starts at 25; an editor of 50
// under row 0 moves row 1 to 75. Gaps and editors hit no row and give index -1.
ParamGroup::StackedRow ParamGroup::rowUnder(const Point& local) const
{
    const Lock lock(rowsLock_);
    const std::int64_t right = frame().width();
    if (local.x < margin || local.x >= right) {
        return StackedRow{};
    }
    std::int64_t y = margin;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const ParamRow& row = *rows_[i];
        const std::int64_t height = row.getSize().height;
        if (local.y >= y && local.y < y + height) {
            return StackedRow{rows_[i], static_cast<int>(i)};
        }
        y += height + 1;
        if (row.isExtendedEditorOpen()) {
            y += row.getExtendedEditorSize().height;
        }
    }
    return StackedRow{};
}

ParamRow* ParamGroup::rowAtPoint(const Point& local, int* indexOut)
{
    const StackedRow hit = rowUnder(local);
    if (indexOut != nullptr) {
        *indexOut = hit.index;
    }
    // The group's own reference keeps the row alive after `hit` is gone.
    return hit.row.get();
}

// Moves the open editors and fits the frame's bottom to the content; left, top and right stay.
// With margin 4 and two rows of 20, the first with an editor of 50, y ends at 21 + 50 + 21 = 92
// and the frame becomes 8 + 92 = 100 high. The sums are 64-bit and clamped so that they cannot
// wrap.
void ParamGroup::layoutRows()
{
    {
        const Lock lock(rowsLock_);
        std::int64_t y = 0;
        for (const SharedRef<ParamRow>& row : rows_) {
            y += std::int64_t{row->getSize().height} + 1;
            if (row->isExtendedEditorOpen()) {
                row->moveExtendedEditor(Point{margin, static_cast<std::int32_t>(margin + y)});
                y += row->getExtendedEditorSize().height;
            }
        }
        Rect f = frame();
        f.bottom = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{f.top} + 2 * std::int64_t{margin} + y, INT32_MIN, INT32_MAX));
        setFrame(f);
    }
    relayoutScrollPane(false);
}

// Goes to the nearest scroll pane above, which may be several levels up, since a new group height
// changes what it has to scroll. Without one the group marks itself instead.
void ParamGroup::relayoutScrollPane(bool markForRedraw)
{
    for (ControlPane* p = parent(); p != nullptr; p = p->parent()) {
        if (auto* const scroll = dynamic_cast<ScrollPane*>(p)) {
            scroll->layoutChildren();
            if (markForRedraw) {
                scroll->setNeedsRedraw(true);
            }
            return;
        }
    }
    if (markForRedraw) {
        setNeedsRedraw(true);
    }
}

// The row must already report its editor as open, or layoutRows would leave no space for it. When
// the group refuses, the editor still has no parent; the row tests for that and deletes it.
void ParamGroup::openExtendedEditor(ParamRow* row, ParamExtendedEditor* editor)
{
    if (row == nullptr || editor == nullptr || editor->parent() != nullptr) {
        return;
    }
    {
        const Lock lock(rowsLock_);
        std::int64_t y = margin;
        bool found = false;
        for (const SharedRef<ParamRow>& r : rows_) {
            y += std::int64_t{r->getSize().height} + 1;
            if (r.get() == row) {
                found = true;
                // Stops before the row's own editor height is added, so y is the line directly
                // below the row.
                break;
            }
            if (r->isExtendedEditorOpen()) {
                y += r->getExtendedEditorSize().height;
            }
        }
        if (!found) {
            return;
        }
        const auto top = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
        editor->setFrame(Rect{margin, top, margin + editor->frame().width(), top + row->getExtendedEditorSize().height});
        addChild(editor, false);
        // Takes rowsLock_ a second time on this thread, which works because the mutex is
        // recursive.
        layoutRows();
    }
    relayoutScrollPane(true);
}

// The row must have cleared its open flag and pointer before this call; otherwise the layout would
// keep the space and move a deleted pane.
void ParamGroup::closeExtendedEditor(ParamExtendedEditor* editor)
{
    if (editor != nullptr) {
        deleteChild(editor);
    }
    layoutRows();
    relayoutScrollPane(true);
}

void ParamGroup::toggleHotRowEditor(Param* param, ParamCell* cell, int clickCount)
{
    // The reference keeps the row alive while the toggle runs.
    if (const SharedRef<ParamRow> row = rowRef(hotRow_)) {
        row->toggleExtendedEditor(this, cell, param, clickCount);
    }
}

void ParamGroup::cellEditBegan(Param* param, ParamCell* cell)
{
    if (delegate != nullptr) {
        delegate->onEditBegan(this, param, cell);
    }
}

void ParamGroup::cellEditEnded(Param* param, ParamCell* cell)
{
    if (delegate != nullptr) {
        delegate->onEditEnded(this, param, cell);
    }
}

void ParamGroup::setFocusedRow(int index)
{
    if (index == focusedRow_) {
        return;
    }
    const PaneRef<ParamGroup> self(this);
    if (const SharedRef<ParamRow> old = rowRef(focusedRow_)) {
        // Cleared first: a commit that ends up here again finds no row to
        // commit a second time.
        focusedRow_ = -1;
        old->setFocused(false);
        // With cancelEdit set the edited text is dropped; the row still leaves text entry.
        if (!cancelEdit) {
            old->commitEdit();
            if (!self.alive()) {
                return;
            }
        }
    }
    // Looked up after the commit, which may have changed the list. An index without a row simply
    // ends text entry.
    if (const SharedRef<ParamRow> row = rowRef(index)) {
        focusedRow_ = index;
        row->setFocused(true);
    } else {
        focusedRow_ = -1;
    }
}

void ParamGroup::clearFocusedRow()
{
    setFocusedRow(-1);
}

void ParamGroup::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect b = map.toBuffer(local);
    if (intersectRect(map.clip, b).isEmpty()) {
        return;
    }
    const Lock lock(rowsLock_);
    // Iterates over a copy, because the recursive lock does not stop a row's draw on this same
    // thread from changing rows_.
    const std::vector<SharedRef<ParamRow>> rows = rows_;
    std::int64_t y = std::int64_t{b.top} + margin;
    for (const SharedRef<ParamRow>& row : rows) {
        // Filled in beforehand so that a row that leaves the size alone still advances y. A row
        // that reports another height than getSize would be painted out of step with rowUnder.
        RowSize drawn = row->getSize();
        const Point origin{b.left + margin, static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX))};
        row->draw(this, origin, *buffer, &map.clip, &drawn);
        y += std::int64_t{drawn.height} + 1;
        if (row->isExtendedEditorOpen()) {
            y += row->getExtendedEditorSize().height;
        }
    }
}

void ParamGroup::mouseDown(WindowContext* ctx, Point local)
{
    const PaneRef<ParamGroup> self(this);
    groupPressPoint_ = local;
    const StackedRow hit = rowUnder(local);
    if (hit.row) {
        // Set before the row sees the press, because a cell may answer it through
        // toggleHotRowEditor, which acts on the hot row.
        hotRow_ = hit.index;
    }
    // Ends the current text entry before the new press is delivered, so the old value is committed
    // first. The hit row found above stays valid through its counted reference.
    if (focusedRow_ != -1) {
        setFocusedRow(-1);
        if (!self.alive()) {
            return;
        }
    }
    if (hit.row) {
        const bool handled = hit.row->mouseDown(this, ctx, rowPoint(local), wasDoubleClick() ? 2 : 1);
        if (!self.alive()) {
            return;
        }
        if (handled) {
            // Only a handled press takes the keyboard focus; others fall through to the base
            // class.
            if (TopControlPane* const root = topPane()) {
                root->setFocus(this, true);
                if (!self.alive()) {
                    return;
                }
            }
            // The drags of this press arrive at trackMove.
            setTrackingMode(kTrackMove);
            requestRedraw();
            return;
        }
    }
    Control::mouseDown(ctx, local);
}

void ParamGroup::trackMove(WindowContext* ctx, Point local)
{
    // Finds the row from where the press began, so a drag that leaves the row still belongs to it.
    const StackedRow hit = rowUnder(groupPressPoint_);
    if (hit.row) {
        const PaneRef<ParamGroup> self(this);
        const bool handled = hit.row->mouseDragged(this, ctx, rowPoint(groupPressPoint_), pressModifiers_);
        if (!self.alive()) {
            return;
        }
        if (handled) {
            requestRedraw();
            return;
        }
    }
    Control::trackMove(ctx, local);
}

void ParamGroup::mouseUp(WindowContext* ctx, Point local)
{
    // Done first, so tracking has ended even if the row's handler destroys the group.
    endTracking();
    const StackedRow hit = rowUnder(groupPressPoint_);
    if (hit.row) {
        const PaneRef<ParamGroup> self(this);
        const bool handled = hit.row->mouseUp(this, ctx, rowPoint(groupPressPoint_));
        if (!self.alive()) {
            return;
        }
        if (handled) {
            requestRedraw();
            return;
        }
    }
    Control::mouseUp(ctx, local);
}

void ParamGroup::idle(WindowContext* ctx)
{
    if (const SharedRef<ParamRow> row = rowRef(focusedRow_)) {
        row->idle(this, ctx);
    }
}

int ParamGroup::mouseHover(WindowContext* ctx, Point local, const Modifiers& mods)
{
    const StackedRow hit = rowUnder(local);
    // Index -1 for no row takes part in the comparison, so moving off the rows also clears the old
    // hot flag. Moves within one row cause no redraw.
    if (hit.index != hotRow_) {
        if (const SharedRef<ParamRow> old = rowRef(hotRow_)) {
            old->setHot(false);
        }
        if (hit.row) {
            hit.row->setHot(true);
        }
        hotRow_ = hit.index;
        const PaneRef<ParamGroup> self(this);
        requestRedraw();
        if (!self.alive()) {
            return 0;
        }
    }
    if (!hit.row) {
        return 0;
    }
    // A negative code would make the root keep this group as its hover pane
    // wherever the pointer goes.
    return std::max(0, hit.row->cursorAt(this, ctx, rowPoint(local), mods));
}

void ParamGroup::focusLost(bool)
{
    if (const SharedRef<ParamRow> row = rowRef(focusedRow_)) {
        // The group leaves text entry: the row is no longer focused, so a
        // later press or setFocusedRow does not commit it a second time.
        focusedRow_ = -1;
        row->setFocused(false);
        const PaneRef<ParamGroup> self(this);
        // The local reference keeps the row alive during the commit, even if that empties the
        // group.
        row->commitEdit();
        if (!self.alive()) {
            return;
        }
        setNeedsRedraw(true);
    }
}

// The focused row gets the key first. A key it does not handle, or one that arrives with no row
// focused, fires the key event and still returns false, so the caller sees it as unhandled.
bool ParamGroup::keyDown(WindowContext* ctx, int key, const Modifiers& mods)
{
    if (const SharedRef<ParamRow> row = rowRef(focusedRow_)) {
        const PaneRef<ParamGroup> self(this);
        const bool handled = row->keyDown(this, ctx, key, mods);
        if (!self.alive()) {
            return handled;
        }
        if (handled) {
            requestRedraw();
            return true;
        }
    }
    ControlEventInfo info;
    info.eventId = kEventKeyDown;
    info.sender = this;
    fireEventIfBound(info);
    return false;
}

bool ParamGroup::getTooltip(Point local, std::string& text)
{
    const StackedRow hit = rowUnder(local);
    // Without a row under the point the text is left untouched.
    return hit.row && hit.row->getTooltip(this, rowPoint(local), text);
}

} // namespace VY
