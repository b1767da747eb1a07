/*
 * Turns presses on a grid cell into calls on the grid above it, and keeps the selected flag the
 * grid sets. The path runs from mouseDown through owningGrid to GridPane::itemClicked, which
 * changes the selection and comes back through setSelected to store the flag and redraw. Those
 * calls may destroy the item, so both mouse handlers hold a PaneRef to it.
 */
#include "toolkit/controls/lists/GridPaneItem.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"

void Selectable::setSelected(bool selected)
{
    selected_ = selected;
    selectionChanged(selected);
    if (control_ != nullptr) {
        control_->requestRedraw();
    }
}

void Selectable::selectionChanged(bool) {}

bool Selectable::isSelected() const
{
    return selected_;
}

namespace VY {
namespace {

constexpr std::uint32_t kPressed = 0xFFFFFFFFu;
constexpr std::uint32_t kIdle = 0xFF00FF00u;

} // namespace

GridPaneItem::GridPaneItem(const Rect& frame) : Control(frame), Selectable(this) {}

const char* GridPaneItem::getClassId() const
{
    return kClassId;
}

GridPane* GridPaneItem::owningGrid() const
{
    for (ControlPane* p = parent(); p != nullptr; p = p->parent()) {
        if (auto* const grid = dynamic_cast<GridPane*>(p)) {
            return grid;
        }
    }
    return nullptr;
}

void GridPaneItem::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    Rect area = map.toBuffer(local);
    buffer->fillRect(area, getTrackingMode() == kTrackDrag ? kPressed : kIdle, 255, &map.clip);
}

void GridPaneItem::sizeToFit()
{
    const Rect f = frame();
    setFrame(Rect{f.left, f.top, f.left + kWidth, f.top + kHeight});
}

void GridPaneItem::endTracking()
{
    setTrackingMode(kNotTracking);
    redrawNow();
}

void GridPaneItem::mouseDown(WindowContext*, Point)
{
    const PaneRef<GridPaneItem> self(this);
    redrawNow();
    GridPane* const grid = self.alive() ? owningGrid() : nullptr;
    if (grid == nullptr) {
        return;
    }
    // A double press skips itemClicked, so it does not change the selection again.
    if (wasDoubleClick()) {
        grid->fireAction(grid->itemDoubleClickedAction, this);
    } else {
        grid->itemClicked(this);
    }
}

bool GridPaneItem::rightMouseDown(WindowContext* ctx, Point local, const Modifiers& mods)
{
    const PaneRef<GridPaneItem> self(this);
    // The walk goes on past the first grid, so an enclosing grid further out gets the event too.
    // For an unselected item itemClicked comes before the event, which lets a handler act on the
    // new selection.
    for (ControlPane* p = parent(); p != nullptr && self.alive(); p = p->parent()) {
        auto* const grid = dynamic_cast<GridPane*>(p);
        if (grid == nullptr) {
            continue;
        }
        const PaneRef<GridPane> gridAlive(grid);
        if (!isSelected()) {
            grid->itemClicked(this);
            if (!self.alive() || !gridAlive.alive()) {
                return true;
            }
            grid->takeFocus();
            setNeedsRedraw(true);
            // Outside a timer tick the new look is painted at once and the redraw request
            // withdrawn; inside one the request stays set.
            if (!inTimerTick) {
                redrawNow();
                if (!self.alive()) {
                    return true;
                }
                setNeedsRedraw(false);
            }
        }
        if (!gridAlive.alive()) {
            return true;
        }
        ControlEventInfo info;
        info.eventId = GridPane::kEventItemRightPressed;
        info.sender = this;
        grid->fireEventIfBound(info);
    }
    if (!self.alive()) {
        return true;
    }
    ControlEventInfo own;
    own.eventId = kEventRightPressed;
    own.sender = this;
    fireEventIfBound(own);
    if (self.alive()) {
        // Control's own handler is passed over here, as the item's event has already been fired
        // above.
        ControlPane::rightMouseDown(ctx, local, mods);
    }
    return true;
}

} // namespace VY
