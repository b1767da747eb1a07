// Include circle with AppController: the application owns the current-flare controller, which reports back to it.
#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/app/controllers/RowVisibility.h"
#include "editor/app/controllers/UndoHistory.h"
#include "toolkit/controls/lists/ListControl.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/params/Notification.h"

#include <cstdint>
#include <memory>
#include <vector>

class ControlPane;

namespace VY {
class Button;
class HeaderPane;
class ResizablePane;
} // namespace VY

namespace ORV {

class AppController;
class FlareElementListItem;
class FlareElementsList;
class PropertyEditorPanel;

/// The editor's right-hand panel: the header "Lens Flare Editor" with its
/// buttons, the current flare's element list and the property editor below
/// it. Turns list gestures (selection, drag and drop, arrow keys, Delete,
/// Duplicate, context menus, the rows' Hide and Solo toggles) into edits of
/// the active flare, writes the element lists back after every parameter
/// change and keeps the editor's undo history. UI thread only.
class FlareController : public VY::NotificationVisitor,
                        public VY::NotificationListener,
                        public VY::ListControlDelegate {
public:
    using EventAction = SharedRef<VY::ActionType<VY::ControlEventInfo>>;

    explicit FlareController(AppController* owner);
    /// Leaves the notification centre; the panes belong to the pane tree.
    ~FlareController() override;

    /// Builds the panel and starts listening to parameter changes.
    virtual void init();
    /// Takes the property editor shown below the list (before init).
    void setPropertyEditor(std::unique_ptr<PropertyEditorPanel> editor);

    // ---- Parameter changes ------------------------------------------------------

    void visit(VY::ParamChangedNotification& notification) override;
    void onNotification(VY::Notification& notification) override;

    // ---- The list's delegate ------------------------------------------------------

    bool canAcceptDrop(ControlPane* dragged, int index) override;
    bool acceptDrop(ControlPane* dragged, int index) override;
    bool handleKeyDown(WindowContext* ctx, int key, const Modifiers& mods) override;
    void performCommand(int command) override;
    bool canPerformCommand(int command) override;
    void didReload(bool& selectFirst) override;

    // ---- Called by the application controller ------------------------------------

    /// After a new active flare: a solo is looked for when it has several
    /// elements, then the list is rebuilt.
    void reloadFromFlare();
    /// Rebuilds both element lists and the rows from the owner's flares;
    /// `selectLast` selects the last row.
    void onActiveFlareChanged(bool selectLast);
    /// Records the state before an edit; false when no snapshot was taken
    /// (no flares, or a copy could not be made in full).
    bool createUndoSnapshot();
    void undo();
    void redo();
    /// Forgets the newest snapshot (an edit that changed nothing).
    void dropLastUndoSnapshot();
    /// The row stored with the newest snapshot.
    void setLastSnapshotRow(std::int32_t row);
    /// Compact rows or rows with previews; `event` null or from the list
    /// (the menu) also flips the list-mode toggle.
    void setMiniMode(VY::ControlEventInfo* event);
    /// The Delete and Backspace keys of the editor.
    void deleteSelectedElement();
    /// Writes both element lists into the owner's flares and refreshes the
    /// preview.
    void applyListChanges();

    /// Index of the selected row, -1 for none.
    std::int32_t selectedRowIndex() const;
    /// Selects the row at `index` (scrolled into view); outside the rows,
    /// none.
    void selectRow(std::int32_t index);

    // ---- Actions bound to controls ------------------------------------------------

    void onElementListSelectionChanged(VY::ControlEventInfo* event);
    void onElementListDeleteItem(VY::ControlEventInfo* event);
    void onSoloToggled(VY::ControlEventInfo* event);
    void onHideToggled(VY::ControlEventInfo* event);
    void duplicateElement(VY::ControlEventInfo* event);
    void clearAll(VY::ControlEventInfo* event);
    void saveAsPreset(VY::ControlEventInfo* event);
    void showBackgroundMenu(VY::ControlEventInfo* event);
    void showItemMenu(VY::ControlEventInfo* event);

    // ---- For the owner and tests ------------------------------------------------

    ControlPane* panel() const noexcept;
    VY::ListControl* list() const noexcept { return list_; }
    FlareElementsList* dataSource() const noexcept { return dataSource_; }
    VY::Button* listModeToggle() const noexcept { return listModeToggle_; }
    const UndoHistory& history() const noexcept { return history_; }
    PropertyEditorPanel* propertyEditor() const noexcept { return propertyEditor_.get(); }
    bool soloActive() const noexcept { return soloActive_; }
    /// The rows of the list, top to bottom.
    std::vector<FlareElementListItem*> rows() const;

private:
    /// The row a control event is about: the sender or its nearest row
    /// ancestor, else (`selectedOtherwise`) the selected row.
    FlareElementListItem* rowOf(VY::ControlEventInfo* event, bool selectedOtherwise) const;
    std::int32_t indexOfRow(const FlareElementListItem* row) const;
    /// The rows' toggles as the visibility model sees them, and back.
    RowVisibility readToggles() const;
    void showToggles(const RowVisibility& visibility);
    /// Writes the Hide toggles into the active list and applies it.
    void applyRowVisibility(const RowVisibility& visibility);
    void clearPropertyEditor();
    void reloadKeepingSelection(std::int32_t index);

    AppController* owner_;
    VY::ResizablePane* panel_ = nullptr;
    VY::HeaderPane* header_ = nullptr;
    ControlPane* propertyPane_ = nullptr;
    VY::ListControl* list_ = nullptr;
    VY::Button* listModeToggle_ = nullptr;
    std::unique_ptr<PropertyEditorPanel> propertyEditor_;
    /// The list shares the data source; dataSource_ is the same object.
    SharedRef<VY::ListControlDataSource> dataSourceRef_;
    FlareElementsList* dataSource_ = nullptr;
    bool suppressParamNotifications_ = false;
    /// Set while a reload must leave the selection to its caller.
    bool keepSelectionOnReload_ = false;
    bool soloActive_ = false;
    bool listening_ = false;
    EventAction duplicateAction_;
    EventAction soloAction_;
    EventAction hideAction_;
    EventAction removeAction_;
    EventAction listModeAction_;
    EventAction clearAction_;
    EventAction savePresetAction_;
    UndoHistory history_;
};

} // namespace ORV
