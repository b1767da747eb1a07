/*
 * Supplies the shared machinery of a library pane, which a derived controller assembles in its
 * init. The order matters: createSharedActions comes before the helpers that hand those actions
 * out, and attachDataSource comes before bindGridActions. At run time, deleting and exporting
 * filter the tiles down to the deletable ones, ask the derived class for each tile's file or
 * flare, and then act on the results. Saving, importing and deleting end with a reload of the
 * library so that the grid matches the disk. Several members are plain pointers into the pane
 * tree, which the destructor takes down.
 */
#include "editor/app/panes/LibraryPaneController.h"

#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/ToggleButtons.h"
#include "editor/app/panes/LibraryPaneSupport.h"
#include "editor/library/CategoryDialogController.h"
#include "editor/library/DeletableGridPaneItem.h"
#include "editor/library/EditorDialogs.h"
#include "editor/library/EditorLog.h"
#include "editor/library/FlareDataSource.h"
#include "editor/library/PresetFiles.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/controls/panes/HeaderPane.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/MenuItem.h"

namespace ORV {

namespace {

// A plain function of the shape that the import and embedding helpers take as their message
// callback.
void showError(const std::string& text)
{
    showErrorMessage(text);
}

} // namespace

// The log is opened from the parameter, not from traits_: log_ is declared earlier and so is
// initialised while traits_ is still unset. The traits are copied, but the texts they point to are
// not and must outlive the controller.
LibraryPaneController::LibraryPaneController(AppController* owner, const LibraryPaneTraits& traits)
    : owner_(owner), log_(editorLog(traits.channel)), traits_(traits)
{
}

LibraryPaneController::~LibraryPaneController()
{
    // The pane tree goes with its controller: its controls run the
    // controller's actions.
    destroyPaneTree(paneTree_);
    // It pointed into the tree just destroyed.
    pane_ = nullptr;
    categoryDialog_.reset();
    // log_ refers to this channel, so nothing may log through it after this.
    VY::Logger::instance().removeChannel(traits_.channel);
}

void LibraryPaneController::createSharedActions()
{
    // Each action holds this controller's address, so the controls that carry them must not
    // outlive it.
    exportAction_ = VY::makeAction<VY::ControlEventInfo>(this, &LibraryPaneController::onExportAction);
    loadAction_ = VY::makeAction<VY::ControlEventInfo>(this, &LibraryPaneController::onLoadAction);
    deleteAction_ = VY::makeAction<VY::ControlEventInfo>(this, &LibraryPaneController::onDeleteAction);
    toggleAction_ = VY::makeAction<VY::ControlEventInfo>(this, &LibraryPaneController::togglePaneAction);
}

Rect LibraryPaneController::addLoadAndExportButtons(VY::HeaderPane& header, int left)
{
    VY::ControlFactory& factory = VY::ControlFactory::instance();
    std::unique_ptr<VY::Button> load(required(factory.createRoundedPushButton("Load...", -1)));
    load->moveTo(left, 28);
    load->addEventAction(VY::kEventClicked, loadAction_);
    load->setDeferClicks(true);
    // Copied while the button is at hand; the caller gets it back to place further controls beside
    // "Load...".
    const Rect loadFrame = load->frame();
    std::unique_ptr<VY::Button> exportButton(required(factory.createRoundedPushButton("Export...", -1)));
    // One pixel is left between the buttons. With left at 6 and a "Load..." 80 wide, that button
    // covers 6 to 86 and this one starts at 87.
    exportButton->moveTo(loadFrame.width() + left + 1, 28);
    // Nothing is selected yet; updateExportButton enables it once the selection allows.
    exportButton->setEnabled(false);
    exportButton->addEventAction(VY::kEventClicked, exportAction_);
    exportButton->setDeferClicks(true);
    // A plain pointer for later enabling; the button itself is handed to the header below.
    exportButton_ = exportButton.get();
    header.addChild(load.release(), false);
    header.addChild(exportButton.release(), false);
    return loadFrame;
}

void LibraryPaneController::attachDataSource(VY::GridPane& grid, FlareDataSource* source)
{
    // Takes over the raw pointer, so the caller must pass a newly made source and not delete it.
    // library_ is the same object under its concrete type and lives as long as this reference.
    sourceRef_ = SharedRef<VY::GridPaneDataSource>(source);
    library_ = source;
    // Set before the reload, so that tiles built by it can already carry the delete action.
    source->setItemAction(VY::makeAction<VY::ControlEventInfo>(this, &LibraryPaneController::onItemDeleteButton));
    grid.dataSource = sourceRef_;
    grid.reload();
}

void LibraryPaneController::bindGridActions(VY::GridPane& grid)
{
    grid.addEventAction(VY::GridPane::kEventItemRightPressed,
                        VY::makeAction<VY::ControlEventInfo>(this, &LibraryPaneController::showItemMenu));
    grid.addEventAction(VY::kEventRightPressed,
                        VY::makeAction<VY::ControlEventInfo>(this, &LibraryPaneController::showBackgroundMenu));
    // Selecting and deselecting share one action, since either can change whether anything
    // exportable is left.
    const EventAction selectionChanged =
        VY::makeAction<VY::ControlEventInfo>(this, &LibraryPaneController::onSelectionChanged);
    grid.itemSelectedAction = selectionChanged;
    grid.itemDeselectedAction = selectionChanged;
    grid.deleteAction = deleteAction_;
    // Bound to the data source directly, not to this controller, so library_ must already be set.
    grid.sectionToggledAction = VY::makeAction<VY::ControlEventInfo>(library_, &FlareDataSource::onSectionToggled);
}

void LibraryPaneController::adoptPane(std::unique_ptr<VY::CollapsablePane> pane, std::unique_ptr<ControlPane> content,
                                      int contentWidth)
{
    // Until the pane is pinned, an opening counts as a peek; derived classes read this flag when
    // the pane expands.
    pane->setHoverOpens(true);
    pane->buildArrows();
    pane->setContentSize(contentWidth);
    pane->setDelegate(this);
    pane->setContent(content.release());
    // Ownership leaves the unique_ptr here. pane_ is for use, and paneTree_ is what the destructor
    // destroys the tree through.
    pane_ = pane.release();
    paneTree_ = PaneRef<ControlPane>(pane_);
}

ControlPane* LibraryPaneController::rootPane()
{
    return pane_;
}

void LibraryPaneController::setToggle(VY::Control* toggle)
{
    // Null or a control that is not a Button leaves no toggle.
    toggle_ = dynamic_cast<VY::Button*>(toggle);
}

void LibraryPaneController::setToggleSelected(bool selected)
{
    setTogglePressed(toggle_, selected);
}

void LibraryPaneController::togglePaneAction(VY::ControlEventInfo*)
{
    togglePane();
}

bool LibraryPaneController::isPaneOpen() const
{
    // A pane that is only peeking counts as open too.
    return pane_ != nullptr && pane_->isExpanded();
}

void LibraryPaneController::onSelectionChanged(VY::ControlEventInfo*)
{
    updateExportButton();
}

void LibraryPaneController::updateExportButton()
{
    VY::GridPane* const grid = grid_.get();
    if (grid == nullptr || exportButton_ == nullptr) {
        return;
    }
    std::vector<DeletableGridPaneItem*> deletable;
    // The same filter as in exportSelectedItems, so the button is not enabled for a selection that
    // export would find empty.
    DeletableGridPaneItem::collectDeletable(grid->selection(), deletable);
    exportButton_->setEnabled(!deletable.empty());
}

bool LibraryPaneController::embedImageAsSprite(const std::string& path, QFElementRecord& record)
{
    // Without the ORV:: prefix the name would find this member, which hides the free function.
    return ORV::embedImageAsSprite(path, record, log_, showError);
}

void LibraryPaneController::loadLibrary()
{
    if (library_ != nullptr) {
        // The roots are asked for at each load, so a changed library location takes effect at the
        // next one.
        const LibraryRoots roots = LibraryRoots::current();
        library_->load(traits_.sharedFolder(roots), traits_.userFolder(roots));
    }
}

CategoryDialogController& LibraryPaneController::ensureCategoryDialog()
{
    // Later calls return the same dialog, so only its title is set once; callers refresh the
    // categories themselves.
    if (!categoryDialog_) {
        categoryDialog_ = std::make_unique<CategoryDialogController>();
        categoryDialog_->setTitle(traits_.categoryDialogTitle);
    }
    return *categoryDialog_;
}

void LibraryPaneController::offerCategories(CategoryDialogController& dialog)
{
    std::vector<std::string> names;
    // There is no null check here: callers must make sure that a data source is attached first.
    library_->getCategoryNames(names);
    dialog.setCategories(std::move(names));
}

void LibraryPaneController::finishSave(const std::string& saved, std::string_view failedMessage)
{
    if (!saved.empty()) {
        // A save may overwrite a file whose thumbnail was already made. Forgetting it before the
        // reload keeps the old picture from coming back with the new tile.
        forgetThumbnail(saved);
    }
    library_->reload();
    if (saved.empty()) {
        showErrorMessage(std::string(failedMessage));
        return;
    }
    if (pane_ != nullptr) {
        // Cleared before expanding, so that the opening is taken for a pinned one and not for a
        // peek.
        pane_->setHoverOpens(false);
        pane_->expand();
    }
    // Comes last because the tile exists only after the reload, and expanding can load the library
    // once more and rebuild the tiles.
    library_->selectItemForPath(saved);
}

void LibraryPaneController::importFiles(const char* filter, ImportFiles import)
{
    std::vector<std::string> sources;
    if (!openFileDialog(sources, filter, true)) {
        return;
    }
    // Only the paths actually written come back, while the import reports its failures through
    // showError. A partly failed import therefore still shows what it brought in.
    const std::vector<std::string> written = import(sources, LibraryRoots::current(), log_, showError);
    for (const std::string& path : written) {
        forgetThumbnail(path);
    }
    if (library_ != nullptr) {
        library_->reload();
    }
}

void LibraryPaneController::onLoadAction(VY::ControlEventInfo*)
{
    // Virtual, so the derived pane decides which file types are offered and how they are imported.
    importPresets();
}

void LibraryPaneController::onExportAction(VY::ControlEventInfo*)
{
    exportSelectedItems();
}

void LibraryPaneController::exportSelectedItems()
{
    VY::GridPane* const grid = grid_.get();
    if (grid == nullptr || owner_ == nullptr) {
        return;
    }
    std::vector<DeletableGridPaneItem*> deletable;
    DeletableGridPaneItem::collectDeletable(grid->selection(), deletable);
    std::vector<NamedFlare> flares;
    std::string refusals;
    for (const DeletableGridPaneItem* tile : deletable) {
        // Fresh for each tile, so one tile's reason cannot be taken for the next one's.
        std::string refusal;
        // There are three outcomes: a flare is collected, a reason is noted, or a tile that gives
        // neither is skipped silently.
        if (std::optional<NamedFlare> flare = exportedFlareOf(tile, refusal)) {
            flares.push_back(std::move(*flare));
        } else if (!refusal.empty()) {
            // The line break goes before every reason but the first, so "a" and "b" become two
            // lines with no empty one.
            refusals += (refusals.empty() ? "" : "\n") + refusal;
        }
    }
    if (!refusals.empty()) {
        showErrorMessage(refusals);
    }
    // Refusals do not stop the rest: of three tiles with one unreadable, the message comes first
    // and then two flares are exported.
    if (!flares.empty()) {
        owner_->exportFlares(flares);
    }
}

void LibraryPaneController::onItemDeleteButton(VY::ControlEventInfo* event)
{
    ControlPane* const cross = event != nullptr ? event->sender : nullptr;
    // The event comes from the delete button, and the tile is its direct parent. Only that tile is
    // deleted, whatever the selection is.
    auto* const item = cross != nullptr ? dynamic_cast<VY::GridPaneItem*>(cross->parent()) : nullptr;
    if (item != nullptr) {
        deleteItems({item});
    }
}

void LibraryPaneController::onDeleteAction(VY::ControlEventInfo*)
{
    deleteSelectedItems();
}

void LibraryPaneController::deleteSelectedItems()
{
    VY::GridPane* const grid = grid_.get();
    if (grid != nullptr && !grid->selection().empty()) {
        // A copy: the question may run a reload that changes the selection.
        const std::vector<VY::GridPaneItem*> selection = grid->selection();
        deleteItems(selection);
    }
}

void LibraryPaneController::deleteItems(const std::vector<VY::GridPaneItem*>& items)
{
    // The data source comes with the grid: no grid, nothing to delete from.
    if (library_ == nullptr || grid_.get() == nullptr || items.empty()) {
        return;
    }
    std::vector<DeletableGridPaneItem*> deletable;
    DeletableGridPaneItem::collectDeletable(items, deletable);
    // The locked message appears only when nothing is left to delete. With two locked tiles and
    // one unlocked, the locked ones drop out without a word and the question names the third.
    if (deletable.empty()) {
        showErrorMessage(std::string(traits_.lockedMessage));
        return;
    }
    // Names and paths are taken before the question: while it is open the
    // library may be reloaded, which destroys the tiles.
    std::vector<std::string> names;
    std::vector<std::string> paths;
    for (const DeletableGridPaneItem* tile : deletable) {
        if (std::optional<LibraryFile> file = fileOf(tile)) {
            // Names and paths are added together, so the question lists exactly the files that
            // will go. Tiles without a file add neither.
            names.push_back(std::move(file->name));
            paths.push_back(std::move(file->path));
        }
    }
    // The empty test comes first, so no question is asked about nothing.
    if (paths.empty() || !confirmOkCancel(traits_.deleteQuestion(names))) {
        return;
    }
    // The tiles seen before the question may be gone by now, so the grid's present items are
    // matched to the files by path. An item without a file answers with an empty path.
    removeLibraryFiles(grid_.get(), paths, [this](VY::GridPaneItem* item) {
        const std::optional<LibraryFile> file = fileOf(item);
        return file ? file->path : std::string();
    });
    library_->reload();
}

void LibraryPaneController::showBackgroundMenu(VY::ControlEventInfo* event)
{
    ControlPane* const sender = event != nullptr ? event->sender : nullptr;
    // The menu has to be attached to a pane, so without a sender there is nothing to build.
    if (sender == nullptr) {
        return;
    }
    SharedRef<VY::Menu> menu(new VY::Menu);
    menu->addItem(menuItem("Load...", loadAction_, sender, 0));
    menu->addItem(SharedRef<VY::MenuItem>(new VY::MenuItemSeparator));
    // Ticked without asking for the state, because this menu opens from the background of a pane
    // that is already showing.
    menu->addItem(menuItem(traits_.toggleMenuTitle, toggleAction_, sender, VY::MenuItem::kChecked));
    sender->contextMenu = menu;
}

} // namespace ORV
