/*
 * Lays out a grid's sections in rows, with or without a folding header. Items are held twice, as
 * child panes and in an ordered list: layout places the children but takes the item count from the
 * list, so both must hold the same items when layoutItems runs. A titled section needs
 * createContent before it can fold. A double press in its header is passed to the twirly, whose
 * activation comes back through childActivated and is reported to the grid. Folding does not lay
 * out again here, so that is left to whoever handles the grid's action.
 */
#include "toolkit/controls/lists/GridContentHolder.h"

#include "toolkit/controls/buttons/Twirly.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/controls/lists/GridPaneItem.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <algorithm>

namespace VY {
namespace {

constexpr std::uint32_t kOpenTop = 0xFF393021u;
constexpr std::uint32_t kOpenBottom = 0xFF786443u;
constexpr std::uint32_t kClosedTop = 0xFF5E5D62u;
constexpr std::uint32_t kClosedBottom = 0xFF3D3E40u;
constexpr std::uint32_t kTitleColour = 0xFFFFFFFFu;
constexpr int kTitleLeft = 22;
constexpr Rect kTwirlyFrame{1, 4, 18, 16};
constexpr std::uint32_t kTwirlyTop = 0xB3B3B3u;
constexpr std::uint32_t kTwirlyBottom = 0x999999u;

/// The items among a section's children, in child order.
std::vector<GridPaneItem*> itemChildren(const ControlPane& section)
{
    // The cast skips children that are not items, such as the twirly. The result is a separate
    // vector, so the layout loops do not walk the child list while they change items.
    std::vector<GridPaneItem*> items;
    for (ControlPane* child : section.children()) {
        if (auto* const item = dynamic_cast<GridPaneItem*>(child)) {
            items.push_back(item);
        }
    }
    return items;
}

/// Moves the frame's top to 0, keeping its bottom.
void topToZero(ControlPane& pane)
{
    Rect f = pane.frame();
    f.top = 0;
    pane.setFrame(f);
}

void setBottom(ControlPane& pane, std::int64_t bottom)
{
    Rect f = pane.frame();
    f.bottom = static_cast<std::int32_t>(std::clamp<std::int64_t>(bottom, INT32_MIN, INT32_MAX));
    pane.setFrame(f);
}

// Edges are summed in 64 bits and then clamped one by one, so a far-off item is cut short at the
// int32 limit instead of wrapping to a negative position.
Rect itemFrame(std::int64_t left, std::int64_t top, int width, int height)
{
    auto held = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    return Rect{held(left), held(top), held(left + width), held(top + height)};
}

} // namespace

// Section base.

GridContentHolder::GridContentHolder(const Rect& frame)
    : Control(frame), items_(std::make_unique<std::vector<GridPaneItem*>>())
{
}

GridContentHolder::~GridContentHolder() = default;

GridPane* GridContentHolder::owningGrid() const
{
    // Other panes may lie between the section and its grid. A section not yet attached to one gets
    // null, which callers must check.
    for (ControlPane* p = parent(); p != nullptr; p = p->parent()) {
        if (auto* const grid = dynamic_cast<GridPane*>(p)) {
            return grid;
        }
    }
    return nullptr;
}

void GridContentHolder::mouseDown(WindowContext*, Point)
{
    GridPane* const grid = owningGrid();
    if (grid != nullptr && !wasDoubleClick()) {
        grid->clearSelection();
    }
}

void GridContentHolder::addItem(GridPaneItem* item)
{
    if (item == nullptr) {
        return;
    }
    // There is no check for duplicates: an item added twice is listed twice and upsets the count
    // that layout relies on.
    items_->push_back(item);
    addChild(item, false);
}

bool GridContentHolder::forgetItem(const GridPaneItem* item)
{
    const auto before = items_->size();
    // Removes every occurrence and compares only addresses, so the item itself is not read.
    std::erase(*items_, item);
    return items_->size() != before;
}

void GridContentHolder::resetItems()
{
    // Only the list is replaced, and the items stay children. A reference obtained earlier from
    // items() is invalid after this.
    items_ = std::make_unique<std::vector<GridPaneItem*>>();
}

// Titled section.

CategorizedContentHolder::CategorizedContentHolder(const Rect& frame, std::int32_t sectionIndex)
    : GridContentHolder(frame), sectionIndex(sectionIndex)
{
}

const char* CategorizedContentHolder::getClassId() const
{
    return kClassId;
}

void CategorizedContentHolder::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr || sectionIndex < 0) {
        return;
    }
    const DrawMapping map(localRect, at);
    const Rect header = map.toBuffer(Rect{0, 0, frame().width(), kHeaderHeight});
    // Before createContent there is no twirly, and the header is drawn as closed.
    const bool open = twirly_ != nullptr && twirly_->isOpen();
    buffer->fillGradientV(header, Gradient{open ? kOpenTop : kClosedTop, open ? kOpenBottom : kClosedBottom, true, false},
                          &map.clip);
    if (title.empty()) {
        return;
    }
    // The renderer is made at the first draw that has a title and is then kept for later draws.
    if (renderer_ == nullptr) {
        renderer_ = std::make_unique<TextRenderer>(12.0f);
        renderer_->useDefaultFont();
    }
    int width = 0;
    int height = 0;
    renderer_->measure(title.c_str(), width, height);
    // Text 15 pixels high starts (21 - 15) / 2 = 3 pixels below the header's top.
    renderer_->draw(*buffer, title.c_str(), header.left + kTitleLeft, header.top + (kHeaderHeight - height) / 2,
                    &kTitleColour, &map.clip);
}

void CategorizedContentHolder::mouseDown(WindowContext* ctx, Point local)
{
    if (local.y >= kHeaderHeight) {
        GridContentHolder::mouseDown(ctx, local);
        return;
    }
    // In the header only a double press folds (a press on the twirly
    // itself reaches the twirly).
    if (wasDoubleClick() && twirly_ != nullptr) {
        // parentToLocal converts the point in place, so it works on a copy. Going through the
        // twirly's own mouseDown lets a header press fold the section the same way as a press on
        // the triangle.
        Point inTwirly = local;
        twirly_->parentToLocal(inTwirly);
        twirly_->mouseDown(ctx, inTwirly);
    }
}

void CategorizedContentHolder::childActivated(ControlPane* sender, int code)
{
    // The grid's action may destroy this section. The reference detects that, and no member or
    // base method may be used once it is no longer alive.
    const PaneRef<CategorizedContentHolder> self(this);
    if (sender != nullptr && sender == twirly_) {
        if (GridPane* const grid = owningGrid()) {
            grid->fireAction(grid->sectionToggledAction, this);
            if (!self.alive()) {
                return;
            }
        }
        setNeedsRedraw(true);
    }
    ControlPane::childActivated(sender, code);
}

void CategorizedContentHolder::createContent()
{
    // Cleared before the children are deleted, as the twirly is one of them and the pointer would
    // dangle. The list is replaced for the same reason: its items die here too.
    twirly_ = nullptr;
    deleteAllChildren();
    resetItems();
    auto twirly = std::make_unique<Twirly>(this, kTwirlyFrame, kTwirlyTop, kTwirlyBottom);
    twirly->setOpen(false);
    twirly->setPosition(0.0);
    twirly->setId(sectionIndex);
    twirly_ = twirly.get();
    // The child list takes ownership, and twirly_ remains a plain pointer to the same object.
    addChild(twirly.release(), false);
    layoutItems();
}

void CategorizedContentHolder::layoutItems()
{
    // With the top at 0 the bottom equals the height, so y can be stored directly as the bottom.
    // The section's earlier vertical position is lost, so it must be placed again afterwards.
    topToZero(*this);
    std::int64_t y = 2;
    bool expanded = true;
    if (twirly_ != nullptr) {
        y = kClosedHeight;
        setBottom(*this, kClosedHeight);
        expanded = twirly_->isOpen();
    }
    const std::int64_t sectionWidth = frame().width();
    const auto count = static_cast<std::int64_t>(items().size());
    std::int64_t columns = 1;
    std::int64_t pitch = 0;
    std::int64_t i = 0;
    for (GridPaneItem* item : itemChildren(*this)) {
        item->sizeToFit();
        const int w = item->frame().width();
        const int h = item->frame().height();
        // The first item alone fixes the columns and the pitch for the whole section. With width
        // 400 and items 100 wide, (400 + 12 - 12 * 4) / 100 gives 3 columns at x = 0, 112 and 224.
        if (i == 0) {
            y += 9;
            // A section narrower than one item still shows one column.
            columns = w > 0 ? (sectionWidth + 12 - 12 * (sectionWidth / w)) / w : 1;
            columns = std::max<std::int64_t>(columns, 1);
            pitch = std::int64_t{w} + 12;
        }
        const std::int64_t c = i % columns;
        item->setFrame(itemFrame(c * pitch, y, w, h));
        // A row ends at its last column or at the last item, and the item ending it sets the step,
        // so items in a row should share one height. Five items 80 high in 3 columns under a
        // twirly have rows at 33 and 125, and y ends at 217.
        if (c == columns - 1 || i == count - 1) {
            y += std::int64_t{h} + 12;
        }
        item->layoutChildren();
        ++i;
    }
    // When closed, the height of 24 set above stays, although the items have been placed. An open
    // section without items is also 24 high.
    if (expanded) {
        setBottom(*this, y);
    }
}

// Flat section.

const char* FlatContentHolder::getClassId() const
{
    return kClassId;
}

void FlatContentHolder::createContent()
{
    resetItems();
    layoutItems();
}

void FlatContentHolder::layoutItems()
{
    topToZero(*this);
    std::int64_t y = 2;
    const std::int64_t sectionWidth = frame().width();
    const auto count = static_cast<std::int64_t>(items().size());
    std::int64_t columns = 1;
    std::int64_t pitch = 0;
    std::int64_t i = 0;
    for (GridPaneItem* item : itemChildren(*this)) {
        item->sizeToFit();
        const int w = item->frame().width();
        const int h = item->frame().height();
        std::int64_t inset = 0;
        // Again the first item decides. With width 350 and items 100 wide there are 3 columns, and
        // the pitch is 358 / 3 = 119.
        if (i == 0) {
            y += 5;
            // A section narrower than one item still shows one column.
            columns = std::max<std::int64_t>(w > 0 ? sectionWidth / w : 1, 1);
            pitch = (sectionWidth + 8) / columns;
        }
        // Computed from each item's own width, so a narrower item is centred too. At pitch 119, a
        // width of 100 gives inset 9 and a width of 80 gives 19.
        inset = (pitch - w) / 2;
        const std::int64_t c = i % columns;
        item->setFrame(itemFrame(c * pitch + inset, y, w, h));
        if (c == columns - 1 || i == count - 1) {
            y += std::int64_t{h} + 8;
        }
        ++i;
    }
    // There is no folding here, so the height always follows the rows. Without items it is 2.
    setBottom(*this, y);
}

} // namespace VY
