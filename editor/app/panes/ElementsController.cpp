/*
 * Runs the library pane of element presets, from building its controls to adding, saving and
 * exporting elements. Double-clicks and addPresetToFlare both end in addItemToFlare, which takes a
 * loaded element from memory and any other from its file. Saving spans two calls that share
 * pendingElement_: showNewElementDialog fills it, and saveNewElement, bound to the dialog, reads
 * it. The toggle button and the pane are kept in step both ways: syncPaneWithButton moves the pane
 * to match the button, while paneExpanded and paneCollapsed set the button from the pane. The base
 * class does the deleting, exporting and importing and calls back fileOf and exportedFlareOf for
 * what is particular to elements.
 */
#include "editor/app/panes/ElementsController.h"

#include "core/PrefManager.h"
#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/ToggleButtons.h"
#include "editor/app/panes/LibraryPaneSupport.h"
#include "editor/library/CategoryDialogController.h"
#include "editor/library/DeletableGridPaneItem.h"
#include "editor/library/EditorDialogs.h"
#include "editor/library/EditorLog.h"
#include "editor/library/FlareElementPresetItem.h"
#include "editor/library/FlareElementsDataSource.h"
#include "editor/library/FlareFileReading.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/LibraryFolders.h"
#include "editor/library/LibraryWrites.h"
#include "editor/library/PresetFiles.h"
#include "flare/QFElementType.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/controls/panes/HeaderPane.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/MenuItem.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <optional>
#include <ostream>

namespace ORV {

namespace {

// Set to 1 by a pinned opening and to 0 by a fold. A peek does not write 1, but its fold still
// writes 0.
constexpr const char* kExpandPref = "pref.elements.expand";
constexpr int kContentWidth = 260;
constexpr int kGridMargin = 6;

// Filled by position, so the order must follow the fields of LibraryPaneTraits. The two folder
// functions share a type, as do the neighbouring titles, so swapping either pair would still
// compile.
const LibraryPaneTraits kTraits{ElementsController::kChannel, sharedElementsFolder, userElementsFolder,
                                "Show Elements Pane", "New Flare Element", kLockedElementsMessage,
                                elementDeleteQuestion};

/// The element of an element tile; empty for another item.
SharedRef<FlareElementWithPreview> elementOf(const VY::GridPaneItem* item)
{
    // A null item also ends in an empty reference, because dynamic_cast of null gives null;
    // callers need only test the result.
    const auto* const tile = dynamic_cast<const FlareElementPresetItem*>(item);
    return tile != nullptr ? tile->element() : SharedRef<FlareElementWithPreview>();
}

/// The first element of a preset file; nothing when it holds none, or,
/// with `refusal` set to why, when the file does not read whole.
std::optional<FlareElement> firstElementOfFile(const std::string& path, std::string& refusal)
{
    // The problem is dereferenced whenever there is no flare, so this relies on readFlareFile
    // giving one or the other.
    const FlareFileReading reading = readFlareFile(path);
    if (!reading.flare) {
        refusal = describeProblem(path, *reading.problem);
        return std::nullopt;
    }
    ElementList elements;
    storeTo(*reading.flare, elements, false);
    // The refusal stays untouched here, which lets callers tell a readable file without elements
    // (no message) from an unreadable one (message shown).
    if (elements.empty()) {
        return std::nullopt;
    }
    return std::move(elements.front());
}

} // namespace

ElementsController::ElementsController(AppController* owner) : LibraryPaneController(owner, kTraits) {}

ElementsController::~ElementsController() = default;

void ElementsController::init()
{
    log_.info() << "Initializing elements controller" << std::endl;
    // The grid doubles as the mark of a finished init; building twice would replace the pane and
    // grid that the base class already refers to.
    if (grid_.get() != nullptr) {
        log_.warning() << "Elements controller has already been initialized!" << std::endl;
        return;
    }
    DeletableGridPaneItem::loadIcons();
    // Must come before the buttons and the grid are wired: those helpers hand on the action
    // members as they are at that moment, and they would still be empty.
    createSharedActions();
    addAction_ = VY::makeAction<VY::ControlEventInfo>(this, &ElementsController::onItemDoubleClicked);

    VY::ControlFactory& factory = VY::ControlFactory::instance();
    std::unique_ptr<VY::HeaderPane> header(required(factory.createHeaderPane("", true)));
    header->leftAnchor() = anchorOffset(0);
    header->rightAnchor() = anchorOffset(0);
    addLoadAndExportButtons(*header, 6);

    auto grid = std::make_unique<VY::GridPane>(Rect{0, 90, kContentWidth, 400});
    grid->margin = kGridMargin;
    grid->translucentBackground = false;
    grid->createContent();
    // grid_ only refers to the grid here; the unique_ptr owns it until the release into the
    // content pane below.
    grid_ = PaneRef<VY::GridPane>(grid.get());
    // Has to precede bindGridActions, which binds the section-folding action to the data source
    // set here.
    attachDataSource(*grid, new FlareElementsDataSource(log_));
    grid->leftAnchor() = anchorOffset(0);
    grid->rightAnchor() = anchorOffset(0);
    // The header's height is read once, so the grid starts right below the header as it is sized
    // now.
    grid->topAnchor() = anchorOffset(header->frame().height());
    grid->bottomAnchor() = anchorOffset(0);
    bindGridActions(*grid);
    grid->itemDoubleClickedAction = addAction_;

    auto content = std::make_unique<ControlPane>(nullptr, Rect{0, 0, kContentWidth, 100});
    content->addChild(header.release(), false);
    content->addChild(grid.release(), false);
    adoptPane(std::make_unique<VY::LeftCollapsablePane>(Rect{0, 0, 10, 100}), std::move(content), kContentWidth);
}

FlareElementsDataSource* ElementsController::dataSource() const noexcept
{
    // The cast is unchecked and holds because init attaches a FlareElementsDataSource and nothing
    // else. Before init the result is null.
    return static_cast<FlareElementsDataSource*>(library());
}

void ElementsController::syncPaneWithButton()
{
    if (pane_ != nullptr) {
        // Pinned: it stays open until the user folds it.
        pane_->setHoverOpens(false);
        // The button is the wish and the pane is the fact. With the button pressed and the pane
        // folded, true differs from false and the pane toggles. With the button pressed and the
        // pane already peeking, both are true, so no toggle happens and the branch below turns the
        // peek into a pinned pane. The hover flag is cleared beforehand because paneExpanded reads
        // it to tell a peek from a pinned opening.
        const bool wanted = isTogglePressed(toggle_);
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

void ElementsController::togglePane()
{
    if (pane_ == nullptr || toggle_ == nullptr) {
        return;
    }
    // The new state is the opposite of the pane's, not of the button's. A peeking pane counts as
    // expanded although its button is up, so toggling folds it instead of pinning it.
    setToggleSelected(!pane_->isExpanded());
    syncPaneWithButton();
}

void ElementsController::setPaneExpanded(bool expanded)
{
    // The button goes first, since syncPaneWithButton takes the wanted state from it.
    setToggleSelected(expanded);
    syncPaneWithButton();
}

void ElementsController::paneExpanded(VY::CollapsablePane* pane)
{
    // Reading the folders at each opening lets the grid pick up files that changed while the pane
    // was folded. Peeks do this too.
    loadLibrary();
    // Without a pane to ask, the opening counts as pinned.
    const bool peek = pane != nullptr && pane->hoverOpens();
    if (!peek) {
        setToggleSelected(true);
        VY::PrefManager::instance().setInt(kExpandPref, 1);
    }
    if (owner_ != nullptr) {
        owner_->onBrowserPaneOpened(peek);
    }
}

void ElementsController::paneCollapsed(VY::CollapsablePane* pane)
{
    setToggleSelected(false);
    if (pane != nullptr) {
        // Pinning switched hovering off; switching it back on here lets the folded pane peek
        // again.
        pane->setHoverOpens(true);
    }
    if (owner_ != nullptr) {
        owner_->onBrowserPaneClosed();
    }
    VY::PrefManager::instance().setInt(kExpandPref, 0);
}

bool ElementsController::acceptsDrop(ControlPane* item)
{
    return dynamic_cast<FlareElementPresetItem*>(item) != nullptr;
}

bool ElementsController::addPresetToFlare(ControlPane* item, int index)
{
    // An item of another type casts to null, which addItemToFlare answers with false.
    return addItemToFlare(dynamic_cast<FlareElementPresetItem*>(item), index);
}

bool ElementsController::addItemToFlare(FlareElementPresetItem* item, int index)
{
    const SharedRef<FlareElementWithPreview> element = elementOf(item);
    if (!element || owner_ == nullptr) {
        return false;
    }
    // Using item is fine here: a null item has no element and has returned above. The problem is
    // tested before the loaded flag, so a tile with a known problem is refused without opening its
    // file.
    if (const std::optional<FlareFileProblem>& problem = item->problem()) {
        showErrorMessage(describeProblem(element->path, *problem));
        return false;
    }
    if (element->loaded) {
        // A copy: a built-in element is shared by every tile of its type.
        FlareElement added(*element);
        return owner_->addElement(added, index);
    }
    std::string refusal;
    // Elements that are not loaded are read at the moment of adding, so the file's present content
    // is what gets added.
    std::optional<FlareElement> fromFile = firstElementOfFile(element->path, refusal);
    if (!fromFile) {
        if (!refusal.empty()) {
            showErrorMessage(refusal);
        }
        return false;
    }
    // The tile's name replaces the one stored in the file, so the added element is called what the
    // library shows.
    fromFile->setName(element->displayName());
    return owner_->addElement(*fromFile, index);
}

void ElementsController::onItemDoubleClicked(VY::ControlEventInfo* event)
{
    // A double-click carries no list position, hence -1. A null event or a sender of another type
    // becomes a null item and adds nothing.
    addItemToFlare(event != nullptr ? dynamic_cast<FlareElementPresetItem*>(event->sender) : nullptr, -1);
}

void ElementsController::showNewPresetDialog(const SharedRef<QFFlareRecord>&) {}

void ElementsController::showNewElementDialog(const FlareElement& element)
{
    if (library() == nullptr) {
        return;
    }
    // Copied because saving happens later, from the dialog's action, when the caller's element may
    // have changed or gone. The save itself uses the record; its name comes from the dialog.
    pendingElement_.name = element.name;
    pendingElement_.type = element.type;
    pendingElement_.record = element.record;
    CategoryDialogController& dialog = ensureCategoryDialog();
    // Loaded before the categories are offered, so that the dialog lists those of the current
    // folders.
    loadLibrary();
    offerCategories(dialog);
    dialog.show(VY::makeAction<VY::ControlsWindow>(this, &ElementsController::saveNewElement), "Custom Element");
}

void ElementsController::saveNewElement(VY::ControlsWindow*)
{
    if (!categoryDialog_ || library() == nullptr) {
        return;
    }
    std::string name;
    std::string category;
    if (!categoryDialog_->getResult(name, category)) {
        return;
    }
    // The ORV:: prefix is needed: inside the class, the plain name finds this member instead of
    // the free function. An empty result means failure, which finishSave turns into the message.
    finishSave(ORV::saveNewElement(pendingElement_.record, name, category, LibraryRoots::current(), log_),
               kElementSaveFailedMessage);
}

void ElementsController::importPresets()
{
    importFiles("qfp;png;jpg;tif;tiff;gif;jpeg;exr", ORV::importElements);
}

std::optional<NamedFlare> ElementsController::exportedFlareOf(const DeletableGridPaneItem* tile,
                                                              std::string& refusal) const
{
    const SharedRef<FlareElementWithPreview> element = elementOf(tile);
    if (!element) {
        return std::nullopt;
    }
    if (const std::optional<FlareFileProblem>& problem = tile->problem()) {
        refusal = describeProblem(element->path, *problem);
        return std::nullopt;
    }
    std::optional<FlareElement> exported;
    if (element->loaded) {
        // Only the FlareElement part is copied; the preview stays with the tile.
        exported = *element;
    } else {
        exported = firstElementOfFile(element->path, refusal);
    }
    if (!exported) {
        return std::nullopt;
    }
    SharedRef<QFFlareRecord> flare(new QFFlareRecord);
    // Export works on whole flares, so the single element is wrapped in a new flare that holds
    // nothing else.
    storeFrom(*flare, ElementList{*exported});
    return NamedFlare{element->displayName(), flare};
}

void ElementsController::deleteSelectedElements(VY::ControlEventInfo*)
{
    deleteSelectedItems();
}

void ElementsController::deleteElementItems(const std::vector<VY::GridPaneItem*>& items)
{
    deleteItems(items);
}

std::optional<LibraryPaneController::LibraryFile> ElementsController::fileOf(const VY::GridPaneItem* item) const
{
    // Built-in types have no file.
    const SharedRef<FlareElementWithPreview> element = elementOf(item);
    // An empty result makes deleteItems pass over the tile.
    if (!element || element->path.empty()) {
        return std::nullopt;
    }
    return LibraryFile{element->displayName(), element->path};
}

void ElementsController::showItemMenu(VY::ControlEventInfo* event)
{
    auto* const item = event != nullptr ? dynamic_cast<FlareElementPresetItem*>(event->sender) : nullptr;
    if (item == nullptr) {
        return;
    }
    // A locked tile can still be added to the flare; only exporting and deleting are greyed out.
    // Those two entries use the shared actions, which work on the grid's selection.
    const std::int32_t lockedFlag = item->isLocked() ? VY::MenuItem::kDisabled : 0;
    SharedRef<VY::Menu> menu(new VY::Menu);
    menu->addItem(menuItem("Add to Current Flare", addAction_, item, 0));
    menu->addItem(menuItem("Export As Preset...", exportAction_, item, lockedFlag));
    menu->addItem(menuItem("Delete", deleteAction_, item, lockedFlag));
    item->contextMenu = menu;
}

} // namespace ORV
