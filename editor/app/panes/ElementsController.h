#pragma once

#include "core/SharedRef.h"
#include "editor/app/panes/LibraryPaneController.h"
#include "editor/library/FlareElement.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/ControlPane.h"

#include <optional>
#include <string>
#include <vector>

namespace VY {
class ControlsWindow;
class GridPaneItem;
} // namespace VY

namespace ORV {

class FlareElementPresetItem;
class FlareElementsDataSource;

/// The element-preset library pane, folding to the window's right edge:
/// "Load..." and "Export..." over a grid of element presets by category,
/// the built-in element types first. A double-click (or a drop on the
/// element list) adds the element to the active flare; element presets are
/// imported (images become Image Sprites), exported, deleted and saved
/// through the category dialog. UI thread only.
class ElementsController final : public LibraryPaneController {
public:
    static constexpr const char* kChannel = "Elements";

    /// Opens the log channel "Elements"; nothing is built before init.
    explicit ElementsController(AppController* owner);
    ~ElementsController() override;

    /// Builds the pane; a second call only logs a warning.
    virtual void init();

    // LibraryPanel
    void togglePane() override;
    void syncPaneWithButton() override;
    void setPaneExpanded(bool expanded) override;
    /// Element presets are saved with showNewElementDialog: nothing.
    void showNewPresetDialog(const SharedRef<QFFlareRecord>& flare) override;
    /// "Load...": element presets and images.
    void importPresets() override;
    bool acceptsDrop(ControlPane* item) override;
    bool addPresetToFlare(ControlPane* item, int index) override;

    /// Asks for a name and a category, then saves a copy of `element`.
    void showNewElementDialog(const FlareElement& element) override;

    // CollapsablePaneDelegate
    void paneCollapsed(VY::CollapsablePane* pane) override;
    void paneExpanded(VY::CollapsablePane* pane) override;

    // Bound actions.
    void onItemDoubleClicked(VY::ControlEventInfo* event);
    void deleteSelectedElements(VY::ControlEventInfo* event);
    void showItemMenu(VY::ControlEventInfo* event) override;
    /// The category dialog closed: saves the pending element when accepted.
    void saveNewElement(VY::ControlsWindow* window);

    /// Asks, then deletes the files of the unlocked items among `items`.
    void deleteElementItems(const std::vector<VY::GridPaneItem*>& items);

    FlareElementsDataSource* dataSource() const noexcept;
    const FlareElement& pendingElement() const noexcept { return pendingElement_; }

private:
    std::optional<LibraryFile> fileOf(const VY::GridPaneItem* item) const override;
    std::optional<NamedFlare> exportedFlareOf(const DeletableGridPaneItem* tile, std::string& refusal) const override;
    bool addItemToFlare(FlareElementPresetItem* item, int index);

    FlareElement pendingElement_{-1};
    EventAction addAction_;
};

} // namespace ORV
