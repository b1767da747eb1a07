#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/app/EditorPanels.h"
#include "flare/QFFlareRecord.h"
#include "toolkit/controls/CollapsablePane.h"
#include "toolkit/controls/GridPaneDataSource.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/ControlPane.h"

#include <memory>
#include <string>
#include <vector>

class TitledCheckbox;

namespace VY {
class Button;
class ControlsWindow;
class GridPane;
class GridPaneItem;
class LogChannel;
class SearchField;
class TextRenderer;
} // namespace VY

namespace ORV {

class AppController;
class CategoryDialogController;
class LensFlarePresetsDataSource;

/// The lens-flare preset library pane: a collapsible pane with a header
/// ("Load...", "Export...", a search field), the grid of preset thumbnails
/// by category and the "Always Append Elements" footer. A click makes a
/// preset the active flare (replacing or appending its elements); presets
/// are imported, exported, deleted and saved through the category dialog.
/// UI thread only.
class PresetsController final : public VY::CollapsablePaneDelegate, public LibraryPanel {
public:
    using EventAction = SharedRef<VY::ActionType<VY::ControlEventInfo>>;

    static constexpr const char* kChannel = "Presets";

    /// Opens the log channel "Presets"; nothing is built before init.
    explicit PresetsController(AppController* owner);
    PresetsController(const PresetsController&) = delete;
    PresetsController& operator=(const PresetsController&) = delete;
    /// Unbinds the grid (it may outlive the controller in the pane tree),
    /// deletes the category dialog and removes the log channel.
    ~PresetsController() override;

    /// Builds the pane; a second call only logs a warning.
    void init();

    // LibraryPanel
    ControlPane* rootPane() override;
    void setToggle(VY::Control* toggle) override;
    void togglePane() override;
    void syncPaneWithButton() override;
    bool isPaneOpen() const override;
    void setPaneExpanded(bool expanded) override;
    void showNewPresetDialog(const SharedRef<QFFlareRecord>& flare) override;
    void importPresets() override;
    bool acceptsDrop(ControlPane* item) override;
    bool addPresetToFlare(ControlPane* item, int index) override;
    bool embedImageAsSprite(const std::string& path, QFElementRecord& record) override;

    // CollapsablePaneDelegate
    void paneCollapsed(VY::CollapsablePane* pane) override;
    void paneExpanded(VY::CollapsablePane* pane) override;

    /// Makes the flare stored in a preset file the active flare (or
    /// appends its elements); a file that does not read changes nothing.
    void loadPresetFile(const std::string& path, bool append);

    // Bound actions.
    void onSelectionChanged(VY::ControlEventInfo* event);
    void onItemClicked(VY::ControlEventInfo* event);
    void openPresetItem(VY::ControlEventInfo* event);
    void onItemDeleteButton(VY::ControlEventInfo* event);
    void deleteSelectedPresets(VY::ControlEventInfo* event);
    void importPresetsAction(VY::ControlEventInfo* event);
    void exportSelectedPresets(VY::ControlEventInfo* event);
    void showItemMenu(VY::ControlEventInfo* event);
    void showBackgroundMenu(VY::ControlEventInfo* event);
    void togglePaneAction(VY::ControlEventInfo* event);
    void onSearchTextChanged(VY::SearchField* field);
    /// The category dialog closed: saves the pending flare when accepted.
    void saveNewPreset(VY::ControlsWindow* window);

    /// Asks, then deletes the files of the unlocked items among `items`.
    void deletePresetItems(const std::vector<VY::GridPaneItem*>& items);
    /// Enables "Export..." exactly when the selection holds an unlocked item.
    void updateExportButton();

    VY::CollapsablePane* pane() const noexcept { return pane_; }
    VY::GridPane* grid() const noexcept { return grid_.get(); }
    LensFlarePresetsDataSource* dataSource() const noexcept { return source_; }
    VY::Button* exportButton() const noexcept { return exportButton_; }
    TitledCheckbox* appendCheckbox() const noexcept { return appendCheckbox_; }
    VY::SearchField* searchField() const noexcept { return searchField_; }
    CategoryDialogController* categoryDialog() const noexcept { return categoryDialog_.get(); }

private:
    bool appendChecked() const;
    void setToggleSelected(bool selected);
    /// The elements of `flare`, after the active flare's when appending
    /// (at most 100), in a new record that becomes the active flare.
    void openFlare(const QFFlareRecord& flare, bool append);
    CategoryDialogController& ensureCategoryDialog();

    AppController* owner_;
    PaneRef<VY::GridPane> grid_;
    VY::Button* toggle_ = nullptr;
    VY::Button* exportButton_ = nullptr;
    TitledCheckbox* appendCheckbox_ = nullptr;
    VY::CollapsablePane* pane_ = nullptr;
    PaneRef<ControlPane> paneTree_;
    SharedRef<VY::GridPaneDataSource> sourceRef_;
    LensFlarePresetsDataSource* source_ = nullptr;
    std::unique_ptr<CategoryDialogController> categoryDialog_;
    SharedRef<QFFlareRecord> pendingFlare_;
    VY::SearchField* searchField_ = nullptr;
    VY::LogChannel& log_;
    std::shared_ptr<VY::TextRenderer> itemRenderer_;
    EventAction openAction_;
    EventAction exportAction_;
    EventAction loadAction_;
    EventAction deleteAction_;
    EventAction toggleAction_;
};

} // namespace ORV
