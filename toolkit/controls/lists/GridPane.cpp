/*
 * Shows a data source's items in stacked sections inside a scroll pane and keeps a list of the
 * selected ones. createContent must run before reload; reload has the content rebuild its
 * sections, carry the selection over and stack them, and then lays out the scroll pane. Clicks,
 * keys and commands end in addToSelection, removeFromSelection or fireAction, which call out to
 * the owner's actions. Such an action may reload or destroy the grid, so methods that go on
 * afterwards hold a PaneRef and test it before they touch a member again.
 */
#include "toolkit/controls/lists/GridPane.h"

#include "core/Logger.h"
#include "toolkit/base/Modifiers.h"
#include "toolkit/controls/buttons/Twirly.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/lists/GridContentHolder.h"
#include "toolkit/controls/lists/GridPaneItem.h"
#include "toolkit/controls/panes/ScrollPane.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <memory>
#include <ostream>

namespace VY {
namespace {

constexpr int kBarWidth = 10;
constexpr int kKeyBackspace = 8;
constexpr int kKeyDelete = 127;
constexpr int kCommandDelete = 3;
/// The height every new section starts with.
constexpr int kNewSectionHeight = 32;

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

bool contains(const std::vector<GridPaneItem*>& list, const GridPaneItem* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

/// Takes an item out of its section (list and children); nothing for a
/// detached item.
void detach(GridPaneItem* item)
{
    ControlPane* const parent = item->parent();
    if (parent == nullptr) {
        return;
    }
    if (auto* const section = dynamic_cast<GridContentHolder*>(parent)) {
        section->forgetItem(item);
    }
    parent->removeChild(item);
}


} // namespace

// Content.

const char* GridPaneContent::getClassId() const
{
    return kClassId;
}

void GridPaneContent::collectItems(std::vector<GridPaneItem*>& items)
{
    items.clear();
    for (ControlPane* child : children()) {
        if (auto* const section = dynamic_cast<GridContentHolder*>(child)) {
            items.insert(items.end(), section->items().begin(), section->items().end());
        }
    }
}

// The old items live in this method's list, not in populateSections, so that the ones still
// unmatched can be deleted after a throw. The same cleanup serves the early return for a grid that
// an action destroyed: it uses locals alone, as this content is then gone too.
bool GridPaneContent::populate(GridPane& grid, GridPaneDataSource& source)
{
    // The previously selected items, detached and kept until a new item
    // takes their place or they are reported deselected.
    std::vector<GridPaneItem*> old;
    auto destroyOld = [&old] {
        for (GridPaneItem* item : old) {
            delete item;
        }
        old.clear();
    };
    try {
        const bool built = populateSections(grid, source, old);
        destroyOld();
        return built;
    } catch (const std::exception& e) {
        dataLog().error() << "Exception caught while populating datasource: " << e.what() << std::endl;
        destroyOld();
        return false;
    }
}

bool GridPaneContent::populateSections(GridPane& grid, GridPaneDataSource& source, std::vector<GridPaneItem*>& old)
{
    Rect start;
    getBounds(start);
    start.bottom = kNewSectionHeight;
    // Once each: an item may be in the selection twice.
    for (GridPaneItem* item : grid.selection_) {
        // A pointer listed twice would be deleted twice further down.
        if (!contains(old, item)) {
            old.push_back(item);
        }
    }
    grid.selection_.clear();
    // Detaching has to come before deleteAllChildren, which would otherwise destroy these items
    // with their sections and leave isSameItem comparing against dead ones.
    for (GridPaneItem* item : old) {
        detach(item);
    }
    deleteAllChildren();

    // A new item that stands for a previously selected one is selected
    // again, without a report.
    auto carrySelection = [&](GridPaneItem* item) {
        // The first match wins, and the old item is erased and deleted at once, so it can stand
        // for one new item at most. Matches are pushed in build order, which can move the
        // Shift-click anchor: with C and then A selected, the rebuilt list reads A, C and the
        // anchor is C instead of A.
        for (auto it = old.begin(); it != old.end(); ++it) {
            if (source.isSameItem(&grid, item, *it)) {
                GridPaneItem* const replaced = *it;
                old.erase(it);
                delete replaced;
                grid.selection_.push_back(item);
                item->setSelected(true);
                return;
            }
        }
    };
    // Whatever the source made is owned before its answer is looked at, so an item left behind
    // with a false answer is deleted. A null item counts as left out too.
    auto makeItem = [&](std::int32_t section, std::int32_t index) {
        GridPaneItem* made = nullptr;
        const bool ok = source.itemAt(&grid, section, index, made);
        std::unique_ptr<GridPaneItem> item(made);
        if (!ok) {
            item.reset();
        }
        return item;
    };

    if (source.hasSections(&grid)) {
        const std::int32_t sections = source.numberOfSections(&grid);
        for (std::int32_t i = 0; i < sections; ++i) {
            auto section = std::make_unique<CategorizedContentHolder>(start, i);
            section->createContent();
            std::string title;
            if (source.titleForSection(&grid, i, title)) {
                section->title = title;
            }
            const std::int32_t count = source.numberOfItemsInSection(&grid, i);
            for (std::int32_t j = 0; j < count; ++j) {
                if (std::unique_ptr<GridPaneItem> item = makeItem(i, j)) {
                    carrySelection(item.get());
                    section->addItem(item.release());
                }
            }
            const bool expanded = source.isSectionExpanded(&grid, i);
            section->twirly()->setOpen(expanded);
            section->twirly()->setPosition(expanded ? 1.0 : 0.0);
            section->layoutItems();
            addChild(section.release(), false);
        }
    } else {
        Rect frame = start;
        // With the default margin of 12 the right edge moves in by 22.
        frame.right -= grid.margin + 10;
        auto section = std::make_unique<FlatContentHolder>(frame);
        section->createContent();
        const std::int32_t count = source.numberOfItemsInSection(&grid, 0);
        for (std::int32_t j = 0; j < count; ++j) {
            if (std::unique_ptr<GridPaneItem> item = makeItem(0, j)) {
                carrySelection(item.get());
                section->addItem(item.release());
            }
        }
        section->layoutItems();
        addChild(section.release(), false);
    }

    const PaneRef<GridPane> gridAlive(&grid);
    // What is left in old has no successor. Each item leaves the list and gets its own owner
    // before the report, so it outlives the action that receives it as sender and the cleanup in
    // populate can't delete it again. selection_ was emptied earlier; removeFromSelection is
    // called for the flag and the report. If the action destroyed the grid, this content went with
    // it, so layoutSections must not run.
    while (!old.empty()) {
        GridPaneItem* const item = old.front();
        old.erase(old.begin());
        const std::unique_ptr<GridPaneItem> destroyed(item);
        grid.removeFromSelection(item);
        if (!gridAlive.alive()) {
            return false;
        }
    }
    layoutSections();
    return true;
}

// Each section is laid out first because its height is read from the result. For a content 400
// wide whose bounds start at 0, sections run from 8 to 390 across; heights of 100 and 50 put them
// at 0 to 100 and 100 to 150, and the content ends up 150 high. Without sections the height
// becomes 0.
void GridPaneContent::layoutSections()
{
    Rect f = frame();
    f.top = 0;
    f.bottom = kNewSectionHeight;
    setFrame(f);
    Rect b;
    getBounds(b);
    std::int32_t y = 0;
    for (ControlPane* child : children()) {
        auto* const section = dynamic_cast<GridContentHolder*>(child);
        if (section == nullptr) {
            continue;
        }
        section->layoutItems();
        const std::int32_t height = section->frame().height();
        section->setFrame(Rect{2 * (b.left + 4), y, b.right + b.left - 10, y + height});
        y = section->frame().bottom;
    }
    f.bottom = y;
    setFrame(f);
}

// Grid.

GridPane::GridPane(const Rect& frame) : Control(frame) {}

GridPane::~GridPane()
{
    // Nothing is kept here. These items are detached, so no section would delete them with the
    // pane tree.
    destroyRemovedItems({});
}

const char* GridPane::getClassId() const
{
    return kClassId;
}

// A second call does nothing. Both raw pointers stay usable after release because the pane tree
// then owns the panes. With bounds from 0 to 400 and the default margin of 12 the content's right
// edge starts at 377; its height is provisional until layoutSections sets it to the stack's.
void GridPane::createContent()
{
    if (scrollPane_ != nullptr) {
        return;
    }
    Rect b;
    getBounds(b);
    auto scroll = std::make_unique<ScrollPane>(this, b, kBarWidth, 0, 0u);
    scroll->leftAnchor() = offsetAnchor(0);
    scroll->topAnchor() = offsetAnchor(margin);
    scroll->rightAnchor() = offsetAnchor(-margin);
    scroll->bottomAnchor() = offsetAnchor(-margin);
    scrollPane_ = scroll.get();
    addChild(scroll.release(), true);
    auto content = std::make_unique<GridPaneContent>(Rect{b.left, b.top, b.right - (margin + 11), b.bottom}, this);
    content_ = content.get();
    scrollPane_->viewPane()->addChild(content.release(), false);
}

bool GridPane::reload()
{
    if (content_ == nullptr) {
        dataLog().critical() << "GridPaneContent is invalid" << std::endl;
        return false;
    }
    if (!dataSource) {
        dataLog().warning() << "GridPane has not been connected to a datasource. Ignoring load request" << std::endl;
        return false;
    }
    // This reference keeps the source alive while populate uses it, even if a deselect action
    // assigns another one to the grid.
    const SharedRef<GridPaneDataSource> source = dataSource;
    const PaneRef<GridPane> self(this);
    const bool rebuilt = content_->populate(*this, *source);
    if (!self.alive()) {
        return rebuilt;
    }
    scrollPane_->layoutChildren();
    scrollPane_->setNeedsRedraw(true);
    return rebuilt;
}

void GridPane::fireAction(const EventAction& action, Control* sender)
{
    if (!action) {
        return;
    }
    ControlEventInfo info;
    // The time in seconds, cut to 32 bits.
    info.reserved = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::time(nullptr)));
    info.eventId = 0;
    info.sender = sender;
    const EventAction held = action; // the action may replace the grid's
    invokeAction(held, &info);
}

void GridPane::takeFocus()
{
    if (TopControlPane* const root = topPane()) {
        root->setFocus(this, true);
    }
}

// There is no check for an item already selected: a second call adds a second entry, so
// itemClicked and selectRange test first. The action comes last, when the flag and the list
// already agree, and nothing here touches the grid after it.
void GridPane::addToSelection(GridPaneItem* item)
{
    if (item == nullptr) {
        return;
    }
    item->setSelected(true);
    selection_.push_back(item);
    fireAction(itemSelectedAction, item);
}

void GridPane::removeFromSelection(GridPaneItem* item)
{
    if (item == nullptr) {
        return;
    }
    item->setSelected(false);
    std::erase(selection_, item);
    fireAction(itemDeselectedAction, item);
}

void GridPane::itemClicked(GridPaneItem* item)
{
    if (item == nullptr) {
        return;
    }
    // An action may rebuild the grid: the grid and the item are checked
    // before each use.
    const PaneRef<GridPane> self(this);
    const PaneRef<GridPaneItem> clicked(item);
    auto bothAlive = [&] { return self.alive() && clicked.alive(); };
    takeFocus();
    if (!bothAlive()) {
        return;
    }
    const bool selected = contains(selection_, item);
    // The window's keys as its binding last saw them.
    const Modifiers mods = currentModifiers;
    if (mods.command) {
        if (selected) {
            removeFromSelection(item);
        } else {
            addToSelection(item);
        }
    } else if (mods.shift) {
        selectRange(item);
    } else if (selected && selection_.size() == 1) {
        removeFromSelection(item); // a plain click on the only selected item
    } else {
        // The front is read afresh on each pass, because an action may change the list meanwhile.
        // With A and B selected, a plain click on A reports both deselected and then A selected.
        while (self.alive() && !selection_.empty()) {
            removeFromSelection(selection_.front());
        }
        if (bothAlive()) {
            addToSelection(item);
        }
    }
    if (bothAlive()) {
        fireAction(itemClickedAction, item);
    }
}

// The range is added in display order, whichever end was clicked, and items already selected are
// skipped to avoid double entries. With items A to E and B selected, a Shift-click on D adds C and
// D, so D is the next anchor. With D selected, a Shift-click on B adds B and C, and C becomes the
// anchor.
void GridPane::selectRange(GridPaneItem* item)
{
    GridPaneItem* const anchor = selection_.empty() ? nullptr : selection_.back();
    if (item == nullptr || anchor == item) {
        return;
    }
    if (anchor == nullptr) {
        addToSelection(item);
        return;
    }
    if (content_ == nullptr) {
        return;
    }
    std::vector<GridPaneItem*> all;
    content_->collectItems(all);
    const auto a = std::find(all.begin(), all.end(), anchor);
    const auto b = std::find(all.begin(), all.end(), item);
    if (a == all.end() || b == all.end()) {
        return;
    }
    std::vector<PaneRef<GridPaneItem>> range;
    for (auto it = std::min(a, b); it <= std::max(a, b); ++it) {
        range.emplace_back(*it);
    }
    const PaneRef<GridPane> self(this);
    for (const PaneRef<GridPaneItem>& entry : range) {
        GridPaneItem* const next = entry.get(); // an action may have destroyed it
        if (!self.alive()) {
            return;
        }
        if (next != nullptr && !contains(selection_, next)) {
            addToSelection(next);
        }
    }
}

void GridPane::selectItem(GridPaneItem* item)
{
    if (item == nullptr) {
        return;
    }
    const PaneRef<GridPane> self(this);
    const PaneRef<GridPaneItem> chosen(item);
    // The item itself stays selected without a report when it can. From A, item, B the loop drops
    // A at the front, then, with the item in front, B at the back. If the list holds the item
    // twice and nothing else, removeFromSelection erases both entries and the item is selected
    // anew below.
    while (self.alive() && !selection_.empty() && !(selection_.size() == 1 && selection_.front() == item)) {
        removeFromSelection(selection_.front() != item ? selection_.front() : selection_.back());
    }
    if (!self.alive() || !chosen.alive()) {
        return;
    }
    if (selection_.empty()) {
        addToSelection(item);
        if (!self.alive() || !chosen.alive()) {
            return;
        }
    }
    if (scrollPane_ != nullptr && content_ != nullptr && content_->isAncestorOf(item)) {
        // The scroll pane scrolls by content coordinates.
        Rect r;
        item->getFrameInWindow(r);
        content_->windowToLocal(r);
        scrollPane_->scrollRectToVisible(r);
        scrollPane_->setNeedsRedraw(true);
    }
}

void GridPane::clearSelection()
{
    const PaneRef<GridPane> self(this);
    takeFocus();
    while (self.alive() && !selection_.empty()) {
        removeFromSelection(selection_.front());
    }
}

void GridPane::destroyRemovedItems(const std::vector<GridPaneItem*>& keep)
{
    for (GridPaneItem* item : removedItems_) {
        // An item handed in again is kept, not destroyed under its new
        // holder.
        if (!contains(keep, item)) {
            delete item;
        }
    }
    removedItems_.clear();
}

void GridPane::removeItems(const std::vector<GridPaneItem*>& items)
{
    std::vector<GridPaneItem*> given = items; // `items` may be removedItems itself
    std::erase(given, nullptr);
    // This call clears removedItems_, which is why the work goes on with the copy. With A and B
    // held and B and C handed in, A is deleted and the list becomes B, C.
    destroyRemovedItems(given);
    removedItems_ = given;
    const PaneRef<GridPane> self(this);
    for (GridPaneItem* item : given) {
        if (contains(selection_, item)) {
            removeFromSelection(item);
            if (!self.alive()) {
                return;
            }
        }
        // Out of the section's list too: the list must not name an item
        // the section no longer holds.
        detach(item);
    }
}

void GridPane::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    Rect area = map.toBuffer(local);
    if (translucentBackground) {
        buffer->fillRect(area, kTranslucentColour, kTranslucentAlpha, &map.clip);
    } else {
        buffer->fillRect(area, kOpaqueColour, 255, &map.clip);
    }
}

bool GridPane::keyDown(WindowContext*, int key, const Modifiers&)
{
    // With nothing to delete, the key falls through to the event below and is returned as
    // unhandled, like other keys.
    if ((key == kKeyDelete || key == kKeyBackspace) && hasDeleteWork()) {
        fireAction(deleteAction, this);
        return true;
    }
    ControlEventInfo info;
    info.eventId = kEventKeyDown;
    info.sender = this;
    fireEventIfBound(info);
    return false;
}

void GridPane::performCommand(int command)
{
    if (command == kCommandDelete && hasDeleteWork()) {
        fireAction(deleteAction, this);
    }
}

bool GridPane::canPerformCommand(int command)
{
    return command == kCommandDelete && hasDeleteWork();
}

// Sections come first, then the scroll pane: it has to work with the content height that
// layoutSections has just set.
void GridPane::childChanged(ControlPane* sender)
{
    if (dynamic_cast<Twirly*>(sender) == nullptr) {
        ControlPane::childChanged(sender);
        return;
    }
    if (content_ != nullptr) {
        content_->layoutSections();
    }
    if (scrollPane_ != nullptr) {
        scrollPane_->layoutChildren();
    }
    setNeedsRedraw(true);
}

} // namespace VY
