#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/panes/Control.h"

#include <cstdint>
#include <memory>
#include <vector>

class ScrollPane;

namespace VY {

class ListControl;
class ListControlItem;

/// Supplies the rows of a list control.
class ListControlDataSource {
public:
    ListControlDataSource() = default;
    ListControlDataSource(const ListControlDataSource&) = delete;
    ListControlDataSource& operator=(const ListControlDataSource&) = delete;

    virtual int getItemCountForListControl(ListControl* list) = 0;
    /// Makes the row at `index` into `out` and answers true; the list adopts
    /// the row. False: no row for that index.
    virtual bool getItemAtIdxForListControl(ListControl* list, int index, ListControlItem*& out) = 0;
    virtual ~ListControlDataSource() = default;
};

/// The owner's say in drops, keys, commands and reloads; every answer
/// defaults to "no".
class ListControlDelegate {
public:
    ListControlDelegate() = default;
    ListControlDelegate(const ListControlDelegate&) = delete;
    ListControlDelegate& operator=(const ListControlDelegate&) = delete;
    virtual ~ListControlDelegate() = default;

    /// `index` is the insertion position among all the rows, the dragged
    /// one included.
    virtual bool canAcceptDrop(ControlPane* /*dragged*/, int /*index*/) { return false; }
    virtual bool acceptDrop(ControlPane* /*dragged*/, int /*index*/) { return false; }
    virtual bool handleKeyDown(WindowContext* /*ctx*/, int /*key*/, const Modifiers& /*mods*/) { return false; }
    virtual void performCommand(int /*command*/) {}
    virtual bool canPerformCommand(int /*command*/) { return false; }
    virtual void willReload() {}
    /// May clear `selectFirst` to leave the reloaded list without selection.
    virtual void didReload(bool& /*selectFirst*/) {}
};

/// The base of every row: a control that a press selects (through the list)
/// and that can be dragged.
class ListControlItem : public Control {
public:
    static constexpr const char* kClassId = "com.vy.listitem";

    /// A row with an empty frame; the list sizes it.
    ListControlItem();
    ~ListControlItem() override;

    const char* getClassId() const override;
    /// Sets the row's own frame height before the list stacks it.
    virtual void prepareLayout() = 0;

    /// Skips the row while it is dragged (its drag image still draws it).
    void renderTree(const Rect& localRect, const Point& origin, ImageBuffer* buffer) override;
    /// Asks the list to select the row; the Control's own press does not run.
    void mouseDown(WindowContext* ctx, Point local) override;
    /// Selects an unselected row, then the list's event 261 and the row's
    /// event 260, then the context menu. Always handled.
    bool rightMouseDown(WindowContext* ctx, Point local, const Modifiers& mods) override;
    void dragBegan() override;
    void dragCancelled() override;
    void dropped(ControlPane* target) override;
    void drawDragImage(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    bool isSelected() const noexcept { return selected_; }
    void setSelected(bool selected) noexcept { selected_ = selected; }
    bool isDragging() const noexcept { return dragging_; }
    bool hasInsertionMark() const noexcept { return insertionMark_; }
    void setInsertionMark(bool mark) noexcept { insertionMark_ = mark; }

protected:
    /// The nearest list control above the row, or null.
    ListControl* owningList();

private:
    bool selected_ = false;
    bool drawingDragImage_ = false;
    bool dragging_ = false;
    bool insertionMark_ = false;
};

/// The pane that holds a list's rows, top to bottom in child order.
class ListControlContent : public Control {
public:
    static constexpr const char* kClassId = "com.vy.listcontrol.content";

    ListControlContent(ListControl* owner, const Rect& frame);

    const char* getClassId() const override;
    /// Deletes every row and makes them again from the source; false when the
    /// source threw (the rows made so far stay). Allocation failures
    /// propagate.
    bool populate(ListControlDataSource* source);
    /// Stacks the rows from the top at their own heights and fits the
    /// content's height to them.
    void layoutRows();

    ListControl* owner() const noexcept { return owner_; }
    int rowCount() const noexcept { return rowCount_; }

private:
    ListControl* owner_;
    int rowCount_ = 0;
};

/// A vertical list of rows from a data source in a scroll pane: one
/// selected row, reordering by drag and drop negotiated with a delegate
/// (with edge auto-scroll), Delete handling and context clicks. A click
/// selects exactly one row.
class ListControl : public Control {
public:
    static constexpr const char* kClassId = "com.vy.listcontrol";
    /// Sent on the list, with the row as sender, when a row is right-clicked.
    static constexpr std::uint32_t kEventRowRightPressed = 261;
    static constexpr std::uint32_t kDefaultBackground = 0x00303133u;

    /// A list with that frame; call createContent before use.
    explicit ListControl(const Rect& frame);
    ~ListControl() override;

    const char* getClassId() const override;
    /// Selects `row` (null: none), scrolls it into view when asked, reports
    /// the selection action and takes the keyboard focus (when in a tree).
    virtual void selectItem(ListControlItem* row, bool scrollIntoView);

    /// Makes the scroll pane and the content; `rightMargin` columns stay
    /// free at the right.
    void createContent(int rightMargin);
    /// Makes the rows again: the selection action fires with no row, then,
    /// unless the delegate says otherwise, with the first row. False when
    /// there is no content or source (logged) or the source threw.
    bool reload();
    /// The row at a position, or null.
    ListControlItem* itemAt(int index) const;
    /// Takes rows out of the list without deleting them: they stay alive
    /// until the next call or the list's end. Rows of other lists are left
    /// alone.
    void removeItems(const std::vector<ListControlItem*>& rows);

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// Handled, without scrolling (the scroll pane scrolls the rows).
    bool mouseWheel(WindowContext* ctx, Point local, const Modifiers& mods, double delta, int axis) override;
    /// The delegate first; then Delete or Backspace with a selected row
    /// invokes the delete action.
    bool keyDown(WindowContext* ctx, int key, const Modifiers& mods) override;
    void performCommand(int command) override;
    bool canPerformCommand(int command) override;
    /// Opens a gap at the drop position the delegate accepts and feeds the
    /// edge auto-scroll.
    bool dragOver(Control* dragged, WindowContext* ctx, Point local) override;
    void dragExited(Control* dragged, WindowContext* ctx) override;
    bool drop(Control* dragged, WindowContext* ctx, Point local) override;

    ListControlItem* selectedItem() const noexcept { return selected_.get(); }
    int dropIndex() const noexcept { return dropIndex_; }
    ScrollPane* scrollPane() const noexcept { return scrollPane_; }
    ListControlContent* content() const noexcept { return content_; }
    ListControlDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(ListControlDelegate* delegate) noexcept { delegate_ = delegate; }
    std::uint32_t backgroundColour() const noexcept { return background_; }
    void setBackgroundColour(std::uint32_t colour) noexcept { background_ = colour; }
    /// The rows the last removeItems took out.
    const std::vector<std::unique_ptr<ListControlItem>>& removedItems() const noexcept { return removed_; }

    /// The rows' source, shared with the owner.
    SharedRef<ListControlDataSource> dataSource;
    /// Invoked with event 32 and the list as sender after every selection.
    EventAction selectionAction;
    /// Invoked with event 0 and the list as sender to delete the selection.
    EventAction deleteAction;

private:
    void scrollabilityChanged(ScrollPane* pane);
    /// Stacks the rows again and redraws after a drag.
    void restack();
    bool canDelete() const noexcept;
    void invokeDelete();

    ScrollPane* scrollPane_ = nullptr;
    ListControlContent* content_ = nullptr;
    ListControlDelegate* delegate_ = nullptr;
    PaneRef<ListControlItem> selected_;
    std::uint32_t background_ = kDefaultBackground;
    int dropIndex_ = -1;
    std::vector<std::unique_ptr<ListControlItem>> removed_;
};

} // namespace VY
