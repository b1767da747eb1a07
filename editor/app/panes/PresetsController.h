#pragma once

#include "core/SharedRef.h"
#include "editor/app/panes/LibraryPaneController.h"
#include "flare/QFFlareRecord.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/ControlPane.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TitledCheckbox;

namespace VY {
class ControlsWindow;
class GridPaneItem;
class SearchField;
class TextRenderer;
} // namespace VY

namespace ORV {

class LensFlarePresetsDataSource;

/// The lens-flare preset library pane: a collapsible pane with a header
/// ("Load...", "Export...", a search field), the grid of preset thumbnails
/// by category and the "Always Append Elements" footer. A click makes a
/// preset the active flare (replacing or appending its elements); presets
/// are imported, exported, deleted and saved through the category dialog.
/// UI thread only.
class PresetsController final : public LibraryPaneController {
public:
    static constexpr const char* kChannel = "Presets";

    /// Opens the log channel "Presets"; nothing is built before init.
    explicit PresetsController(AppController* owner);
    /// Unbinds the grid (it may outlive the controller in the pane tree),
    /// deletes the category dialog and removes the log channel.
    ~PresetsController() override;

    /// Builds the pane; a second call only logs a warning.
    void init();

    // LibraryPanel
    void togglePane() override;
    void syncPaneWithButton() override;
    void setPaneExpanded(bool expanded) override;
    void showNewPresetDialog(const SharedRef<QFFlareRecord>& flare) override;
    void importPresets() override;
    bool acceptsDrop(ControlPane* item) override;
    bool addPresetToFlare(ControlPane* item, int index) override;

    // CollapsablePaneDelegate
    void paneCollapsed(VY::CollapsablePane* pane) override;
    void paneExpanded(VY::CollapsablePane* pane) override;

    /// Makes the flare stored in a preset file the active flare (or
    /// appends its elements); a file that does not read whole changes
    /// nothing and the user is told why.
    void loadPresetFile(const std::string& path, bool append);

    // Bound actions.
    void onItemClicked(VY::ControlEventInfo* event);
    void openPresetItem(VY::ControlEventInfo* event);
    void deleteSelectedPresets(VY::ControlEventInfo* event);
    void showItemMenu(VY::ControlEventInfo* event) override;
    void onSearchTextChanged(VY::SearchField* field);
    /// The category dialog closed: saves the pending flare when accepted.
    void saveNewPreset(VY::ControlsWindow* window);

    /// Asks, then deletes the files of the unlocked items among `items`.
    void deletePresetItems(const std::vector<VY::GridPaneItem*>& items);

    LensFlarePresetsDataSource* dataSource() const noexcept;
    TitledCheckbox* appendCheckbox() const noexcept { return appendCheckbox_; }
    VY::SearchField* searchField() const noexcept { return searchField_; }

private:
    std::optional<LibraryFile> fileOf(const VY::GridPaneItem* item) const override;
    std::optional<NamedFlare> exportedFlareOf(const DeletableGridPaneItem* tile, std::string& refusal) const override;
    bool appendChecked() const;
    /// The elements of `flare`, after the active flare's when appending
    /// (at most 100), in a new record that becomes the active flare; its
    /// centre settings are those of `flare`, or of the active flare when
    /// appending.
    void openFlare(const QFFlareRecord& flare, bool append);

    TitledCheckbox* appendCheckbox_ = nullptr;
    SharedRef<QFFlareRecord> pendingFlare_;
    VY::SearchField* searchField_ = nullptr;
    std::shared_ptr<VY::TextRenderer> itemRenderer_;
    EventAction openAction_;
};

} // namespace ORV
