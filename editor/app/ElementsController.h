#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/app/EditorPanels.h"
#include "editor/library/FlareElement.h"
#include "toolkit/controls/CollapsablePane.h"
#include "toolkit/controls/GridPaneDataSource.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/ControlPane.h"

#include <memory>
#include <string>
#include <vector>

namespace VY {
class Button;
class ControlsWindow;
class GridPane;
class GridPaneItem;
class LogChannel;
} // namespace VY

namespace ORV {

class AppController;
class CategoryDialogController;
class FlareElementPresetItem;
class FlareElementsDataSource;

/// The element-preset library pane, folding to the window's right edge:
/// "Load..." and "Export..." over a grid of element presets by category,
/// the built-in element types first. A double-click (or a drop on the
/// element list) adds the element to the active flare; element presets are
/// imported (images become Image Sprites), exported, deleted and saved
/// through the category dialog. UI thread only.
class ElementsController final : public VY::CollapsablePaneDelegate, public LibraryPanel {
public:
    using EventAction = SharedRef<VY::ActionType<VY::ControlEventInfo>>;

    static constexpr const char* kChannel = "Elements";

    /// Opens the log channel "Elements"; nothing is built before init.
    explicit ElementsController(AppController* owner);
    ElementsController(const ElementsController&) = delete;
    ElementsController& operator=(const ElementsController&) = delete;
    /// Deletes the pane tree, the category dialog and the log channel.
    ~ElementsController() override;

    /// Builds the pane; a second call only logs a warning.
    virtual void init();

    // LibraryPanel
    ControlPane* rootPane() override;
    void setToggle(VY::Control* toggle) override;
    void togglePane() override;
    void syncPaneWithButton() override;
    bool isPaneOpen() const override;
    void setPaneExpanded(bool expanded) override;
    /// Element presets are saved with showNewElementDialog: nothing.
    void showNewPresetDialog(const SharedRef<QFFlareRecord>& flare) override;
    /// "Load...": element presets and images.
    void importPresets() override;
    bool acceptsDrop(ControlPane* item) override;
    bool addPresetToFlare(ControlPane* item, int index) override;
    bool embedImageAsSprite(const std::string& path, QFElementRecord& record) override;

    /// Asks for a name and a category, then saves a copy of `element`.
    void showNewElementDialog(const FlareElement& element) override;

    // CollapsablePaneDelegate
    void paneCollapsed(VY::CollapsablePane* pane) override;
    void paneExpanded(VY::CollapsablePane* pane) override;

    // Bound actions.
    void onSelectionChanged(VY::ControlEventInfo* event);
    void onItemDoubleClicked(VY::ControlEventInfo* event);
    void onItemDeleteButton(VY::ControlEventInfo* event);
    void deleteSelectedElements(VY::ControlEventInfo* event);
    void importElements(VY::ControlEventInfo* event);
    void exportSelectedElements(VY::ControlEventInfo* event);
    void showItemMenu(VY::ControlEventInfo* event);
    void showBackgroundMenu(VY::ControlEventInfo* event);
    void togglePaneAction(VY::ControlEventInfo* event);
    /// The category dialog closed: saves the pending element when accepted.
    void saveNewElement(VY::ControlsWindow* window);

    /// Asks, then deletes the files of the unlocked items among `items`.
    void deleteElementItems(const std::vector<VY::GridPaneItem*>& items);
    void updateExportButton();

    VY::CollapsablePane* pane() const noexcept { return pane_; }
    VY::GridPane* grid() const noexcept { return grid_.get(); }
    FlareElementsDataSource* dataSource() const noexcept { return source_; }
    VY::Button* exportButton() const noexcept { return exportButton_; }
    CategoryDialogController* categoryDialog() const noexcept { return categoryDialog_.get(); }
    const FlareElement& pendingElement() const noexcept { return pendingElement_; }

private:
    void setToggleSelected(bool selected);
    bool addItemToFlare(FlareElementPresetItem* item, int index);

    AppController* owner_;
    VY::CollapsablePane* pane_ = nullptr;
    PaneRef<ControlPane> paneTree_;
    PaneRef<VY::GridPane> grid_;
    VY::Button* toggle_ = nullptr;
    VY::Button* exportButton_ = nullptr;
    VY::LogChannel& log_;
    SharedRef<VY::GridPaneDataSource> sourceRef_;
    FlareElementsDataSource* source_ = nullptr;
    std::unique_ptr<CategoryDialogController> categoryDialog_;
    FlareElement pendingElement_{-1};
    EventAction deleteAction_;
    EventAction exportAction_;
    EventAction loadAction_;
    EventAction addAction_;
    EventAction toggleAction_;
};

} // namespace ORV
