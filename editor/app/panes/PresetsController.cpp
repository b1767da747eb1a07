/*
 * Builds the preset pane and turns clicks, menu entries and dialog results into changes of the
 * active flare or of the preset files. A click ends in openPresetItem, which hands a cached flare
 * to openFlare or has loadPresetFile read it from disk. Saving takes two steps:
 * showNewPresetDialog keeps the flare in pendingFlare_, and saveNewPreset writes it once the
 * dialog reports back. The toggle button, the pane's hover mode and a stored preference describe
 * the same folding state, and the expand and collapse callbacks bring them into line. Until init
 * has run, the folding methods return without doing anything.
 */
#include "editor/app/panes/PresetsController.h"

#include "core/ExceptionInfo.h"
#include "core/PrefManager.h"
#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/ToggleButtons.h"
#include "editor/app/panes/LibraryPaneSupport.h"
#include "editor/library/CategoryDialogController.h"
#include "editor/library/DeletableGridPaneItem.h"
#include "editor/library/EditorDialogs.h"
#include "editor/library/EditorLog.h"
#include "editor/library/FlareElement.h"
#include "editor/library/FlareFileReading.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/LensFlarePresetItem.h"
#include "editor/library/LensFlarePresetsDataSource.h"
#include "editor/library/LibraryFolders.h"
#include "editor/library/LibraryWrites.h"
#include "editor/library/PresetFiles.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/buttons/TitledCheckbox.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/controls/panes/FooterBar.h"
#include "toolkit/controls/panes/HeaderPane.h"
#include "toolkit/controls/text/SearchField.h"
#include "toolkit/controls/text/TextEditor.h"
#include "toolkit/graphics/ImageResource.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/MenuItem.h"
#include "toolkit/text/TextRenderer.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <ostream>

namespace ORV {

namespace {

constexpr const char* kPaneTitle = "Lens Flare Presets";
constexpr const char* kExpandPref = "pref.presets.expand";
constexpr int kContentWidth = 670;

const LibraryPaneTraits kTraits{PresetsController::kChannel, sharedPresetsFolder, userPresetsFolder,
                                "Show Presets Pane", "New Lens Flare Preset", kLockedPresetsMessage,
                                presetDeleteQuestion};

/// Takes the flare-wide settings of `from` (whether and where the flare
/// centre follows the light) into `to`; the elements are left alone.
void takeFlareSettings(const QFFlareRecord& from, QFFlareRecord& to) noexcept
{
    to.centreOffsetX = from.centreOffsetX;
    to.centreOffsetY = from.centreOffsetY;
    to.centreOffsetEnabled = from.centreOffsetEnabled;
}

} // namespace

PresetsController::PresetsController(AppController* owner) : LibraryPaneController(owner, kTraits) {}

PresetsController::~PresetsController() = default;

void PresetsController::init()
{
    log_.info() << "Initializing presets controller" << std::endl;
    // grid_ doubles as the mark that the pane has been built, because it is set further down as
    // soon as the grid exists.
    if (grid_.get() != nullptr) {
        log_.warning() << "Presets controller has already been initialized!" << std::endl;
        return;
    }
    DeletableGridPaneItem::loadIcons();
    itemRenderer_ = LensFlarePresetItem::sharedTextRenderer();

    openAction_ = VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::onItemClicked);
    createSharedActions();

    VY::ControlFactory& factory = VY::ControlFactory::instance();
    std::unique_ptr<VY::HeaderPane> header(required(factory.createHeaderPane(kPaneTitle, true)));
    header->leftAnchor() = anchorOffset(1);
    header->rightAnchor() = anchorOffset(-1);
    const Rect loadFrame = addLoadAndExportButtons(*header, 8);

    // The fourth value is a bottom edge, not a height: with a button frame 28 high it is 53, which
    // leaves a field 22 high below the top edge at 31.
    auto search = std::make_unique<VY::SearchField>(Rect{0, 31, 300, loadFrame.height() + 25});
    search->rightAnchor() = anchorOffset(-10);
    search->searchAction = VY::makeAction<VY::SearchField>(this, &PresetsController::onSearchTextChanged);
    std::unique_ptr<VY::ImageResource> clearImage = loadEditorImage(DeletableGridPaneItem::kDeleteIconFile);
    // A missing picture is not an error: the field simply keeps no custom image. When there is
    // one, the same image serves all three arguments, and release() ends this function's ownership
    // of it.
    if (clearImage) {
        VY::ImageResource* const image = clearImage.release();
        search->setClearButtonImages(image, image, image);
    }
    if (std::unique_ptr<VY::ImageResource> glass = loadEditorImage("m_glass_16.png")) {
        search->setIcon(std::move(glass));
    }
    // Taken before the release below, which empties `search`. The member is a plain pointer that
    // does not own the field.
    searchField_ = search.get();
    header->addChild(search.release(), false);

    auto grid = std::make_unique<VY::GridPane>(Rect{0, 90, kContentWidth, 400});
    grid->createContent();
    grid_ = PaneRef<VY::GridPane>(grid.get());
    auto* source = new LensFlarePresetsDataSource(log_);
    source->setPrefPrefix("FlarePresetExpansion");
    attachDataSource(*grid, source);
    bindGridActions(*grid);
    grid->itemClickedAction = openAction_;
    // A double click goes straight to openPresetItem and so skips the selection check that a
    // single click passes through in onItemClicked.
    grid->itemDoubleClickedAction = VY::makeAction<VY::ControlEventInfo>(this, &PresetsController::openPresetItem);

    std::unique_ptr<VY::FooterBar> footer(required(VY::ControlFactory::createFooterBar(true)));
    footer->leftAnchor() = anchorOffset(1);
    footer->rightAnchor() = anchorOffset(-1);
    footer->bottomAnchor() = anchorOffset(0);
    const Rect footerFrame = footer->frame();
    auto append = std::make_unique<TitledCheckbox>(
        footer.get(), Rect{footerFrame.width() - 150, 0, footerFrame.width(), footerFrame.height()},
        "Always Append Elements");
    append->rightAnchor() = anchorOffset(-4);
    appendCheckbox_ = append.get();
    footer->addChild(append.release(), false);

    // The header and footer heights are read here, while the local pointers still hold those
    // panes; after the release() calls below they are null. The bottom offset makes the grid
    // overlap the footer by one unit: a footer 24 high gives -23.
    grid->leftAnchor() = anchorOffset(0);
    grid->rightAnchor() = anchorOffset(0);
    grid->topAnchor() = anchorOffset(header->frame().height());
    grid->bottomAnchor() = anchorOffset(1 - footerFrame.height());

    auto content = std::make_unique<ControlPane>(nullptr, Rect{0, 0, kContentWidth, 100});
    content->addChild(header.release(), false);
    content->addChild(grid.release(), false);
    content->addChild(footer.release(), false);
    adoptPane(std::make_unique<VY::CollapsablePane>(Rect{0, 0, 10, 100}), std::move(content), kContentWidth);
}

LensFlarePresetsDataSource* PresetsController::dataSource() const noexcept
{
    // The cast is unchecked. It relies on library() being the source that init attached, and a
    // null library stays null.
    return static_cast<LensFlarePresetsDataSource*>(library());
}

// The button leads and the pane follows: the pressed state is the wanted state, and the pane is
// toggled only when it differs, so repeated calls change nothing more.
void PresetsController::syncPaneWithButton()
{
    if (pane_ == nullptr) {
        return;
    }
    // Pinned: it stays open until the user folds it.
    pane_->setHoverOpens(false);
    const bool wanted = isTogglePressed(toggle_);
    if (pane_->isExpanded() != wanted) {
        pane_->toggle();
    }
}

void PresetsController::togglePane()
{
    if (pane_ == nullptr) {
        return;
    }
    // The button has to change first, because syncPaneWithButton reads the wanted state from it.
    // In the other order the pane would be compared with the old button state.
    setToggleSelected(!pane_->isExpanded());
    syncPaneWithButton();
}

// Unlike syncPaneWithButton, this takes the wanted state from the argument and sets the button to
// match. Hover opening is switched off even when folding; paneCollapsed switches it on again.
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

void PresetsController::paneExpanded(VY::CollapsablePane* pane)
{
    loadLibrary();
    // A pane that opened by hovering is only a passing view: the library is loaded for it, but the
    // button and the stored preference stay as they are. Only a pinned pane, with hover opening
    // off, counts as expanded.
    if (pane != nullptr && !pane->hoverOpens()) {
        setToggleSelected(true);
        VY::PrefManager::instance().setInt(kExpandPref, 1);
        updateExportButton();
    }
}

void PresetsController::paneCollapsed(VY::CollapsablePane* pane)
{
    setToggleSelected(false);
    if (pane != nullptr) {
        // Undoes the pinning done on opening, so the folded pane can open by hovering again.
        pane->setHoverOpens(true);
    }
    VY::PrefManager::instance().setInt(kExpandPref, 0);
}

// Without a built checkbox the answer is false, so presets then replace the active flare.
bool PresetsController::appendChecked() const
{
    return appendCheckbox_ != nullptr && appendCheckbox_->checkbox() != nullptr &&
           appendCheckbox_->checkbox()->value();
}

// Opens only when exactly one tile is selected, so gathering a larger selection does not keep
// changing the active flare. The "Open" menu entry shares this action and therefore also does
// nothing while several tiles are selected.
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
    if (const std::optional<FlareFileProblem>& problem = item->problem()) {
        // A damaged preset is never applied, not even the part of it that
        // reads.
        showErrorMessage(describeProblem(item->path(), *problem));
        return;
    }
    const SharedRef<QFFlareRecord> flare = item->flare();
    // The item holds no flare yet, so the file is read now; loadPresetFile reports any problem
    // itself.
    if (!flare) {
        loadPresetFile(item->path(), append);
        return;
    }
    openFlare(*flare, append);
}

void PresetsController::openFlare(const QFFlareRecord& flare, bool append)
{
    if (owner_ == nullptr) {
        return;
    }
    // Only the elements travel: the item's cached flare is never handed
    // out, so later edits cannot reach it.
    const SharedRef<QFFlareRecord> current = owner_->activeFlare();
    // With no active flare there is nothing to append to. The preset then replaces, and brings its
    // own centre settings, even when `append` is true.
    const bool appends = append && current;
    ElementList elements;
    // The active flare's elements must go in first, as the list's order becomes that of the new
    // record: 3 active elements and 2 from the preset give 5, with the preset's at the end.
    if (appends) {
        storeTo(*current, elements, false);
    }
    storeTo(flare, elements, true);
    SharedRef<QFFlareRecord> opened(new QFFlareRecord);
    storeFrom(*opened, elements);
    // The flare's own settings travel with its elements: a preset opened
    // draws as it was saved, and appending keeps those of the flare being
    // added to.
    takeFlareSettings(appends ? *current : flare, *opened);
    owner_->setActiveFlare(opened);
}

void PresetsController::loadPresetFile(const std::string& path, bool append)
{
    if (owner_ == nullptr) {
        return;
    }
    const FlareFileReading reading = readFlareFile(path);
    // A reading without a flare is taken to carry a problem, which is dereferenced unchecked. The
    // active flare has not been touched at this point.
    if (!reading.flare) {
        showErrorMessage(describeProblem(path, *reading.problem));
        return;
    }
    if (append) {
        openFlare(*reading.flare, true);
    } else {
        // When replacing, the record just read becomes the active flare itself; only appending
        // goes through openFlare and its new record.
        owner_->setActiveFlare(reading.flare);
    }
}

void PresetsController::onSearchTextChanged(VY::SearchField* field)
{
    if (field != nullptr && library() != nullptr) {
        library()->setFilter(field->text());
    }
}

void PresetsController::showNewPresetDialog(const SharedRef<QFFlareRecord>& flare)
{
    if (!flare || library() == nullptr) {
        return;
    }
    // Kept in a member because the dialog answers through an action, after this method has handed
    // over. The reference is shared rather than copied, so the save writes the record as it stands
    // when the dialog closes.
    pendingFlare_ = flare;
    CategoryDialogController& dialog = ensureCategoryDialog();
    loadLibrary();
    // Every category is offered, whatever the search shows.
    library()->setFilterQuietly("");
    offerCategories(dialog);
    dialog.show(VY::makeAction<VY::ControlsWindow>(this, &PresetsController::saveNewPreset), "Custom Flare");
}

void PresetsController::saveNewPreset(VY::ControlsWindow*)
{
    if (!categoryDialog_ || library() == nullptr) {
        return;
    }
    std::string name;
    std::string category;
    // Cancelled: the filter that showNewPresetDialog replaced is put back from the text still in
    // the search field. On acceptance the dialog's filter stays, and the field's text is set to
    // match it.
    if (!categoryDialog_->getResult(name, category)) {
        library()->setFilter(searchField_ != nullptr ? searchField_->text() : std::string());
        return;
    }
    if (searchField_ != nullptr && searchField_->editor() != nullptr) {
        searchField_->editor()->setTitle("");
    }
    std::string saved;
    if (pendingFlare_) {
        // The qualifier is needed: inside the class the bare name finds this member function, not
        // the free function that writes the file. The same holds for importPresets below.
        saved = ORV::saveNewPreset(*pendingFlare_, name, category, LibraryRoots::current(), log_);
    }
    finishSave(saved, kPresetSaveFailedMessage);
}

void PresetsController::importPresets()
{
    importFiles("qfp", ORV::importPresets);
}

// There are two ways to get no flare. A tile of another type leaves `refusal` untouched, while a
// damaged or unreadable preset fills it with the message for the user. A flare already cached in
// the item is used without reading the file again.
std::optional<NamedFlare> PresetsController::exportedFlareOf(const DeletableGridPaneItem* tile,
                                                             std::string& refusal) const
{
    const auto* const item = dynamic_cast<const LensFlarePresetItem*>(tile);
    if (item == nullptr) {
        return std::nullopt;
    }
    if (const std::optional<FlareFileProblem>& problem = item->problem()) {
        refusal = describeProblem(item->path(), *problem);
        return std::nullopt;
    }
    SharedRef<QFFlareRecord> flare = item->flare();
    if (!flare) {
        FlareFileReading reading = readFlareFile(item->path());
        if (!reading.flare) {
            refusal = describeProblem(item->path(), *reading.problem);
            return std::nullopt;
        }
        flare = reading.flare;
    }
    return NamedFlare{item->name(), flare};
}

void PresetsController::deleteSelectedPresets(VY::ControlEventInfo*)
{
    deleteSelectedItems();
}

void PresetsController::deletePresetItems(const std::vector<VY::GridPaneItem*>& items)
{
    deleteItems(items);
}

std::optional<LibraryPaneController::LibraryFile> PresetsController::fileOf(const VY::GridPaneItem* item) const
{
    const auto* const preset = dynamic_cast<const LensFlarePresetItem*>(item);
    if (preset == nullptr) {
        return std::nullopt;
    }
    return LibraryFile{preset->name(), preset->path()};
}

void PresetsController::showItemMenu(VY::ControlEventInfo* event)
{
    auto* const item = event != nullptr ? dynamic_cast<DeletableGridPaneItem*>(event->sender) : nullptr;
    if (item == nullptr) {
        return;
    }
    // A locked preset can still be opened, but its "Export..." and "Remove" entries are disabled.
    const std::int32_t lockedFlag = item->isLocked() ? VY::MenuItem::kDisabled : 0;
    SharedRef<VY::Menu> menu(new VY::Menu);
    menu->addItem(menuItem("Open", openAction_, item, 0));
    menu->addItem(menuItem("Export...", exportAction_, item, lockedFlag));
    menu->addItem(menuItem("Remove", deleteAction_, item, lockedFlag));
    menu->addItem(SharedRef<VY::MenuItem>(new VY::MenuItemSeparator));
    menu->addItem(menuItem("Show Presets Pane", toggleAction_, item, VY::MenuItem::kChecked));
    // The menu is built anew for each event and replaces the item's previous one, so its entries
    // follow the current lock state.
    item->contextMenu = menu;
}

bool PresetsController::acceptsDrop(ControlPane*)
{
    return false;
}

bool PresetsController::addPresetToFlare(ControlPane*, int)
{
    return false;
}

} // namespace ORV
