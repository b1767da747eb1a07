/*
 * Builds a folding pane with a grid of element presets and carries out what the user does there:
 * adding to the active flare, import, export, save and delete. The tiles come from a data source
 * that loads the shared and the user folder; saving, importing and deleting end with a reload of
 * it, so tile pointers must not be kept across those calls. The pane, its toggle button and the
 * stored preference are kept in step by the pane's expand and collapse callbacks. init has to run
 * first, as the grid, the source and the actions do not exist before it.
 */
#include "editor/app/ElementsController.h"

#include "core/PrefManager.h"
#include "editor/app/AppController.h"
#include "editor/app/LibraryPaneSupport.h"
#include "editor/library/CategoryDialogController.h"
#include "editor/library/DeletableGridPaneItem.h"
#include "editor/library/EditorDialogs.h"
#include "editor/library/EditorLog.h"
#include "editor/library/FlareElementPresetItem.h"
#include "editor/library/FlareElementsDataSource.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/LibraryFolders.h"
#include "editor/library/LibraryWrites.h"
#include "editor/library/PresetFiles.h"
#include "flare/QFElementType.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/ControlFactory.h"
#include "toolkit/controls/GridPane.h"
#include "toolkit/controls/HeaderPane.h"
#include "toolkit/controls/RoundedPushButton.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/MenuItem.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <ostream>

namespace ORV {

namespace {

// Written as 1 when the pane opens pinned and as 0 when it folds; opening by hover does not write
// it.
constexpr const char* kExpandPref = "pref.elements.expand";
constexpr int kContentWidth = 260;
constexpr int kGridMargin = 6;

/// The file of an element tile; empty for a built-in type or another tile.
std::string elementPathOf(VY::GridPaneItem* item)
{
    // The cast gives null for a null item as well as for a tile of another class, so both end in
    // an empty path.
    const auto* const tile = dynamic_cast<const FlareElementPresetItem*>(item);
    const SharedRef<FlareElementWithPreview> element = tile != nullptr ? tile->element() : SharedRef<FlareElementWithPreview>();
    return element ? element->path : std::string();
}

/// The first element of a preset file, or false when it holds none.
bool firstElementOfFile(const std::string& path, FlareElement& out)
{
    // A file that does not load and a file without elements both return false and leave `out` as
    // it was. Of several elements the front one is taken: a preset with three gives its first, and
    // the other two are dropped.
    const SharedRef<QFFlareRecord> flare = loadFlareFile(path);
    if (!flare) {
        return false;
    }
    ElementList elements;
    storeTo(*flare, elements, false);
    if (elements.empty()) {
        return false;
    }
    out = std::move(elements.front());
    return true;
}

} // namespace

// The owner is kept as a plain pointer and may be null: the methods that use it test it first.
ElementsController::ElementsController(AppController* owner) : owner_(owner), log_(editorLog(kChannel)) {}

ElementsController::~ElementsController()
{
    // The pane tree goes with its controller: its controls run the
    // controller's actions.
    destroyPaneTree(paneTree_);
    // This pointed at the root of the tree just destroyed. The dialog goes next, because its
    // closing action is bound to this controller too.
    pane_ = nullptr;
    categoryDialog_.reset();
    VY::Logger::instance().removeChannel(kChannel);
}

// Builds from the inside out: the header with its buttons, the grid with its data source, the
// content pane that takes both, and last the folding pane around it. A unique_ptr holds each
// control until release hands it to its parent; plain pointers such as exportButton_ are taken
// before that, for later calls.
void ElementsController::init()
{
    log_.info() << "Initializing elements controller" << std::endl;
    // A live grid is the mark that init has run. Building again would replace the pane and the
    // actions under controls that are already in use.
    if (grid_.get() != nullptr) {
        log_.warning() << "Elements controller has already been initialized!" << std::endl;
        return;
    }
    DeletableGridPaneItem::loadIcons();
    // The actions are made before the controls because they are shared: the Export button and the
    // menu's export entry, for example, both run exportAction_.
    deleteAction_ = VY::makeAction<VY::ControlEventInfo>(this, &ElementsController::deleteSelectedElements);
    exportAction_ = VY::makeAction<VY::ControlEventInfo>(this, &ElementsController::exportSelectedElements);
    loadAction_ = VY::makeAction<VY::ControlEventInfo>(this, &ElementsController::importElements);
    addAction_ = VY::makeAction<VY::ControlEventInfo>(this, &ElementsController::onItemDoubleClicked);
    toggleAction_ = VY::makeAction<VY::ControlEventInfo>(this, &ElementsController::togglePaneAction);

    VY::ControlFactory& factory = VY::ControlFactory::instance();
    std::unique_ptr<VY::HeaderPane> header(required(factory.createHeaderPane("", true)));
    header->leftAnchor() = anchorOffset(0);
    header->rightAnchor() = anchorOffset(0);
    std::unique_ptr<VY::Button> load(required(factory.createRoundedPushButton("Load...", -1)));
    load->moveTo(6, 28);
    load->addEventAction(VY::kEventClicked, loadAction_);
    load->setDeferClicks(true);
    const Rect loadFrame = load->frame();
    std::unique_ptr<VY::Button> exportButton(required(factory.createRoundedPushButton("Export...", -1)));
    // Leaves one pixel after the first button, which starts at 6: with a width of 80 it ends at 86
    // and this one starts at 87.
    exportButton->moveTo(loadFrame.width() + 7, 28);
    // Nothing is selected yet, so there is nothing to export; updateExportButton turns it on
    // later.
    exportButton->setEnabled(false);
    exportButton->addEventAction(VY::kEventClicked, exportAction_);
    exportButton->setDeferClicks(true);
    exportButton_ = exportButton.get();
    header->addChild(load.release(), false);
    header->addChild(exportButton.release(), false);

    auto grid = std::make_unique<VY::GridPane>(Rect{0, 90, kContentWidth, 400});
    grid->margin = kGridMargin;
    grid->translucentBackground = false;
    grid->createContent();
    grid_ = PaneRef<VY::GridPane>(grid.get());
    auto* source = new FlareElementsDataSource(log_);
    // The shared reference keeps the source alive; source_ is the same object under its concrete
    // type, so that load and reload need no cast.
    sourceRef_ = SharedRef<VY::GridPaneDataSource>(source);
    source_ = source;
    source->setItemAction(VY::makeAction<VY::ControlEventInfo>(this, &ElementsController::onItemDeleteButton));
    grid->dataSource = sourceRef_;
    grid->reload();
    grid->leftAnchor() = anchorOffset(0);
    grid->rightAnchor() = anchorOffset(0);
    // The grid begins right below the header, whatever height the factory gave that.
    grid->topAnchor() = anchorOffset(header->frame().height());
    grid->bottomAnchor() = anchorOffset(0);
    grid->addEventAction(VY::GridPane::kEventItemRightPressed,
                         VY::makeAction<VY::ControlEventInfo>(this, &ElementsController::showItemMenu));
    grid->addEventAction(VY::kEventRightPressed,
                         VY::makeAction<VY::ControlEventInfo>(this, &ElementsController::showBackgroundMenu));
    // Selecting and deselecting run the same handler, since either can change whether the
    // selection holds anything to export.
    const EventAction selectionChanged = VY::makeAction<VY::ControlEventInfo>(this, &ElementsController::onSelectionChanged);
    grid->itemSelectedAction = selectionChanged;
    grid->itemDeselectedAction = selectionChanged;
    grid->itemDoubleClickedAction = addAction_;
    grid->deleteAction = deleteAction_;
    // onSectionToggled is a method of FlareDataSource, so the pointer is converted first and the
    // action binds an object and a method of the same class.
    grid->sectionToggledAction = VY::makeAction<VY::ControlEventInfo>(
        static_cast<FlareDataSource*>(source), &FlareDataSource::onSectionToggled);

    auto content = std::make_unique<ControlPane>(nullptr, Rect{0, 0, kContentWidth, 100});
    content->addChild(header.release(), false);
    content->addChild(grid.release(), false);

    auto pane = std::make_unique<VY::LeftCollapsablePane>(Rect{0, 0, 10, 100});
    pane->setHoverOpens(true);
    pane->buildArrows();
    pane->setContentSize(kContentWidth);
    pane->setDelegate(this);
    pane->setContent(content.release());
    // From here paneTree_ is what the destructor destroys, and pane_ is the typed pointer the
    // other methods use.
    pane_ = pane.release();
    paneTree_ = PaneRef<ControlPane>(pane_);
}

ControlPane* ElementsController::rootPane()
{
    return pane_;
}

void ElementsController::setToggle(VY::Control* toggle)
{
    // A control that is not a button leaves toggle_ null; togglePane then does nothing, and
    // syncPaneWithButton takes the wanted state to be folded.
    toggle_ = dynamic_cast<VY::Button*>(toggle);
}

void ElementsController::setToggleSelected(bool selected)
{
    // The comparison ends the round trip: the pane's callbacks come back here with a state the
    // button may already have, and that then costs no redraw.
    if (toggle_ != nullptr && toggle_->isSelected() != selected) {
        toggle_->setSelected(selected);
        toggle_->requestRedraw();
    }
}

// Makes the pane follow the button. When the two differ the pane is toggled, and its callbacks
// tell the owner. When the button is selected and the pane is already open from a hover, no toggle
// happens and so no callback comes: the owner is told here that the pane is no longer peeking, and
// the width is brought up to date.
void ElementsController::syncPaneWithButton()
{
    if (pane_ != nullptr) {
        // Pinned: it stays open until the user folds it.
        pane_->setHoverOpens(false);
        const bool wanted = toggle_ != nullptr && toggle_->isSelected();
        if (pane_->isExpanded() != wanted) {
            pane_->toggle();
        } else if (wanted && owner_ != nullptr) {
            // It was only peeking: now it takes its room.
            owner_->onBrowserPaneOpened(false);
            pane_->updateWidth();
        }
    }
    updateExportButton();
}

// The button is set first, to the opposite of the pane's state, and the pane then follows it. With
// a folded pane the button becomes selected, the wanted state is open, and the pane unfolds.
void ElementsController::togglePane()
{
    if (pane_ == nullptr || toggle_ == nullptr) {
        return;
    }
    setToggleSelected(!pane_->isExpanded());
    syncPaneWithButton();
}

void ElementsController::togglePaneAction(VY::ControlEventInfo*)
{
    togglePane();
}

bool ElementsController::isPaneOpen() const
{
    return pane_ != nullptr && pane_->isExpanded();
}

void ElementsController::setPaneExpanded(bool expanded)
{
    setToggleSelected(expanded);
    syncPaneWithButton();
}

// Runs for a hover peek and for a pinned opening alike, and hoverOpens tells them apart: it is
// still on for a peek, while syncPaneWithButton and saveNewElement turn it off before they open
// the pane. The library is loaded in both cases, but a peek leaves the button and the preference
// alone. A null pane counts as pinned.
void ElementsController::paneExpanded(VY::CollapsablePane* pane)
{
    if (source_ != nullptr) {
        const LibraryRoots roots = LibraryRoots::current();
        source_->load(sharedElementsFolder(roots), userElementsFolder(roots));
    }
    const bool peek = pane != nullptr && pane->hoverOpens();
    if (!peek) {
        setToggleSelected(true);
        VY::PrefManager::instance().setInt(kExpandPref, 1);
    }
    if (owner_ != nullptr) {
        owner_->onBrowserPaneOpened(peek);
    }
}

// Folding also ends the pinned state: hover opening is switched back on, so the next hover can
// peek again.
void ElementsController::paneCollapsed(VY::CollapsablePane* pane)
{
    setToggleSelected(false);
    if (pane != nullptr) {
        pane->setHoverOpens(true);
    }
    if (owner_ != nullptr) {
        owner_->onBrowserPaneClosed();
    }
    VY::PrefManager::instance().setInt(kExpandPref, 0);
}

void ElementsController::onSelectionChanged(VY::ControlEventInfo*)
{
    updateExportButton();
}

// One deletable tile in the selection is enough. With two locked tiles selected the button is off;
// adding an unlocked one to them turns it on.
void ElementsController::updateExportButton()
{
    VY::GridPane* const grid = grid_.get();
    if (grid == nullptr || exportButton_ == nullptr) {
        return;
    }
    std::vector<DeletableGridPaneItem*> deletable;
    DeletableGridPaneItem::collectDeletable(grid->selection(), deletable);
    exportButton_->setEnabled(!deletable.empty());
}

bool ElementsController::acceptsDrop(ControlPane* item)
{
    return dynamic_cast<FlareElementPresetItem*>(item) != nullptr;
}

bool ElementsController::addPresetToFlare(ControlPane* item, int index)
{
    return addItemToFlare(dynamic_cast<FlareElementPresetItem*>(item), index);
}

// An element already in memory is copied; otherwise the first element of its file is read now.
// Without an item, an element or an owner, or with a file that gives no element, it returns false
// and the flare stays as it is. `index` goes to the owner unchanged.
bool ElementsController::addItemToFlare(FlareElementPresetItem* item, int index)
{
    const SharedRef<FlareElementWithPreview> element = item != nullptr ? item->element() : SharedRef<FlareElementWithPreview>();
    if (!element || owner_ == nullptr) {
        return false;
    }
    if (element->loaded) {
        // A copy: a built-in element is shared by every tile of its type.
        FlareElement added(*element);
        return owner_->addElement(added, index);
    }
    FlareElement fromFile(0);
    if (!firstElementOfFile(element->path, fromFile)) {
        return false;
    }
    // The name shown on the tile replaces the one read from the file.
    fromFile.setName(element->displayName());
    return owner_->addElement(fromFile, index);
}

void ElementsController::onItemDoubleClicked(VY::ControlEventInfo* event)
{
    addItemToFlare(event != nullptr ? dynamic_cast<FlareElementPresetItem*>(event->sender) : nullptr, -1);
}

void ElementsController::showNewPresetDialog(const SharedRef<QFFlareRecord>&) {}

void ElementsController::showNewElementDialog(const FlareElement& element)
{
    if (source_ == nullptr) {
        return;
    }
    // The element is copied now because the save happens later, in saveNewElement, and must not
    // depend on the caller's object still being there.
    pendingElement_.name = element.name;
    pendingElement_.type = element.type;
    pendingElement_.record = element.record;
    if (!categoryDialog_) {
        categoryDialog_ = std::make_unique<CategoryDialogController>();
        categoryDialog_->setTitle("New Flare Element");
    }
    const LibraryRoots roots = LibraryRoots::current();
    // The pane may not have been opened yet, so the library is loaded here before its category
    // names are read.
    source_->load(sharedElementsFolder(roots), userElementsFolder(roots));
    std::vector<std::string> names;
    source_->getCategoryNames(names);
    categoryDialog_->setCategories(std::move(names));
    categoryDialog_->show(VY::makeAction<VY::ControlsWindow>(this, &ElementsController::saveNewElement),
                          "Custom Element");
}

void ElementsController::saveNewElement(VY::ControlsWindow*)
{
    if (!categoryDialog_ || source_ == nullptr) {
        return;
    }
    std::string name;
    std::string category;
    if (!categoryDialog_->getResult(name, category)) {
        return;
    }
    const std::string saved = ORV::saveNewElement(pendingElement_.record, name, category, LibraryRoots::current(), log_);
    // An empty path means that nothing was saved. A thumbnail kept for this path is dropped before
    // the reload, so a file written over an older one does not keep the old picture.
    if (!saved.empty()) {
        forgetThumbnail(saved);
    }
    source_->reload();
    if (saved.empty()) {
        showErrorMessage(std::string(kElementSaveFailedMessage));
        return;
    }
    // Hover opening goes off before expand, so that paneExpanded treats the opening as pinned. The
    // tile is selected last, because expanding loads the library once more.
    if (pane_ != nullptr) {
        pane_->setHoverOpens(false);
        pane_->expand();
    }
    source_->selectItemForPath(saved);
}

void ElementsController::importPresets()
{
    importElements(nullptr);
}

void ElementsController::importElements(VY::ControlEventInfo*)
{
    std::vector<std::string> sources;
    if (!openFileDialog(sources, "qfp;png;jpg;tif;tiff;gif;jpeg;exr", true)) {
        return;
    }
    const std::vector<std::string> written = ORV::importElements(
        sources, LibraryRoots::current(), log_, [](const std::string& text) { showErrorMessage(text); });
    // As after a save, the thumbnails of the written files are dropped before the reload asks for
    // tiles again.
    for (const std::string& path : written) {
        forgetThumbnail(path);
    }
    if (source_ != nullptr) {
        source_->reload();
    }
}

bool ElementsController::embedImageAsSprite(const std::string& path, QFElementRecord& record)
{
    return ORV::embedImageAsSprite(path, record, log_, [](const std::string& text) { showErrorMessage(text); });
}

// Turns each deletable tile of the selection into a flare of its own, holding one element and
// named like the tile. A tile whose file gives no element is skipped: three tiles with one
// unreadable file make two flares. With none left the owner is not called.
void ElementsController::exportSelectedElements(VY::ControlEventInfo*)
{
    VY::GridPane* const grid = grid_.get();
    if (grid == nullptr || owner_ == nullptr) {
        return;
    }
    std::vector<DeletableGridPaneItem*> deletable;
    DeletableGridPaneItem::collectDeletable(grid->selection(), deletable);
    std::vector<NamedFlare> flares;
    for (DeletableGridPaneItem* tile : deletable) {
        const auto* const item = dynamic_cast<const FlareElementPresetItem*>(tile);
        const SharedRef<FlareElementWithPreview> element = item != nullptr ? item->element() : SharedRef<FlareElementWithPreview>();
        if (!element) {
            continue;
        }
        FlareElement exported(0);
        if (element->loaded) {
            exported = *element;
        } else if (!firstElementOfFile(element->path, exported)) {
            continue;
        }
        SharedRef<QFFlareRecord> flare(new QFFlareRecord);
        storeFrom(*flare, ElementList{exported});
        flares.push_back(NamedFlare{element->displayName(), flare});
    }
    if (!flares.empty()) {
        owner_->exportFlares(flares);
    }
}

// The sender is the cross drawn on the tile, so the tile is its parent. That one tile is deleted,
// whatever the selection holds.
void ElementsController::onItemDeleteButton(VY::ControlEventInfo* event)
{
    ControlPane* const cross = event != nullptr ? event->sender : nullptr;
    auto* const item = cross != nullptr ? dynamic_cast<VY::GridPaneItem*>(cross->parent()) : nullptr;
    if (item != nullptr) {
        deleteElementItems({item});
    }
}

void ElementsController::deleteSelectedElements(VY::ControlEventInfo*)
{
    VY::GridPane* const grid = grid_.get();
    if (grid != nullptr && !grid->selection().empty()) {
        // A copy, because the grid's own list may change while the question is open.
        const std::vector<VY::GridPaneItem*> selection = grid->selection();
        deleteElementItems(selection);
    }
}

void ElementsController::deleteElementItems(const std::vector<VY::GridPaneItem*>& items)
{
    if (source_ == nullptr || grid_.get() == nullptr || items.empty()) {
        return;
    }
    std::vector<DeletableGridPaneItem*> deletable;
    DeletableGridPaneItem::collectDeletable(items, deletable);
    // The message about locked tiles appears when nothing at all can be deleted. In a mixed
    // selection the locked ones are left out without a word.
    if (deletable.empty()) {
        showErrorMessage(std::string(kLockedElementsMessage));
        return;
    }
    // Names and paths are taken before the question: while it is open the
    // library may be reloaded, which destroys the tiles.
    std::vector<std::string> names;
    std::vector<std::string> paths;
    for (DeletableGridPaneItem* tile : deletable) {
        const auto* const item = dynamic_cast<const FlareElementPresetItem*>(tile);
        const SharedRef<FlareElementWithPreview> element = item != nullptr ? item->element() : SharedRef<FlareElementWithPreview>();
        // Names and paths grow together, so the question lists exactly the files that are about to
        // be removed. An element without a file is passed over.
        if (element && !element->path.empty()) {
            names.push_back(element->displayName());
            paths.push_back(element->path);
        }
    }
    if (paths.empty() || !confirmOkCancel(elementDeleteQuestion(names))) {
        return;
    }
    // The helper serves both library panes, so the way to get from a tile to its file is passed
    // in.
    removeLibraryFiles(grid_.get(), paths, elementPathOf);
    source_->reload();
}

// The menu is made anew at each press, so it reflects whether this tile is locked. The add entry
// takes its tile from the event, while export and delete work on the grid's selection.
void ElementsController::showItemMenu(VY::ControlEventInfo* event)
{
    auto* const item = event != nullptr ? dynamic_cast<FlareElementPresetItem*>(event->sender) : nullptr;
    if (item == nullptr) {
        return;
    }
    const std::int32_t lockedFlag = item->isLocked() ? VY::MenuItem::kDisabled : 0;
    SharedRef<VY::Menu> menu(new VY::Menu);
    menu->addItem(menuItem("Add to Current Flare", addAction_, item, 0));
    menu->addItem(menuItem("Export As Preset...", exportAction_, item, lockedFlag));
    menu->addItem(menuItem("Delete", deleteAction_, item, lockedFlag));
    item->contextMenu = menu;
}

void ElementsController::showBackgroundMenu(VY::ControlEventInfo* event)
{
    ControlPane* const sender = event != nullptr ? event->sender : nullptr;
    if (sender == nullptr) {
        return;
    }
    SharedRef<VY::Menu> menu(new VY::Menu);
    menu->addItem(menuItem("Load...", loadAction_, sender, 0));
    menu->addItem(SharedRef<VY::MenuItem>(new VY::MenuItemSeparator));
    // The menu opens from inside the pane, so the pane is showing and the entry is checked without
    // asking.
    menu->addItem(menuItem("Show Elements Pane", toggleAction_, sender, VY::MenuItem::kChecked));
    sender->contextMenu = menu;
}

} // namespace ORV
