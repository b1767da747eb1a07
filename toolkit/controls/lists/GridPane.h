// Include circle with GridContentHolder, GridPaneItem: the grid makes them, and they ask it for layout.
#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/controls/lists/GridPaneDataSource.h"
#include "toolkit/panes/Control.h"

#include <cstdint>
#include <vector>

class ScrollPane;

namespace VY {

class GridPane;
class GridPaneItem;

/// The scrolled content of a GridPane: its sections stacked without gaps.
class GridPaneContent : public Control {
public:
    static constexpr const char* kClassId = "com.vy.grid.content";

    GridPaneContent(const Rect& frame, GridPane* grid) : Control(frame), grid_(grid) {}

    const char* getClassId() const override;
    /// Empties `items`, then appends the items of every section (sections
    /// in child order, items in each section's order: the display order).
    virtual void collectItems(std::vector<GridPaneItem*>& items);

    /// Rebuilds the sections from the data source; the selection survives
    /// through isSameItem. False when the source threw (the sections built
    /// so far stay).
    bool populate(GridPane& grid, GridPaneDataSource& source);
    /// Lays out every section at the current width and stacks them from the
    /// top; the content's height becomes the stack's.
    void layoutSections();

    GridPane* grid() const noexcept { return grid_; }

private:
    bool populateSections(GridPane& grid, GridPaneDataSource& source, std::vector<GridPaneItem*>& old);

    GridPane* grid_; ///< not owned
};

/// The toolkit's scrolling grid of item controls, in titled sections that
/// fold or in one flat section, with a multiple selection (click,
/// Ctrl-click, Shift-click, right-click) reported through actions.
///
/// Owners call createContent once, assign the data source and the actions,
/// and reload whenever the source changes; a reload is the only way items
/// enter the grid. Every action is called with an event whose first field
/// is the time in seconds, whose id is 0 and whose sender is the item, the
/// section or the grid. A right press on an item also fires event 261 (the
/// item as sender) through the grid's own event map.
class GridPane : public Control {
public:
    using EventAction = SharedRef<ActionType<ControlEventInfo>>;

    static constexpr const char* kClassId = "com.vy.pane.grid";
    /// An item was right-pressed.
    static constexpr std::uint32_t kEventItemRightPressed = 261;
    static constexpr std::uint32_t kTranslucentColour = 0xFF0A0A0Au;
    static constexpr int kTranslucentAlpha = 210;
    static constexpr std::uint32_t kOpaqueColour = 0xFF080808u;

    /// Nothing inside yet: call createContent.
    explicit GridPane(const Rect& frame);
    /// Destroys the items held since removeItems.
    ~GridPane() override;

    const char* getClassId() const override;
    /// The scroll pane (10-pixel bar, anchored left 0, top +margin, right
    /// and bottom -margin) and the content inside it.
    virtual void createContent();
    /// Rebuilds the content from the data source; false without content or
    /// source (logged on "data") or when the source threw.
    bool reload();

    /// Makes `item` the only selected item and scrolls it into view.
    void selectItem(GridPaneItem* item);
    /// Takes the items out of the grid (deselecting them) before their
    /// files go; they stay alive, detached, until the next removeItems or
    /// the grid's end. The owner reloads afterwards.
    void removeItems(const std::vector<GridPaneItem*>& items);
    /// Gives the grid the focus and deselects every item.
    void clearSelection();
    /// Selects (reported by itemSelectedAction).
    void addToSelection(GridPaneItem* item);
    /// Deselects every occurrence (reported by itemDeselectedAction, also
    /// when it was not selected).
    void removeFromSelection(GridPaneItem* item);
    /// A press on an item: Ctrl toggles it, Shift selects the range from the
    /// anchor (the last selected), a plain click selects it alone (or
    /// deselects it when it is the only one); then itemClickedAction.
    void itemClicked(GridPaneItem* item);
    /// Selects every item from the anchor to `item` in display order.
    void selectRange(GridPaneItem* item);

    /// The root pane's keyboard focus goes to the grid.
    void takeFocus();
    /// Invokes `action` (when set) with an event from `sender`.
    void fireAction(const EventAction& action, Control* sender);

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// Delete and Backspace with a selection fire deleteAction.
    bool keyDown(WindowContext* ctx, int key, const Modifiers& mods) override;
    /// Delete (3) fires deleteAction when there is a selection.
    void performCommand(int command) override;
    bool canPerformCommand(int command) override;
    /// A twirly ended its turn: the sections are stacked again.
    void childChanged(ControlPane* sender) override;

    /// The selected items in the order they were added; the last one is the
    /// anchor of a Shift-click range.
    const std::vector<GridPaneItem*>& selection() const noexcept { return selection_; }
    const std::vector<GridPaneItem*>& removedItems() const noexcept { return removedItems_; }
    ScrollPane* scrollPane() const noexcept { return scrollPane_; }
    GridPaneContent* content() const noexcept { return content_; }

    SharedRef<GridPaneDataSource> dataSource;
    int margin = 12;
    bool translucentBackground = true;
    EventAction itemSelectedAction;
    EventAction itemDeselectedAction;
    EventAction itemClickedAction;
    EventAction itemDoubleClickedAction;
    EventAction sectionToggledAction;
    EventAction deleteAction;

private:
    friend class GridPaneContent;

    bool hasDeleteWork() const { return deleteAction && !selection_.empty(); }
    void destroyRemovedItems(const std::vector<GridPaneItem*>& keep);

    ScrollPane* scrollPane_ = nullptr;    ///< child
    GridPaneContent* content_ = nullptr;  ///< inside the scroll pane
    std::vector<GridPaneItem*> selection_;
    std::vector<GridPaneItem*> removedItems_; ///< owned, detached
};

} // namespace VY
