#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/app/controllers/EditorPanels.h"
#include "editor/library/LibraryWrites.h"
#include "toolkit/controls/lists/GridPaneDataSource.h"
#include "toolkit/controls/panes/CollapsablePane.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/ControlPane.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VY {
class Button;
class GridPane;
class GridPaneItem;
class HeaderPane;
class LogChannel;
} // namespace VY

namespace ORV {

class AppController;
class CategoryDialogController;
class DeletableGridPaneItem;
class FlareDataSource;
struct NamedFlare;

/// What tells one library pane from the other, as data.
struct LibraryPaneTraits {
    /// The log channel, opened by the controller and removed with it.
    const char* channel;
    std::string (*sharedFolder)(const LibraryRoots& roots);
    std::string (*userFolder)(const LibraryRoots& roots);
    /// The background menu's entry for the pane's toggle.
    const char* toggleMenuTitle;
    /// The title of the category dialog that saves a new item.
    const char* categoryDialogTitle;
    /// Shown when every item asked to be deleted is locked.
    std::string_view lockedMessage;
    /// The question asked before the files of `names` are deleted.
    std::string (*deleteQuestion)(const std::vector<std::string>& names);
};

/// What the flare-preset and element-preset library panes do alike: the
/// pane and its toggle, "Load..." and "Export..." over a grid of tiles, the
/// context menu of the grid's background, deleting, exporting and importing
/// library files and the category dialog that saves a new item. The panes
/// build their controls from the helpers here and add what only they have.
/// UI thread only.
class LibraryPaneController : public VY::CollapsablePaneDelegate, public LibraryPanel {
public:
    using EventAction = SharedRef<VY::ActionType<VY::ControlEventInfo>>;

    LibraryPaneController(const LibraryPaneController&) = delete;
    LibraryPaneController& operator=(const LibraryPaneController&) = delete;
    /// Deletes the pane tree, the category dialog and the log channel.
    ~LibraryPaneController() override;

    // LibraryPanel
    ControlPane* rootPane() override;
    void setToggle(VY::Control* toggle) override;
    bool isPaneOpen() const override;
    bool embedImageAsSprite(const std::string& path, QFElementRecord& record) override;

    // Bound actions.
    void onSelectionChanged(VY::ControlEventInfo* event);
    void onItemDeleteButton(VY::ControlEventInfo* event);
    void togglePaneAction(VY::ControlEventInfo* event);
    virtual void showItemMenu(VY::ControlEventInfo* event) = 0;
    void showBackgroundMenu(VY::ControlEventInfo* event);

    /// Enables "Export..." exactly when the selection holds an unlocked item.
    void updateExportButton();

    VY::CollapsablePane* pane() const noexcept { return pane_; }
    VY::GridPane* grid() const noexcept { return grid_.get(); }
    VY::Button* exportButton() const noexcept { return exportButton_; }
    CategoryDialogController* categoryDialog() const noexcept { return categoryDialog_.get(); }

protected:
    /// A tile's file: the name the delete question shows and its path.
    struct LibraryFile {
        std::string name;
        std::string path;
    };
    using ImportFiles = std::vector<std::string> (*)(const std::vector<std::string>& sources,
                                                     const LibraryRoots& roots, VY::LogChannel& log,
                                                     const ShowMessage& show);

    /// Opens the traits' log channel; nothing is built before init.
    LibraryPaneController(AppController* owner, const LibraryPaneTraits& traits);

    /// The file of `item`; nothing for a tile that has none to delete.
    virtual std::optional<LibraryFile> fileOf(const VY::GridPaneItem* item) const = 0;
    /// The flare "Export..." writes for `tile`; nothing when it has none,
    /// with `refusal` set to why when its file does not read whole.
    virtual std::optional<NamedFlare> exportedFlareOf(const DeletableGridPaneItem* tile,
                                                      std::string& refusal) const = 0;

    /// The actions of "Load...", "Export...", deleting and the toggle.
    void createSharedActions();
    /// Adds "Load..." and "Export..." to `header`, `left` pixels in; the
    /// frame of "Load...".
    Rect addLoadAndExportButtons(VY::HeaderPane& header, int left);
    /// Makes `source` the grid's data source (its tiles' delete buttons
    /// bound here) and fills the grid.
    void attachDataSource(VY::GridPane& grid, FlareDataSource* source);
    /// Binds selection, deleting, section folding and the context menus.
    void bindGridActions(VY::GridPane& grid);
    /// Makes `pane` (peeking on hover) hold `content` of `contentWidth`.
    void adoptPane(std::unique_ptr<VY::CollapsablePane> pane, std::unique_ptr<ControlPane> content, int contentWidth);
    void setToggleSelected(bool selected);

    /// Reads the library's folders again, if there is a data source.
    void loadLibrary();
    /// The category dialog, made on first use.
    CategoryDialogController& ensureCategoryDialog();
    /// Offers the library's categories in `dialog`.
    void offerCategories(CategoryDialogController& dialog);
    /// After a save to `saved` (empty when it failed): the new tile
    /// selected in the open pane, or `failedMessage` shown.
    void finishSave(const std::string& saved, std::string_view failedMessage);

    /// Asks for files matching `filter`, copies them in with `import` and
    /// shows the written ones.
    void importFiles(const char* filter, ImportFiles import);
    /// Exports the unlocked tiles of the selection; those whose files do not
    /// read whole are left out, and the user is told why first.
    void exportSelectedItems();
    /// Deletes the selection's files, after asking.
    void deleteSelectedItems();
    /// Asks, then deletes the files of the unlocked items among `items`.
    void deleteItems(const std::vector<VY::GridPaneItem*>& items);

    FlareDataSource* library() const noexcept { return library_; }

    AppController* owner_;
    VY::LogChannel& log_;
    VY::CollapsablePane* pane_ = nullptr;
    PaneRef<VY::GridPane> grid_;
    VY::Button* toggle_ = nullptr;
    VY::Button* exportButton_ = nullptr;
    std::unique_ptr<CategoryDialogController> categoryDialog_;
    EventAction exportAction_;
    EventAction loadAction_;
    EventAction deleteAction_;
    EventAction toggleAction_;

private:
    void onExportAction(VY::ControlEventInfo* event);
    void onLoadAction(VY::ControlEventInfo* event);
    void onDeleteAction(VY::ControlEventInfo* event);

    const LibraryPaneTraits traits_;
    PaneRef<ControlPane> paneTree_;
    SharedRef<VY::GridPaneDataSource> sourceRef_;
    FlareDataSource* library_ = nullptr;
};

} // namespace ORV
