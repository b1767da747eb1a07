/*
 * Shows lens flare presets in a folding pane with a search field and an append checkbox, and makes
 * the preset that is clicked the active flare or adds it to the present one. A tile gives its
 * cached flare or else its file is read, and both ways end in the owner's setActiveFlare. Saving
 * takes two steps joined by pendingFlare_: one method stores the flare and shows the dialog,
 * another writes it when the dialog closes. Changes to the library files are followed by a reload
 * of the data source, so tile pointers do not outlast them. init has to come first.
 */
#include "editor/app/PresetsController.h"

#include "core/ExceptionInfo.h"
#include "core/PrefManager.h"
#include "editor/app/AppController.h"
#include "editor/app/LibraryPaneSupport.h"
#include "editor/library/CategoryDialogController.h"
#include "editor/library/DeletableGridPaneItem.h"
#include "editor/library/EditorDialogs.h"
#include "editor/library/EditorLog.h"
#include "editor/library/FlareElement.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/LensFlarePresetItem.h"
#include "editor/library/LensFlarePresetsDataSource.h"
#include "editor/library/LibraryFolders.h"
#include "editor/library/LibraryWrites.h"
#include "editor/library/PresetFiles.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/ControlFactory.h"
#include "toolkit/controls/FooterBar.h"
#include "toolkit/controls/GridPane.h"
#include "toolkit/controls/HeaderPane.h"
#include "toolkit/controls/RoundedPushButton.h"
#include "toolkit/controls/SearchField.h"
#include "toolkit/controls/TextEditor.h"
#include "toolkit/controls/TitledCheckbox.h"
#include "toolkit/graphics/ImageResource.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/MenuItem.h"
#include "toolkit/text/TextRenderer.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <ostream>

namespace ORV {

namespace {

constexpr const char* kPaneTitle = "Lens Flare Presets";
// Becomes 1 when the pane opens pinned and 0 when it folds; a hover peek does not set it.
constexpr const char* kExpandPref = "pref.presets.expand";
constexpr int kContentWidth = 670;

} // namespace

// A null owner is allowed: opening and exporting check for it and then do nothing.
PresetsController::PresetsController(AppController* owner) : owner_(owner), log_(editorLog(kChannel)) {}

PresetsController::~PresetsController()
{
    // The pane tree goes with its controller: its controls run the
    // controller's actions.
    destroyPaneTree(paneTree_);
    // The pane was the root of that tree, so this pointer is stale now. The dialog follows because
    // its action calls back into this controller.
    pane_ = nullptr;
    categoryDialog_.reset();
    VY::Logger::instance().removeChannel(kChannel);
}

// Makes the actions first, then the header, the grid and the footer, and puts them into a content
// pane inside the folding pane. A control belongs to its unique_ptr until release passes it to its
// parent, so the plain pointers kept for later use are taken before that.
void PresetsController::init()
{
    log_.info() << "Initializing presets controller" << std::endl;
    // The grid reference tells whether init has run; a second build would leave the members
    // pointing at new controls while the old ones are still shown.
    if (grid_.get() != nullptr) {
        log_.warning() << "Presets controller has already been initialized!" << std::endl;
        return;
    }
    DeletableGridPaneItem::loadIcons();
    itemRenderer_ = LensFlarePresetItem::sharedTextRenderer();

    // Shared by the click on a tile and the menu's "Open" entry, so both go through the
    // single-selection test in onItemClicked.
    openAction_ = VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::onItemClicked);
    exportAction_ = VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::exportSelectedPresets);
    loadAction_ = VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::importPresetsAction);
    deleteAction_ = VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::deleteSelectedPresets);
    toggleAction_ = VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::togglePaneAction);

    VY::ControlFactory& factory = VY::ControlFactory::instance();
    std::unique_ptr<VY::HeaderPane> header(required(factory.createHeaderPane(kPaneTitle, true)));
    header->leftAnchor() = anchorOffset(1);
    header->rightAnchor() = anchorOffset(-1);

    std::unique_ptr<VY::Button> load(required(factory.createRoundedPushButton("Load...", -1)));
    load->moveTo(8, 28);
    load->addEventAction(VY::kEventClicked, loadAction_);
    load->setDeferClicks(true);
    const Rect loadFrame = load->frame();
    std::unique_ptr<VY::Button> exportButton(required(factory.createRoundedPushButton("Export...", -1)));
    // One pixel after the first button, which starts at 8: with a width of 80 it ends at 88 and
    // this one starts at 89.
    exportButton->moveTo(loadFrame.width() + 9, 28);
    exportButton->setEnabled(false);
    exportButton->addEventAction(VY::kEventClicked, exportAction_);
    exportButton->setDeferClicks(true);
    exportButton_ = exportButton.get();

    // The field is inset three pixels from the buttons at the top and the bottom. With buttons 24
    // high they reach from 28 to 52, and the field from 31 to 49.
    auto search = std::make_unique<VY::SearchField>(Rect{0, 31, 300, loadFrame.height() + 25});
    search->rightAnchor() = anchorOffset(-10);
    search->searchAction = VY::makeAction<VY::SearchField>(this, &PresetsController::onSearchTextChanged);
    std::unique_ptr<VY::ImageResource> clearImage = loadEditorImage(DeletableGridPaneItem::kDeleteIconFile);
    // Both icons are optional: when a file does not load, the field goes without that picture and
    // init carries on.
    if (clearImage) {
        VY::ImageResource* const image = clearImage.release();
        search->setClearButtonImages(image, image, image);
    }
    if (std::unique_ptr<VY::ImageResource> glass = loadEditorImage("m_glass_16.png")) {
        search->setIcon(std::move(glass));
    }
    searchField_ = search.get();
    header->addChild(load.release(), false);
    header->addChild(exportButton.release(), false);
    header->addChild(search.release(), false);

    auto grid = std::make_unique<VY::GridPane>(Rect{0, 90, kContentWidth, 400});
    grid->createContent();
    grid_ = PaneRef<VY::GridPane>(grid.get());
    auto* source = new LensFlarePresetsDataSource(log_);
    // The shared reference keeps the source alive, and source_ gives access to it under its
    // concrete type.
    sourceRef_ = SharedRef<VY::GridPaneDataSource>(source);
    source_ = source;
    // The prefix and the delete action are in place before the grid first reloads from this
    // source.
    source->setPrefPrefix("FlarePresetExpansion");
    source->setItemAction(VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::onItemDeleteButton));
    grid->dataSource = sourceRef_;
    grid->reload();
    const EventAction selectionChanged = VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::onSelectionChanged);
    grid->itemSelectedAction = selectionChanged;
    grid->itemDeselectedAction = selectionChanged;
    // A click opens a tile after the test for a single selected tile; a double-click goes straight
    // to openPresetItem and skips that test.
    grid->itemClickedAction = openAction_;
    grid->itemDoubleClickedAction = VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::openPresetItem);
    // The conversion to FlareDataSource gives the action an object of the class that declares the
    // method.
    grid->sectionToggledAction = VY::makeAction<VY::ControlEventInfo>(
        static_cast<FlareDataSource*>(source), &FlareDataSource::onSectionToggled);
    grid->deleteAction = deleteAction_;
    grid->addEventAction(VY::kEventRightPressed,
                         VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::showBackgroundMenu));
    grid->addEventAction(VY::GridPane::kEventItemRightPressed,
                         VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::showItemMenu));

    // The footer is made before the grid is anchored, because the grid's lower edge depends on the
    // footer's height.
    std::unique_ptr<VY::FooterBar> footer(required(VY::ControlFactory::createFooterBar(true)));
    footer->leftAnchor() = anchorOffset(1);
    footer->rightAnchor() = anchorOffset(-1);
    footer->bottomAnchor() = anchorOffset(0);
    const Rect footerFrame = footer->frame();
    // Takes the last 150 pixels of the footer as made: with a footer 670 wide, from 520 to 670.
    // The right anchor below then ties it to the footer's right edge.
    auto append = std::make_unique<TitledCheckbox>(
        footer.get(), Rect{footerFrame.width() - 150, 0, footerFrame.width(), footerFrame.height()},
        "Always Append Elements");
    append->rightAnchor() = anchorOffset(-4);
    appendCheckbox_ = append.get();
    footer->addChild(append.release(), false);

    grid->leftAnchor() = anchorOffset(0);
    grid->rightAnchor() = anchorOffset(0);
    grid->topAnchor() = anchorOffset(header->frame().height());
    // The grid runs one pixel into the footer. With a footer 25 high the offset is -24, while the
    // footer's top lies 25 above the lower edge.
    grid->bottomAnchor() = anchorOffset(1 - footerFrame.height());

    auto content = std::make_unique<ControlPane>(nullptr, Rect{0, 0, kContentWidth, 100});
    content->addChild(header.release(), false);
    content->addChild(grid.release(), false);
    content->addChild(footer.release(), false);

    auto pane = std::make_unique<VY::CollapsablePane>(Rect{0, 0, 10, 100});
    pane->setHoverOpens(true);
    pane->buildArrows();
    pane->setContentSize(kContentWidth);
    pane->setDelegate(this);
    pane->setContent(content.release());
    // pane_ serves the calls in this class; paneTree_ is what the destructor uses to destroy the
    // whole tree.
    pane_ = pane.release();
    paneTree_ = PaneRef<ControlPane>(pane_);
}

ControlPane* PresetsController::rootPane()
{
    return pane_;
}

void PresetsController::setToggle(VY::Control* toggle)
{
    toggle_ = dynamic_cast<VY::Button*>(toggle);
}

void PresetsController::setToggleSelected(bool selected)
{
    // Pane callbacks may bring a state the button already shows; the comparison then saves the
    // redraw.
    if (toggle_ != nullptr && toggle_->isSelected() != selected) {
        toggle_->setSelected(selected);
        toggle_->requestRedraw();
    }
}

// Makes the pane follow the button and does nothing more when they already agree. Without a button
// the wanted state is folded.
void PresetsController::syncPaneWithButton()
{
    if (pane_ == nullptr) {
        return;
    }
    // Pinned: it stays open until the user folds it.
    pane_->setHoverOpens(false);
    const bool wanted = toggle_ != nullptr && toggle_->isSelected();
    if (pane_->isExpanded() != wanted) {
        pane_->toggle();
    }
}

void PresetsController::togglePane()
{
    if (pane_ == nullptr) {
        return;
    }
    // The button changes first, because syncPaneWithButton reads the wanted state from it. With
    // the pane open the button is deselected, and the pane then folds to match.
    setToggleSelected(!pane_->isExpanded());
    syncPaneWithButton();
}

void PresetsController::togglePaneAction(VY::ControlEventInfo*)
{
    togglePane();
}

bool PresetsController::isPaneOpen() const
{
    return pane_ != nullptr && pane_->isExpanded();
}

// Takes the wanted state from the argument and not from the button, so it can open the pane even
// when no button has been set, where syncPaneWithButton would fold it.
void PresetsController::setPaneExpanded(bool expanded)
{
    if (pane_ == nullptr) {
        return;
    }
    setToggleSelected(expanded);
    pane_->setHoverOpens(false);
    if (pane_->isExpanded() != expanded) {
        pane_->toggle();
    }
}

// The library is loaded for a peek as well, so its tiles are there to look at. The button, the
// preference and the export button are updated when hover opening is off, which means that the
// pane was opened to stay.
void PresetsController::paneExpanded(VY::CollapsablePane* pane)
{
    if (source_ != nullptr) {
        const LibraryRoots roots = LibraryRoots::current();
        source_->load(sharedPresetsFolder(roots), userPresetsFolder(roots));
    }
    if (pane != nullptr && !pane->hoverOpens()) {
        setToggleSelected(true);
        VY::PrefManager::instance().setInt(kExpandPref, 1);
        updateExportButton();
    }
}

// Gives the pane back its hover opening, which pinning had switched off, and records it as folded.
void PresetsController::paneCollapsed(VY::CollapsablePane* pane)
{
    setToggleSelected(false);
    if (pane != nullptr) {
        pane->setHoverOpens(true);
    }
    VY::PrefManager::instance().setInt(kExpandPref, 0);
}

void PresetsController::onSelectionChanged(VY::ControlEventInfo*)
{
    updateExportButton();
}

// Looks for deletable tiles and not just for a selection: with one locked tile selected the button
// stays off.
void PresetsController::updateExportButton()
{
    VY::GridPane* const grid = grid_.get();
    if (grid == nullptr || exportButton_ == nullptr) {
        return;
    }
    std::vector<DeletableGridPaneItem*> deletable;
    DeletableGridPaneItem::collectDeletable(grid->selection(), deletable);
    exportButton_->setEnabled(!deletable.empty());
}

bool PresetsController::appendChecked() const
{
    // Counts as unchecked while the checkbox does not exist, so opening a preset then replaces the
    // active flare.
    return appendCheckbox_ != nullptr && appendCheckbox_->checkbox() != nullptr &&
           appendCheckbox_->checkbox()->value();
}

// Opens the tile when it is the whole selection. A click that brings the selection to two or more
// opens nothing, so presets can be gathered for export or removal while the active flare stays.
void PresetsController::onItemClicked(VY::ControlEventInfo* event)
{
    VY::GridPane* const grid = grid_.get();
    if (grid != nullptr && grid->selection().size() == 1) {
        openPresetItem(event);
    }
}

void PresetsController::openPresetItem(VY::ControlEventInfo* event)
{
    const bool append = appendChecked();
    auto* const item = event != nullptr ? dynamic_cast<LensFlarePresetItem*>(event->sender) : nullptr;
    if (item == nullptr) {
        return;
    }
    // A tile may have no flare in memory yet; then its file is read, with the same append choice.
    const SharedRef<QFFlareRecord> flare = item->flare();
    if (!flare) {
        loadPresetFile(item->path(), append);
        return;
    }
    openFlare(*flare, append);
}

// Builds a new record from a list of elements and makes it the active flare. When appending, the
// active flare's elements enter the list first and the preset's after them, so 3 and 2 make 5. If
// there is no active flare, appending gives the same result as opening.
void PresetsController::openFlare(const QFFlareRecord& flare, bool append)
{
    if (owner_ == nullptr) {
        return;
    }
    // Only the elements travel: the item's cached flare is never handed
    // out, so later edits cannot reach it.
    ElementList elements;
    if (append && owner_->activeFlare()) {
        storeTo(*owner_->activeFlare(), elements, false);
    }
    storeTo(flare, elements, true);
    SharedRef<QFFlareRecord> opened(new QFFlareRecord);
    storeFrom(*opened, elements);
    owner_->setActiveFlare(opened);
}

// A file that does not load leaves the active flare alone. Without append the record just read
// becomes the active flare whole; with append it goes through openFlare, which takes its elements.
void PresetsController::loadPresetFile(const std::string& path, bool append)
{
    const SharedRef<QFFlareRecord> flare = loadFlareFile(path);
    if (!flare || owner_ == nullptr) {
        return;
    }
    if (append) {
        openFlare(*flare, true);
    } else {
        owner_->setActiveFlare(flare);
    }
}

void PresetsController::onSearchTextChanged(VY::SearchField* field)
{
    if (field != nullptr && source_ != nullptr) {
        source_->setFilter(field->text());
    }
}

// Made at the first save and kept until the destructor, so later saves use the same dialog.
CategoryDialogController& PresetsController::ensureCategoryDialog()
{
    if (!categoryDialog_) {
        categoryDialog_ = std::make_unique<CategoryDialogController>();
        categoryDialog_->setTitle("New Lens Flare Preset");
    }
    return *categoryDialog_;
}

void PresetsController::showNewPresetDialog(const SharedRef<QFFlareRecord>& flare)
{
    if (!flare || source_ == nullptr) {
        return;
    }
    // The record is shared and not copied: what gets written is its state when the dialog is
    // accepted.
    pendingFlare_ = flare;
    CategoryDialogController& dialog = ensureCategoryDialog();
    const LibraryRoots roots = LibraryRoots::current();
    // The order matters: the folders are loaded, then the filter is emptied, and then the category
    // names are read, so the list is neither out of date nor cut short by a search.
    source_->load(sharedPresetsFolder(roots), userPresetsFolder(roots));
    // Every category is offered, whatever the search shows.
    source_->setFilterQuietly("");
    std::vector<std::string> names;
    source_->getCategoryNames(names);
    dialog.setCategories(std::move(names));
    dialog.show(VY::makeAction<VY::ControlsWindow>(this, &PresetsController::saveNewPreset), "Custom Flare");
}

void PresetsController::saveNewPreset(VY::ControlsWindow*)
{
    if (!categoryDialog_ || source_ == nullptr) {
        return;
    }
    std::string name;
    std::string category;
    if (!categoryDialog_->getResult(name, category)) {
        // Without a result the filter that was emptied for the dialog is restored from the search
        // field, so the grid again matches the text on view.
        source_->setFilter(searchField_ != nullptr ? searchField_->text() : std::string());
        return;
    }
    // With a result the search text is emptied instead. It then agrees with the filter, which is
    // already empty, and an old search cannot hide the new preset.
    if (searchField_ != nullptr && searchField_->editor() != nullptr) {
        searchField_->editor()->setTitle("");
    }
    std::string saved;
    // With no pending flare `saved` stays empty, and the method ends in the same message as a
    // failed write.
    if (pendingFlare_) {
        saved = ORV::saveNewPreset(*pendingFlare_, name, category, LibraryRoots::current(), log_);
    }
    if (!saved.empty()) {
        // Done before the reload, so a preset that replaces a file of the same name is not shown
        // with the earlier picture.
        forgetThumbnail(saved);
    }
    source_->reload();
    if (saved.empty()) {
        showErrorMessage(std::string(kPresetSaveFailedMessage));
        return;
    }
    // Pinning comes before expanding, because paneExpanded reads hoverOpens to decide whether to
    // mark the button. Selecting waits until the tiles have been loaded.
    if (pane_ != nullptr) {
        pane_->setHoverOpens(false);
        pane_->expand();
    }
    source_->selectItemForPath(saved);
}

void PresetsController::importPresetsAction(VY::ControlEventInfo*)
{
    importPresets();
}

void PresetsController::importPresets()
{
    std::vector<std::string> sources;
    if (!openFileDialog(sources, "qfp", true)) {
        return;
    }
    const std::vector<std::string> written = ORV::importPresets(
        sources, LibraryRoots::current(), log_, [](const std::string& text) { showErrorMessage(text); });
    // Files that were written get new thumbnails: the old ones are dropped before the reload.
    for (const std::string& path : written) {
        forgetThumbnail(path);
    }
    if (source_ != nullptr) {
        source_->reload();
    }
}

// Collects the deletable tiles of the selection as named flares and hands them to the owner in one
// call. A tile without a flare in memory has its file read, and is skipped when that fails: of
// three tiles with one unreadable file, two are exported.
void PresetsController::exportSelectedPresets(VY::ControlEventInfo*)
{
    VY::GridPane* const grid = grid_.get();
    if (grid == nullptr || owner_ == nullptr) {
        return;
    }
    std::vector<DeletableGridPaneItem*> deletable;
    DeletableGridPaneItem::collectDeletable(grid->selection(), deletable);
    std::vector<NamedFlare> flares;
    for (DeletableGridPaneItem* tile : deletable) {
        const auto* const item = dynamic_cast<const LensFlarePresetItem*>(tile);
        if (item == nullptr) {
            continue;
        }
        SharedRef<QFFlareRecord> flare = item->flare();
        if (!flare) {
            flare = loadFlareFile(item->path());
        }
        if (flare) {
            flares.push_back(NamedFlare{item->name(), flare});
        }
    }
    if (!flares.empty()) {
        owner_->exportFlares(flares);
    }
}

// The cross that was clicked is a child of its tile, so the parent is the tile to delete; the
// selection plays no part.
void PresetsController::onItemDeleteButton(VY::ControlEventInfo* event)
{
    ControlPane* const cross = event != nullptr ? event->sender : nullptr;
    auto* const item = cross != nullptr ? dynamic_cast<VY::GridPaneItem*>(cross->parent()) : nullptr;
    if (item != nullptr) {
        deletePresetItems({item});
    }
}

void PresetsController::deleteSelectedPresets(VY::ControlEventInfo*)
{
    VY::GridPane* const grid = grid_.get();
    if (grid != nullptr && !grid->selection().empty()) {
        // A copy: the question may run a reload that changes the selection.
        const std::vector<VY::GridPaneItem*> selection = grid->selection();
        deletePresetItems(selection);
    }
}

// Works in a fixed order: filter out the locked tiles, note names and paths, ask, remove the
// files, reload. Nothing on disk changes before the question is answered with OK.
void PresetsController::deletePresetItems(const std::vector<VY::GridPaneItem*>& items)
{
    if (grid_.get() == nullptr || items.empty()) {
        return;
    }
    std::vector<DeletableGridPaneItem*> deletable;
    DeletableGridPaneItem::collectDeletable(items, deletable);
    // Reached when every given tile is locked. If one of three can be deleted, the method goes on
    // with that one and says nothing about the others.
    if (deletable.empty()) {
        showErrorMessage(std::string(kLockedPresetsMessage));
        return;
    }
    // Names and paths are taken before the question: while it is open the
    // library may be reloaded, which destroys the tiles.
    std::vector<std::string> names;
    std::vector<std::string> paths;
    for (DeletableGridPaneItem* tile : deletable) {
        if (const auto* const item = dynamic_cast<const LensFlarePresetItem*>(tile)) {
            names.push_back(item->name());
            paths.push_back(item->path());
        }
    }
    if (paths.empty() || !confirmOkCancel(presetDeleteQuestion(names))) {
        return;
    }
    // The lambda tells the shared helper which file a tile stands for; a tile of another class
    // gives an empty path.
    removeLibraryFiles(grid_.get(), paths, [](VY::GridPaneItem* item) -> std::string {
        const auto* const preset = dynamic_cast<const LensFlarePresetItem*>(item);
        return preset != nullptr ? preset->path() : std::string();
    });
    if (source_ != nullptr) {
        source_->reload();
    }
}

// Builds a new menu at each press and leaves it on the tile. The cast goes to the common tile
// class, because the locked state is all that is read here. Export and removal act on the grid's
// selection and not on the tile pressed.
void PresetsController::showItemMenu(VY::ControlEventInfo* event)
{
    auto* const item = event != nullptr ? dynamic_cast<DeletableGridPaneItem*>(event->sender) : nullptr;
    if (item == nullptr) {
        return;
    }
    // A locked tile still shows both entries, but disabled.
    const std::int32_t lockedFlag = item->isLocked() ? VY::MenuItem::kDisabled : 0;
    SharedRef<VY::Menu> menu(new VY::Menu);
    menu->addItem(menuItem("Open", openAction_, item, 0));
    menu->addItem(menuItem("Export...", exportAction_, item, lockedFlag));
    menu->addItem(menuItem("Remove", deleteAction_, item, lockedFlag));
    menu->addItem(SharedRef<VY::MenuItem>(new VY::MenuItemSeparator));
    menu->addItem(menuItem("Show Presets Pane", toggleAction_, item, VY::MenuItem::kChecked));
    item->contextMenu = menu;
}

void PresetsController::showBackgroundMenu(VY::ControlEventInfo* event)
{
    ControlPane* const sender = event != nullptr ? event->sender : nullptr;
    if (sender == nullptr) {
        return;
    }
    SharedRef<VY::Menu> menu(new VY::Menu);
    menu->addItem(menuItem("Load...", loadAction_, sender, 0));
    menu->addItem(SharedRef<VY::MenuItem>(new VY::MenuItemSeparator));
    // Checked outright: the press came from inside the pane, so the pane is showing. Choosing the
    // entry folds it.
    menu->addItem(menuItem("Show Presets Pane", toggleAction_, sender, VY::MenuItem::kChecked));
    sender->contextMenu = menu;
}

// Flare presets are opened from their tiles and not dropped into a flare, so each item is refused
// here, and addPresetToFlare reports that it added nothing.
bool PresetsController::acceptsDrop(ControlPane*)
{
    return false;
}

bool PresetsController::addPresetToFlare(ControlPane*, int)
{
    return false;
}

bool PresetsController::embedImageAsSprite(const std::string& path, QFElementRecord& record)
{
    // The work is done by the library function of the same name; its error texts reach the user
    // through the callback.
    return ORV::embedImageAsSprite(path, record, log_, [](const std::string& text) { showErrorMessage(text); });
}

} // namespace ORV
