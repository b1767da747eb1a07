/*
 * Stacks rows from a data source in a scroll pane, keeps at most one as the selected row and
 * previews drops by moving the rows apart. createContent must run before reload, which clears the
 * selection, has the content make and stack new rows and may then select the first. During a drag,
 * dragOver shifts rows and stores dropIndex_; drop or dragExited clears it, and restack puts the
 * rows back in child order. Delegates and actions can destroy the list, so selectItem, reload,
 * keyDown and drop hold a PaneRef to it.
 */
#include "toolkit/controls/lists/ListControl.h"

#include "core/Logger.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/panes/ScrollPane.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <new>
#include <ostream>

namespace VY {
namespace {

constexpr int kBarWidth = 14;
constexpr int kBarMargin = 4;
constexpr std::uint32_t kViewColour = 0x00780000u;
constexpr int kKeyBackspace = 8;
constexpr int kKeyDelete = 127;
constexpr int kCommandDelete = 3;

LogChannel& dataLog()
{
    return Logger::instance().getChannel("data");
}

LayoutAnchor offsetAnchor(int value)
{
    LayoutAnchor anchor;
    anchor.kind = LayoutAnchor::kOffset;
    anchor.value = value;
    return anchor;
}

void placeRow(ControlPane& row, int top)
{
    const Rect f = row.frame();
    row.setFrame(Rect{f.left, top, f.right, top + f.height()});
}

} // namespace

// Rows.

ListControlItem::ListControlItem() : Control(Rect{}) {}

ListControlItem::~ListControlItem() = default;

const char* ListControlItem::getClassId() const
{
    return kClassId;
}

ListControl* ListControlItem::owningList()
{
    for (ControlPane* p = parent(); p != nullptr; p = p->parent()) {
        if (auto* const list = dynamic_cast<ListControl*>(p)) {
            return list;
        }
    }
    return nullptr;
}

void ListControlItem::renderTree(const Rect& localRect, const Point& origin, ImageBuffer* buffer)
{
    // A dragged row leaves its place empty and is painted only for the drag image, while
    // drawDragImage holds its flag up.
    if (dragging_ && !drawingDragImage_) {
        return;
    }
    Control::renderTree(localRect, origin, buffer);
}

void ListControlItem::mouseDown(WindowContext*, Point)
{
    if (ListControl* const list = owningList()) {
        list->selectItem(this, false);
    }
}

bool ListControlItem::rightMouseDown(WindowContext* ctx, Point local, const Modifiers& mods)
{
    const PaneRef<ListControlItem> self(this);
    ListControl* const list = owningList();
    if (list != nullptr && !selected_) {
        list->selectItem(this, false);
        if (!self.alive()) {
            return true;
        }
        requestRedraw();
    }
    if (list != nullptr) {
        ControlEventInfo info;
        info.eventId = ListControl::kEventRowRightPressed;
        info.sender = this;
        list->fireEventIfBound(info);
        if (!self.alive()) {
            return true;
        }
    }
    // The row's own event 260, then its context menu.
    Control::rightMouseDown(ctx, local, mods);
    return true;
}

void ListControlItem::dragBegan()
{
    dragging_ = true;
}

void ListControlItem::dragCancelled()
{
    dragging_ = false;
}

void ListControlItem::dropped(ControlPane*)
{
    dragging_ = false;
}

void ListControlItem::drawDragImage(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    drawingDragImage_ = true;
    renderTree(localRect, at, buffer);
    drawingDragImage_ = false;
}

// Content.

ListControlContent::ListControlContent(ListControl* owner, const Rect& frame) : Control(frame), owner_(owner) {}

const char* ListControlContent::getClassId() const
{
    return kClassId;
}

// The old rows are deleted first, so a selection must be dropped before the call, as reload does.
// Only rows answered with true and non-null are added: if the source declines index 1 of 3, the
// rows for 0 and 2 become children 0 and 1 and rowCount_ is 2. After a source error the rows made
// so far stay and are laid out; running out of memory is passed on to the caller.
bool ListControlContent::populate(ListControlDataSource* source)
{
    deleteAllChildren();
    rowCount_ = 0;
    bool complete = true;
    try {
        const int count = source != nullptr ? source->getItemCountForListControl(owner_) : 0;
        for (int i = 0; i < count; ++i) {
            ListControlItem* row = nullptr;
            if (source->getItemAtIdxForListControl(owner_, i, row) && row != nullptr) {
                addChild(row, false);
                ++rowCount_;
            }
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        dataLog().error() << "Exception caught while populating datasource: " << e.what() << std::endl;
        complete = false;
    }
    layoutRows();
    layoutChildren();
    return complete;
}

// Heights are read after prepareLayout, which may change them. Rows of 20 and 30 get tops 0 and
// 20, and the content becomes 50 high. Insertion marks go too, so the same pass also undoes a drag
// preview.
void ListControlContent::layoutRows()
{
    const int width = frame().width();
    int y = 0;
    for (ControlPane* child : children()) {
        auto* const row = dynamic_cast<ListControlItem*>(child);
        if (row == nullptr) {
            continue;
        }
        row->prepareLayout();
        const int height = row->frame().height();
        row->setFrame(Rect{0, y, width, y + height});
        row->layoutChildren();
        y += height;
        row->setInsertionMark(false);
    }
    const Rect f = frame();
    setFrame(Rect{f.left, 0, f.right, y});
}

// List.

ListControl::ListControl(const Rect& frame) : Control(frame) {}

ListControl::~ListControl() = default;

const char* ListControl::getClassId() const
{
    return kClassId;
}

void ListControl::createContent(int rightMargin)
{
    Rect bounds;
    getBounds(bounds);
    scrollPane_ = new ScrollPane(this, bounds, kBarWidth, kBarMargin, kViewColour);
    addChild(scrollPane_, true);
    scrollPane_->leftAnchor() = offsetAnchor(0);
    scrollPane_->rightAnchor() = offsetAnchor(-rightMargin);
    scrollPane_->topAnchor() = offsetAnchor(0);
    scrollPane_->bottomAnchor() = offsetAnchor(0);
    // With a right bound of 300 and a margin of 4 the content starts 294 wide. The bar's 14 are
    // not taken off yet; scrollabilityChanged does that when the bar shows.
    content_ = new ListControlContent(this, Rect{0, 0, bounds.right - (rightMargin + 2), bounds.bottom});
    scrollPane_->viewPane()->addChild(content_, false);
    scrollPane_->scrollabilityAction = makeAction(this, &ListControl::scrollabilityChanged);
}

void ListControl::scrollabilityChanged(ScrollPane* pane)
{
    if (content_ == nullptr) {
        return;
    }
    // The rows give the bar room while it shows.
    const Rect f = content_->frame();
    // The change is relative, so this has to run once for each switch: 294 becomes 280 when the
    // bar shows and 294 again when it goes. A second call in the same state would shift the width
    // again.
    const int change = pane->isVerticallyScrollable() ? -kBarWidth : kBarWidth;
    content_->setFrame(Rect{f.left, f.top, f.right + change, f.bottom});
    content_->layoutRows();
}

bool ListControl::reload()
{
    if (content_ == nullptr) {
        dataLog().critical() << "ListControlContent is invalid" << std::endl;
        return false;
    }
    if (!dataSource) {
        dataLog().warning() << "ListControl has not been connected to a datasource. Ignoring load request"
                            << std::endl;
        return false;
    }
    const PaneRef<ListControl> self(this);
    // The source may be replaced by the calls below: this reload keeps its own.
    const SharedRef<ListControlDataSource> source = dataSource;
    if (delegate_ != nullptr) {
        delegate_->willReload();
    }
    // With the reference dropped first, selectItem finds no previous row to deselect and just
    // reports the empty selection. A reload can thus fire selectionAction twice, here and for the
    // first row below.
    selected_ = PaneRef<ListControlItem>();
    selectItem(nullptr, false);
    if (!self.alive()) {
        return false;
    }
    // A false result does not stop the reload: rows made before the error are shown and the first
    // may be selected.
    const bool result = content_->populate(source.get());
    bool selectFirst = true;
    if (delegate_ != nullptr) {
        delegate_->didReload(selectFirst);
    }
    if (selectFirst && self.alive()) {
        if (ListControlItem* const first = itemAt(0)) {
            selectItem(first, false);
        }
    }
    if (self.alive() && scrollPane_ != nullptr) {
        scrollPane_->layoutChildren();
        scrollPane_->setNeedsRedraw(true);
    }
    return result;
}

ListControlItem* ListControl::itemAt(int index) const
{
    if (content_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= content_->children().size()) {
        return nullptr;
    }
    return dynamic_cast<ListControlItem*>(content_->children()[static_cast<std::size_t>(index)]);
}

// The action is also fired for null and for the row already selected, which is switched off and on
// again. Flag and selected_ are set before the report, so the handler sees the new state. The
// focus is taken last, if the list still exists.
void ListControl::selectItem(ListControlItem* row, bool scrollIntoView)
{
    const PaneRef<ListControl> self(this);
    if (ListControlItem* const previous = selected_.get(); previous != nullptr && previous->isSelected()) {
        previous->setSelected(false);
        previous->requestRedraw();
        if (!self.alive()) {
            return;
        }
    }
    selected_ = PaneRef<ListControlItem>(row);
    if (row != nullptr) {
        if (!row->isSelected()) {
            row->setSelected(true);
            row->requestRedraw();
            if (!self.alive()) {
                return;
            }
        }
        if (scrollIntoView && scrollPane_ != nullptr) {
            scrollPane_->scrollRectToVisible(row->frame());
        }
    }
    if (selectionAction) {
        ControlEventInfo info;
        info.reserved = static_cast<std::int32_t>(std::time(nullptr));
        info.eventId = kEventPressed;
        info.sender = this;
        // This is a copy, because the handler may assign another action to the list while this one
        // runs.
        const EventAction action = selectionAction;
        action->invoke(&info);
        if (!self.alive()) {
            return;
        }
    }
    // A list not yet in a window has nobody to take the focus from.
    if (TopControlPane* const root = topPane()) {
        root->setFocus(this, true);
    }
}

void ListControl::removeItems(const std::vector<ListControlItem*>& rows)
{
    // Rows of the last call that nobody adopted since go now.
    std::vector<std::unique_ptr<ListControlItem>> previous = std::move(removed_);
    removed_.clear();
    for (std::unique_ptr<ListControlItem>& row : previous) {
        if (row->parent() != nullptr) {
            (void)row.release(); // back in a tree, which owns it
        }
    }
    previous.clear();
    for (ListControlItem* const row : rows) {
        if (row == nullptr || content_ == nullptr || row->parent() != content_) {
            continue;
        }
        // The selection is cleared without a report: selectionAction does not fire for a removed
        // row.
        if (selected_.get() == row) {
            selected_ = PaneRef<ListControlItem>();
        }
        content_->removeChild(row);
        removed_.emplace_back(row);
    }
}

void ListControl::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect bounds;
    getBounds(bounds);
    Rect area = map.toBuffer(bounds);
    buffer->fillRect(area, background_, 255, &map.clip);
}

bool ListControl::mouseWheel(WindowContext*, Point, const Modifiers&, double, int)
{
    return true;
}

bool ListControl::canDelete() const noexcept
{
    return selected_.get() != nullptr && static_cast<bool>(deleteAction);
}

// Call it after canDelete has answered true; the action is used here without a test.
void ListControl::invokeDelete()
{
    ControlEventInfo info;
    info.sender = this;
    const EventAction action = deleteAction;
    action->invoke(&info);
}

bool ListControl::keyDown(WindowContext* ctx, int key, const Modifiers& mods)
{
    const PaneRef<ListControl> self(this);
    // The delegate sees the key first and can take Delete over from the list.
    if (delegate_ != nullptr && delegate_->handleKeyDown(ctx, key, mods)) {
        return true;
    }
    if (!self.alive()) {
        return true;
    }
    if ((key == kKeyDelete || key == kKeyBackspace) && canDelete()) {
        invokeDelete();
        return true;
    }
    return false;
}

void ListControl::performCommand(int command)
{
    if (delegate_ != nullptr && delegate_->canPerformCommand(command)) {
        delegate_->performCommand(command);
    } else if (command == kCommandDelete && canDelete()) {
        invokeDelete();
    }
}

bool ListControl::canPerformCommand(int command)
{
    if (delegate_ != nullptr && delegate_->canPerformCommand(command)) {
        return true;
    }
    return command == kCommandDelete && canDelete();
}

bool ListControl::dragOver(Control* dragged, WindowContext*, Point local)
{
    if (delegate_ == nullptr || dragged == nullptr || content_ == nullptr || scrollPane_ == nullptr) {
        dropIndex_ = -1;
        return false;
    }
    Rect dragFrame;
    dragged->getDragFrame(dragFrame);
    const int d = dragFrame.height();
    // A dragged height of 40 gives edge zones of 60 and a scroll step of 20; heights below 40 step
    // by 10. The top zone is tested first and wins where the two overlap.
    const double zone = 1.5 * d;
    const int step = std::max(1, d / 20) * 10;
    if (local.y < zone) {
        scrollPane_->autoScrollUp(step);
    } else if (zone > frame().height() - local.y) {
        scrollPane_->autoScrollDown(step);
    } else {
        scrollPane_->stopAutoScroll();
    }

    // In content coordinates: rows above the pointer close up (the dragged
    // one leaves its place), a gap opens where the drop would go.
    const std::int64_t y = std::int64_t{local.y} + scrollPane_->scrollY();
    std::vector<ListControlItem*> rows;
    for (ControlPane* child : content_->children()) {
        if (auto* const row = dynamic_cast<ListControlItem*>(child)) {
            rows.push_back(row);
        }
    }
    // s is the top of the closed-up stack, so a gap from an earlier call does not sway the test.
    // Take rows A, B, C of 20 each with B dragged and y at 30: A goes to 0, B stops the loop at
    // position 1, the gap fills 20 to 40 and C lands at 40. The position counts the dragged row
    // too, so here it means its old place.
    int s = 0;
    std::size_t index = 0;
    for (; index < rows.size(); ++index) {
        ListControlItem* const row = rows[index];
        const int height = row->frame().height();
        if (y < std::int64_t{s} + height) {
            break;
        }
        if (row != dragged) {
            placeRow(*row, s);
            row->setInsertionMark(false);
            s += height;
        }
    }
    const int position = static_cast<int>(index);
    const bool accepted = delegate_->canAcceptDrop(dragged, position);
    if (accepted) {
        dropIndex_ = position;
        s += d;
    } else {
        dropIndex_ = -1; // a refused position is no drop position
    }
    // Just the first row below an accepted gap gets the mark; at the end of the list there is none
    // to carry it.
    bool first = true;
    for (std::size_t i = index; i < rows.size(); ++i) {
        ListControlItem* const row = rows[i];
        if (row == dragged) {
            continue;
        }
        placeRow(*row, s);
        row->setInsertionMark(accepted && first);
        first = false;
        s += row->frame().height();
    }
    // After a refusal the stack has no gap, so the content can shrink by the dragged row's height
    // and the scroll pane must follow.
    if (s != content_->frame().height()) {
        const Rect f = content_->frame();
        content_->setFrame(Rect{f.left, f.top, f.right, f.top + s});
        scrollPane_->layoutChildren();
        scrollPane_->setNeedsRedraw(true);
    }
    return accepted;
}

// Auto-scroll is stopped first, or it could go on after the drag has left. layoutRows then
// restores child order and clears the marks.
void ListControl::restack()
{
    if (scrollPane_ != nullptr) {
        scrollPane_->stopAutoScroll();
    }
    if (content_ != nullptr) {
        content_->layoutRows();
    }
    if (scrollPane_ != nullptr) {
        scrollPane_->layoutChildren();
        scrollPane_->setNeedsRedraw(true);
    }
}

void ListControl::dragExited(Control*, WindowContext*)
{
    dropIndex_ = -1;
    restack();
}

bool ListControl::drop(Control* dragged, WindowContext*, Point)
{
    // The index from the last dragOver decides, not the pointer here. It is reset before the
    // delegate runs, and the delegate is asked again because its answer may have changed. A
    // refused drop ends like an accepted one, with the rows restacked.
    const int index = dropIndex_;
    dropIndex_ = -1;
    const PaneRef<ListControl> self(this);
    bool accepted = false;
    if (delegate_ != nullptr && index != -1 && delegate_->canAcceptDrop(dragged, index)) {
        accepted = delegate_->acceptDrop(dragged, index);
    }
    if (self.alive()) {
        restack();
    }
    return accepted;
}

} // namespace VY
