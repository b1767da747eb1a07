/*
 * Drives the element list of the active flare: rows, selection, hide and solo, context menus,
 * reordering and undo. The flares belong to the AppController; the data source holds their
 * elements as two lists, which onActiveFlareChanged() unpacks and applyListChanges() packs back
 * before refreshing the preview. Adding, removing and moving elements goes through the owner,
 * while didReload() brings toggles and visibility into line after a reload. One flag keeps the
 * selection through a reload, another mutes parameter notifications while this code changes
 * parameters itself. init() makes the panes and the data source, so it comes before any list work.
 */
#include "editor/app/controllers/FlareController.h"

#include "core/ExceptionInfo.h"
#include "core/PrefManager.h"
#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/EditorPanels.h"
#include "editor/app/controllers/FlareElementListItem.h"
#include "editor/app/controllers/PaneBuilding.h"
#include "editor/app/controllers/ScopedFlag.h"
#include "editor/app/controllers/ToggleButtons.h"
#include "editor/library/EditorLog.h"
#include "editor/library/PresetFiles.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/panes/HeaderPane.h"
#include "toolkit/controls/panes/ResizablePane.h"
#include "toolkit/graphics/ImageResource.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/MenuItem.h"
#include "toolkit/params/NotificationCenter.h"
#include "toolkit/params/Param.h"
#include "toolkit/params/ParamChangedNotification.h"

#include <cstring>
#include <ctime>
#include <ostream>

namespace ORV {

namespace {

constexpr const char* kChannel = "FlareController";
constexpr int kPanelWidth = 261;
constexpr int kPanelHeight = 1000;
constexpr int kPropertyHeight = 428;
constexpr int kScrollBarWidth = 14;
constexpr int kDeleteCommand = 3;
constexpr int kDuplicateCommand = 4;
constexpr int kKeyUp = 30;
constexpr int kKeyDown = 31;

VY::LogChannel& channel()
{
    return editorLog(kChannel);
}

VY::Control* senderOf(const VY::ControlEventInfo* event)
{
    return event != nullptr ? event->sender : nullptr;
}

SharedRef<VY::MenuItem> menuItem(const char* title, const FlareController::EventAction& action, ControlPane* target,
                                 std::int32_t flags)
{
    auto* item = new VY::MenuItemWithControlAction(title, action, target);
    item->flags = flags;
    return SharedRef<VY::MenuItem>(item);
}

} // namespace

// Only stores the owner; the panes, actions and data source are made by init().
FlareController::FlareController(AppController* owner) : owner_(owner) {}

FlareController::~FlareController()
{
    // Set at the very end of init(), so a controller that was never initialised has no listener to
    // remove.
    if (listening_) {
        NotificationCenter::instance().removeListener(this);
    }
    if (list_ != nullptr) {
        // The list lives in the pane tree and may outlast this object; detaching keeps it from
        // calling a destroyed delegate.
        list_->setDelegate(nullptr);
    }
}

// Call before init(), which is where the editor's root pane is sized, anchored and added below the
// list.
void FlareController::setPropertyEditor(std::unique_ptr<PropertyEditorPanel> editor)
{
    propertyEditor_ = std::move(editor);
}

ControlPane* FlareController::panel() const noexcept
{
    return panel_;
}

void FlareController::init()
{
    // Held by a unique_ptr until the end of init(), so an exception on the way frees the panel and
    // the children already added to it.
    auto panel = std::make_unique<VY::ResizablePane>(Rect{0, 0, kPanelWidth, kPanelHeight});
    panel_ = panel.get();

    VY::ControlFactory& factory = VY::ControlFactory::instance();
    std::unique_ptr<VY::HeaderPane> header(factory.createHeaderPane("Lens Flare Editor", false));
    if (!header) {
        App::throwOutOfMemory();
    }
    header_ = header.get();
    header->leftAnchor() = anchorOffset(1);
    header->topAnchor() = anchorOffset(0);
    header->rightAnchor() = anchorOffset(0);

    // One action object serves several controls, for instance a header button and a context menu
    // entry. They are made first because the buttons, the list and the data source below take
    // them.
    clearAction_ = VY::makeAction<VY::ControlEventInfo>(this, &FlareController::clearAll);
    duplicateAction_ = VY::makeAction<VY::ControlEventInfo>(this, &FlareController::duplicateElement);
    savePresetAction_ = VY::makeAction<VY::ControlEventInfo>(this, &FlareController::saveAsPreset);
    listModeAction_ = VY::makeAction<VY::ControlEventInfo>(this, &FlareController::setMiniMode);
    soloAction_ = VY::makeAction<VY::ControlEventInfo>(this, &FlareController::onSoloToggled);
    hideAction_ = VY::makeAction<VY::ControlEventInfo>(this, &FlareController::onHideToggled);
    removeAction_ = VY::makeAction<VY::ControlEventInfo>(this, &FlareController::onElementListDeleteItem);

    std::unique_ptr<VY::Button> listMode;
    std::string iconPath;
    if (getEditorImagePath("list_icon.png", iconPath)) {
        if (std::unique_ptr<VY::ImageResource> image = VY::ImageResource::load(iconPath.c_str())) {
            listMode.reset(factory.createIconToggleButton(std::move(image), 32));
        }
    }
    // Reached when the icon's path is not found, its image does not load or the icon button cannot
    // be made; a text toggle then stands in. Only if that fails too is it an error.
    if (!listMode) {
        listMode.reset(factory.createRoundedToggleButton("_", 32));
    }
    if (!listMode) {
        App::throwOutOfMemory();
    }
    listModeToggle_ = listMode.get();
    listMode->moveTo(8, 28);
    listMode->addEventAction(VY::kEventPressed, listModeAction_);
    listMode->setTooltip("Display elements as a list or with previews");

    std::unique_ptr<VY::Button> savePreset(factory.createRoundedPushButton("Save Preset...", -1));
    std::unique_ptr<VY::Button> clear(factory.createRoundedPushButton("Clear All", -1));
    if (!savePreset || !clear) {
        App::throwOutOfMemory();
    }
    Rect frame;
    savePreset->getFrame(frame);
    // The buttons are placed from the right edge at 251 leftwards, by their measured widths. If
    // Save Preset is 100 wide it starts at 151, and a Clear All 70 wide starts at 151 - 70 - 1 =
    // 80, one pixel clear of it.
    const int saveLeft = 251 - frame.width();
    savePreset->moveTo(saveLeft, 28);
    savePreset->addEventAction(VY::kEventClicked, savePresetAction_);
    savePreset->setDeferClicks(true);
    savePreset->setTooltip("Save elements as a new lens flare preset");
    clear->getFrame(frame);
    clear->moveTo(saveLeft - frame.width() - 1, 28);
    clear->addEventAction(VY::kEventClicked, clearAction_);
    clear->setTooltip("Clear all elements from the list");
    // release() hands each button to the header pane, which is its parent from here on;
    // listModeToggle_ remains as a plain pointer for setMiniMode().
    header->addChild(clear.release(), false);
    header->addChild(savePreset.release(), false);
    header->addChild(listMode.release(), false);

    Rect headerFrame;
    header->getFrame(headerFrame);
    const int headerHeight = headerFrame.height();
    // 572 is the panel height of 1000 less the 428 of the property editor. With a header 60 high
    // the list is 512 high and, anchored at 60, ends at 572, where the editor begins.
    auto list = std::make_unique<VY::ListControl>(Rect{0, 0, 276, 572 - headerHeight});
    list_ = list.get();
    list->addEventAction(VY::kEventRightPressed,
                         VY::makeAction<VY::ControlEventInfo>(this, &FlareController::showBackgroundMenu));
    list->addEventAction(VY::ListControl::kEventRowRightPressed,
                         VY::makeAction<VY::ControlEventInfo>(this, &FlareController::showItemMenu));
    list->createContent(kScrollBarWidth);
    list->leftAnchor() = anchorOffset(1);
    list->rightAnchor() = anchorOffset(kScrollBarWidth);
    list->topAnchor() = anchorOffset(headerHeight);
    list->bottomAnchor() = anchorOffset(-kPropertyHeight);

    auto* source = new FlareElementsList;
    // Both members name the same object: the reference keeps it alive, the plain pointer gives
    // typed access to the element lists and compactRows.
    dataSourceRef_ = SharedRef<VY::ListControlDataSource>(source);
    dataSource_ = source;
    source->hideAction = hideAction_;
    source->soloAction = soloAction_;
    list->selectionAction =
        VY::makeAction<VY::ControlEventInfo>(this, &FlareController::onElementListSelectionChanged);
    list->deleteAction = removeAction_;
    list->dataSource = dataSourceRef_;
    // dataSource_ is already set at this point, which matters because didReload() may dereference
    // it without a check.
    list->setDelegate(this);
    list->reload();
    panel->addChild(list.release(), false);

    // The editor is optional. Without one propertyPane_ stays null and the room below the list
    // stays empty.
    if (propertyEditor_ != nullptr && propertyEditor_->rootPane() != nullptr) {
        propertyPane_ = propertyEditor_->rootPane();
        Rect bounds;
        panel->getBounds(bounds);
        // Takes the bottom strip of the panel: with bounds 1000 high it runs from 572 to 1000.
        propertyPane_->setFrame(Rect{bounds.left, bounds.bottom - kPropertyHeight, bounds.right, bounds.bottom});
        propertyPane_->leftAnchor() = anchorOffset(1);
        propertyPane_->rightAnchor() = anchorOffset(kScrollBarWidth);
        propertyPane_->bottomAnchor() = anchorOffset(0);
        panel->addChild(propertyPane_, false);
    }
    panel->addChild(header.release(), false);
    panel->layoutChildren();
    // From here the pane tree that panel() is added to owns the panel, and panel_ is only a
    // pointer to it.
    panel.release();
    // Listening starts last, so that no notification reaches a controller whose list or data
    // source is missing.
    NotificationCenter::instance().addListener(this);
    listening_ = true;
}

// ---- Parameter changes -----------------------------------------------------------------

void FlareController::onNotification(VY::Notification& notification)
{
    // Double dispatch: the notification calls back the visit() overload for its own type.
    notification.accept(*this);
}

// Turns a parameter change into a stored flare and a new preview. The filters go by parts of the
// parameter's id, found anywhere in it.
void FlareController::visit(VY::ParamChangedNotification& notification)
{
    if (suppressParamNotifications_ || notification.param() == nullptr) {
        return;
    }
    const char* key = notification.param()->id();
    // A change to such a parameter is dropped whole: nothing is stored and nothing is rendered.
    if (std::strstr(key, "u.clr.rgb") != nullptr) {
        return;
    }
    // Parameters of the flare canvas skip the redraw of the property pane and the row's thumbnail,
    // but are still stored and previewed below.
    if (std::strstr(key, "canvas.flare") == nullptr) {
        if (propertyPane_ != nullptr) {
            propertyPane_->setNeedsRedraw(true);
        }
        if (list_ != nullptr) {
            // Only the selected row is rendered again, since the property editor shows that row's
            // element.
            if (auto* row = dynamic_cast<FlareElementListItem*>(list_->selectedItem())) {
                row->renderPreview();
            }
        }
    }
    applyListChanges();
}

// ---- Rows and selection ----------------------------------------------------------------

std::vector<FlareElementListItem*> FlareController::rows() const
{
    std::vector<FlareElementListItem*> found;
    if (list_ == nullptr || list_->content() == nullptr) {
        return found;
    }
    // The order of the children is taken as the order of the elements. Every row index here,
    // including those given to the owner and kept in the undo history, rests on this.
    for (ControlPane* child : list_->content()->children()) {
        if (auto* row = dynamic_cast<FlareElementListItem*>(child)) {
            found.push_back(row);
        }
    }
    return found;
}

// Gives -1 for null as well, since rows() holds no null; callers can pass the result of rowOf()
// straight in.
std::int32_t FlareController::indexOfRow(const FlareElementListItem* row) const
{
    const std::vector<FlareElementListItem*> all = rows();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == row) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// The index, or -1 for no selection. Snapshots store the -1 too, and selectRow() takes it back.
std::int32_t FlareController::selectedRowIndex() const
{
    if (list_ == nullptr || list_->selectedItem() == nullptr) {
        return -1;
    }
    const auto* row = dynamic_cast<const FlareElementListItem*>(list_->selectedItem());
    return row != nullptr ? indexOfRow(row) : -1;
}

void FlareController::selectRow(std::int32_t index)
{
    if (list_ == nullptr) {
        return;
    }
    const std::vector<FlareElementListItem*> all = rows();
    // An index out of range, -1 among them, becomes a null row, which clears the selection instead
    // of leaving the old one.
    FlareElementListItem* row =
        index >= 0 && static_cast<std::size_t>(index) < all.size() ? all[static_cast<std::size_t>(index)] : nullptr;
    list_->selectItem(row, true);
}

FlareElementListItem* FlareController::rowOf(VY::ControlEventInfo* event, bool selectedOtherwise) const
{
    // Climbs from the sender to the row around it. A press on a row's toggle finds the row among
    // the parents; a context menu entry has the row itself as its target and is found at the first
    // step.
    for (ControlPane* pane = senderOf(event); pane != nullptr; pane = pane->parent()) {
        if (auto* row = dynamic_cast<FlareElementListItem*>(pane)) {
            return row;
        }
    }
    // For commands that come without a sender, such as Delete and Duplicate from the keyboard.
    if (selectedOtherwise && list_ != nullptr) {
        return dynamic_cast<FlareElementListItem*>(list_->selectedItem());
    }
    return nullptr;
}

void FlareController::clearPropertyEditor()
{
    if (propertyEditor_ != nullptr) {
        propertyEditor_->clearElement();
    }
}

void FlareController::onElementListSelectionChanged(VY::ControlEventInfo* event)
{
    if (list_ == nullptr || senderOf(event) != list_) {
        return;
    }
    VY::ListControlItem* selected = list_->selectedItem();
    if (selected == nullptr) {
        clearPropertyEditor();
        return;
    }
    auto* row = dynamic_cast<FlareElementListItem*>(selected);
    if (row == nullptr) {
        channel().critical() << "onElementListSelectionChanged: element type is not type FlareElementListItem"
                             << std::endl;
        return;
    }
    if (propertyEditor_ == nullptr) {
        return;
    }
    // Filling the editor may change parameters. Without the flag each change would come back
    // through visit() and store and render the flare merely because a row was selected.
    const ScopedFlag quiet(suppressParamNotifications_);
    try {
        propertyEditor_->setElement(row->activeElement(), row->referenceElement());
    } catch (...) {
        // The property editor shows what it could; the list goes on.
    }
}

// ---- Rebuilding the list ----------------------------------------------------------------

void FlareController::reloadFromFlare()
{
    // Starts without a solo, then assumes one if the flare has at least two elements. The
    // assumption is settled in the reload: didReload() has reloaded() check it against both lists,
    // and showToggles() stores the outcome in soloActive_.
    soloActive_ = false;
    if (const SharedRef<QFFlareRecord> active = owner_->activeFlare()) {
        ElementList elements;
        storeTo(*active, elements, false);
        soloActive_ = elements.size() > 1;
    }
    onActiveFlareChanged(false);
}

// Unpacks both flares into the data source and makes the rows again. Without an active or a
// reference flare the list is left as it was.
void FlareController::onActiveFlareChanged(bool selectLast)
{
    if (dataSource_ == nullptr || list_ == nullptr) {
        channel().error() << "onActiveFlareChanged: datasource | list control is missing." << std::endl;
        return;
    }
    const SharedRef<QFFlareRecord> active = owner_->activeFlare();
    const SharedRef<QFFlareRecord> reference = owner_->referenceFlare();
    if (!active || !reference) {
        return;
    }
    dataSource_->activeElements.clear();
    dataSource_->flare = active;
    storeTo(*active, dataSource_->activeElements, false);
    storeTo(*reference, dataSource_->referenceElements, false);
    // Either the caller has raised the flag through a ScopedFlag or `selectLast` asks for it; in
    // both cases the reload must not jump to the first row.
    keepSelectionOnReload_ = keepSelectionOnReload_ || selectLast;
    list_->reload();
    // One reload uses the flag up, even inside a caller's ScopedFlag.
    keepSelectionOnReload_ = false;
    const std::vector<FlareElementListItem*> all = rows();
    // Rows are fetched after the reload, because the earlier ones may have been replaced. An empty
    // flare has no last row to select.
    if (selectLast && !all.empty()) {
        list_->selectItem(all.back(), true);
    }
}

void FlareController::didReload(bool& selectFirst)
{
    // Tells the list whether to select its first row; an edit that places the selection itself
    // raises the flag beforehand.
    selectFirst = !keepSelectionOnReload_;
    RowVisibility visibility = readToggles();
    if (!soloActive_) {
        // Without a solo every row shows its element's own visibility. A
        // state brought back by undo or redo may have been recorded under a
        // solo, its active flare still hiding what the solo hid.
        const std::vector<RowToggles> shown = visibility.rows;
        visibility.releaseSoloHiddenRows(dataSource_->referenceElements);
        // Writes back only when a row really changed, so an ordinary reload costs no extra store
        // and render.
        if (visibility.rows != shown) {
            showToggles(visibility);
            applyRowVisibility(visibility);
        }
        return;
    }
    visibility.soloActive = true;
    // The toggles are shown either way, but the elements are written only when reloaded() reports
    // that the solo does not stay.
    const bool stays = visibility.reloaded(dataSource_->referenceElements, dataSource_->activeElements);
    showToggles(visibility);
    if (!stays) {
        applyRowVisibility(visibility);
    }
}

// `index` has to be read before the call, as the callers do: the reload makes new rows, and the
// old row pointers are of no use after it.
void FlareController::reloadKeepingSelection(std::int32_t index)
{
    {
        // The flag covers the reload alone and is restored before the row is selected.
        const ScopedFlag keep(keepSelectionOnReload_);
        list_->reload();
    }
    const std::vector<FlareElementListItem*> all = rows();
    if (index >= 0 && static_cast<std::size_t>(index) < all.size()) {
        list_->selectItem(all[static_cast<std::size_t>(index)], false);
    }
}

void FlareController::applyListChanges()
{
    const SharedRef<QFFlareRecord> active = owner_->activeFlare();
    const SharedRef<QFFlareRecord> reference = owner_->referenceFlare();
    if (!active || !reference || dataSource_ == nullptr) {
        return;
    }
    // Changes the shared records in place, so whoever holds the active flare sees the edit. A
    // snapshot meant to hold the earlier state must therefore be taken before this runs.
    storeFrom(*active, dataSource_->activeElements);
    storeFrom(*reference, dataSource_->referenceElements);
    owner_->refreshPreview();
}

// ---- Hide and Solo -------------------------------------------------------------------

RowVisibility FlareController::readToggles() const
{
    // Builds one entry per row, in row order, so that an entry's index is also the element's
    // index.
    RowVisibility visibility;
    for (const FlareElementListItem* row : rows()) {
        visibility.rows.push_back(RowToggles{isTogglePressed(row->hideToggle()), isTogglePressed(row->soloToggle())});
    }
    visibility.soloActive = soloActive_;
    return visibility;
}

void FlareController::showToggles(const RowVisibility& visibility)
{
    const std::vector<FlareElementListItem*> all = rows();
    // Stops at the shorter of the two, in case the rows and the recorded toggles differ in number.
    for (std::size_t i = 0; i < all.size() && i < visibility.rows.size(); ++i) {
        setTogglePressed(all[i]->hideToggle(), visibility.rows[i].hide);
        setTogglePressed(all[i]->soloToggle(), visibility.rows[i].solo);
    }
    soloActive_ = visibility.soloActive;
}

void FlareController::applyRowVisibility(const RowVisibility& visibility)
{
    {
        // Muted because each element's visibility change could otherwise trigger its own store and
        // render through visit(). With ten rows this makes one applyListChanges() instead of up to
        // ten.
        const ScopedFlag quiet(suppressParamNotifications_);
        // Only the active list is changed. The reference list keeps each element's own visibility,
        // which is what a row returns to when a solo ends.
        visibility.applyRowVisibility(dataSource_->activeElements);
    }
    applyListChanges();
}

// Takes no undo snapshot, unlike onHideToggled().
void FlareController::onSoloToggled(VY::ControlEventInfo* event)
{
    // No fallback to the selected row: an event from outside any row is ignored rather than
    // applied to the wrong element.
    FlareElementListItem* row = rowOf(event, false);
    const std::int32_t index = indexOfRow(row);
    if (row == nullptr || index < 0 || dataSource_ == nullptr) {
        return;
    }
    // The context menu sends the row itself, a toggle sends the button. A button has changed its
    // state by the time this runs, whereas a menu choice leaves the toggle as it was, so
    // soloToggled() must know which it was.
    const bool fromMenu = senderOf(event) == row;
    RowVisibility visibility = readToggles();
    visibility.soloToggled(static_cast<std::size_t>(index), fromMenu, dataSource_->referenceElements,
                           dataSource_->activeElements);
    showToggles(visibility);
    // Switching a solo on also selects its row; switching it off leaves the selection alone.
    if (visibility.rows[static_cast<std::size_t>(index)].solo) {
        list_->selectItem(row, false);
    }
    applyRowVisibility(visibility);
}

void FlareController::onHideToggled(VY::ControlEventInfo* event)
{
    FlareElementListItem* row = rowOf(event, false);
    const std::int32_t index = indexOfRow(row);
    if (row == nullptr || index < 0 || dataSource_ == nullptr) {
        return;
    }
    // Hiding is stored with the flare: an edit that can be undone (and that
    // ends whatever redo there was).
    createUndoSnapshot();
    // As in onSoloToggled(): the sender is the row only when the choice came from the context
    // menu.
    const bool fromMenu = senderOf(event) == row;
    RowVisibility visibility = readToggles();
    visibility.hideToggled(static_cast<std::size_t>(index), fromMenu, dataSource_->referenceElements,
                           dataSource_->activeElements);
    showToggles(visibility);
    applyRowVisibility(visibility);
}

// ---- Delete, duplicate, clear, save ------------------------------------------------------

void FlareController::deleteSelectedElement()
{
    // The event names no sender, so rowOf() falls back to the selected row.
    VY::ControlEventInfo event;
    event.reserved = static_cast<std::int32_t>(std::time(nullptr));
    onElementListDeleteItem(&event);
}

// Serves the context menu, the list's own delete action and deleteSelectedElement(). The order
// matters: end the row's solo, empty the property editor, remove the element, then select a
// neighbour.
void FlareController::onElementListDeleteItem(VY::ControlEventInfo* event)
{
    channel().info() << "onElementListDeleteItem: deleting a flare element" << std::endl;
    FlareElementListItem* row = rowOf(event, true);
    if (row == nullptr) {
        channel().error() << "Could not find elementItem to dispose of" << std::endl;
        return;
    }
    const std::int32_t index = indexOfRow(row);
    // A soloed row is first released, just as if Solo had been chosen again in its menu. Otherwise
    // the other rows would stay hidden by a solo whose row no longer exists.
    if (isTogglePressed(row->soloToggle()) && index >= 0) {
        RowVisibility visibility = readToggles();
        visibility.soloToggled(static_cast<std::size_t>(index), true, dataSource_->referenceElements,
                               dataSource_->activeElements);
        showToggles(visibility);
        applyRowVisibility(visibility);
    }
    if (index < 0) {
        channel().error() << "Index not found for element to remove" << std::endl;
        return;
    }
    // The editor was given pointers to this row's elements, so it must let go of them before they
    // are removed.
    clearPropertyEditor();
    {
        // Keeps the reload from selecting the first row; the neighbour is chosen below.
        const ScopedFlag keep(keepSelectionOnReload_);
        owner_->removeElement(index);
    }
    // The row taking the selection may lie outside the view (the list kept
    // its scroll while the rows were made again): it is scrolled into it.
    const std::int32_t next = index == 0 ? 0 : index - 1;
    // Removing row 3 selects row 2, and removing row 0 selects the new row 0. When the last
    // remaining element goes, 0 is not below the size 0 and nothing is selected.
    if (static_cast<std::size_t>(next) < rows().size()) {
        selectRow(next);
    }
}

void FlareController::duplicateElement(VY::ControlEventInfo* event)
{
    // The context menu's sender is its row; the Duplicate command passes a null event and gets the
    // selected row.
    FlareElementListItem* row = rowOf(event, true);
    if (row != nullptr && row->activeElement() != nullptr) {
        owner_->duplicateElement(*row->activeElement(), row->referenceElement());
    }
}

void FlareController::clearAll(VY::ControlEventInfo*)
{
    if (dataSource_ == nullptr) {
        return;
    }
    // Two steps: this one keeps the selected row, the one setActiveFlare
    // takes has none.
    createUndoSnapshot();
    list_->selectItem(nullptr, false);
    owner_->setActiveFlare(SharedRef<QFFlareRecord>(new QFFlareRecord));
}

void FlareController::saveAsPreset(VY::ControlEventInfo*)
{
    owner_->saveAsPreset();
}

// ---- Drag and drop, keys, commands ----------------------------------------------------

bool FlareController::canAcceptDrop(ControlPane* dragged, int)
{
    // Two kinds of pane can be dropped: the list's own rows, to reorder them, and items the owner
    // recognises as presets.
    return dynamic_cast<FlareElementListItem*>(dragged) != nullptr || owner_->acceptsPresetDrop(dragged);
}

bool FlareController::acceptDrop(ControlPane* dragged, int index)
{
    if (auto* row = dynamic_cast<FlareElementListItem*>(dragged)) {
        // Read before removeItems(), after which the row can no longer be found among the others.
        const std::int32_t from = indexOfRow(row);
        if (from < 0) {
            return false;
        }
        list_->removeItems({row});
        const ScopedFlag keep(keepSelectionOnReload_);
        std::int32_t position = index;
        // Dropped where it came from: the flare stays as it is, but the row was taken out above,
        // so a reload has to bring it back.
        if (index == from) {
            list_->reload();
        } else {
            owner_->moveElement(from, index);
            // `index` counts positions with the dragged row still in place. Moving row 1 before
            // row 4 lands it at 3, since the rows between close up; moving row 3 before row 1
            // lands it at 1.
            if (index > from) {
                position = index - 1;
            }
        }
        const std::vector<FlareElementListItem*> all = rows();
        if (position >= 0 && static_cast<std::size_t>(position) < all.size()) {
            list_->selectItem(all[static_cast<std::size_t>(position)], false);
        }
        // A reorder reports false even when it succeeded; only an added preset reports true.
        return false;
    }
    const ScopedFlag keep(keepSelectionOnReload_);
    const bool added = owner_->addPresetToFlare(dragged, index);
    // A refused preset leaves the flare unchanged, so the rows are made again from the data with
    // the same selection.
    if (!added) {
        reloadKeepingSelection(selectedRowIndex());
    }
    return added;
}

// Up and Down move the selected element by one place rather than moving the selection. Modifiers
// are not looked at, and false means the key was not used.
bool FlareController::handleKeyDown(WindowContext*, int key, const Modifiers&)
{
    const std::int32_t index = selectedRowIndex();
    if (index < 0 || (key != kKeyUp && key != kKeyDown)) {
        return false;
    }
    // An insertion position counted with the row still in place. Down from row 2 gives 4, before
    // the row now at 4, which is one past its neighbour; Up from row 2 gives 1.
    const std::int32_t destination = key == kKeyDown ? index + 2 : index - 1;
    const auto count = static_cast<std::int32_t>(rows().size());
    // Catches both ends: Up from row 0 gives -1, and Down from row 4 of 5 gives 6, past the count
    // of 5. Equal to the count is valid and means the end of the list.
    if (destination == index || destination < 0 || destination > count) {
        return false;
    }
    list_->removeItems({list_->selectedItem()});
    owner_->moveElement(index, destination);
    // Going down, the moved row's old place closes up: destination 4 from row 2 lands at 3. Going
    // up, it lands at the destination itself.
    const std::int32_t landed = key == kKeyDown ? destination - 1 : destination;
    const std::vector<FlareElementListItem*> all = rows();
    if (static_cast<std::size_t>(landed) < all.size()) {
        list_->selectItem(all[static_cast<std::size_t>(landed)], false);
    }
    return true;
}

bool FlareController::canPerformCommand(int command)
{
    return (command == kDuplicateCommand || command == kDeleteCommand) && list_ != nullptr &&
           list_->selectedItem() != nullptr;
}

void FlareController::performCommand(int command)
{
    // Checked again here, so a command that is unknown or has no selection to work on does
    // nothing.
    if (!canPerformCommand(command)) {
        return;
    }
    if (command == kDuplicateCommand) {
        duplicateElement(nullptr);
    } else {
        deleteSelectedElement();
    }
}

// ---- Context menus and list mode ------------------------------------------------------

void FlareController::showBackgroundMenu(VY::ControlEventInfo* event)
{
    // The menu is made anew at each right press and attached to the sender, so its disabled and
    // checked entries match the current state.
    VY::Control* sender = senderOf(event);
    if (sender == nullptr || list_ == nullptr || dataSource_ == nullptr) {
        return;
    }
    const bool empty = dataSource_->getItemCountForListControl(list_) == 0;
    // With no elements there is nothing to clear or save; the preview entry stays usable.
    const std::int32_t disabled = empty ? VY::MenuItem::kDisabled : 0;
    SharedRef<VY::Menu> menu(new VY::Menu);
    menu->addItem(menuItem("Clear All", clearAction_, list_, disabled));
    menu->addItem(menuItem("Save Preset...", savePresetAction_, sender, disabled));
    menu->addItem(SharedRef<VY::MenuItem>(new VY::MenuItemSeparator));
    // Checked means previews are shown, the opposite of compactRows. The target becomes the
    // event's sender, by which setMiniMode() tells a menu choice from a press of the button.
    menu->addItem(menuItem("Show Previews", listModeAction_, sender,
                           dataSource_->compactRows ? 0 : VY::MenuItem::kChecked));
    sender->contextMenu = menu;
}

void FlareController::showItemMenu(VY::ControlEventInfo* event)
{
    auto* row = dynamic_cast<FlareElementListItem*>(senderOf(event));
    if (row == nullptr) {
        return;
    }
    // Each entry has the row as its target, so rowOf() finds it at once and the toggle handlers
    // recognise a menu choice by it.
    SharedRef<VY::Menu> menu(new VY::Menu);
    menu->addItem(menuItem("Solo", soloAction_, row, isTogglePressed(row->soloToggle()) ? VY::MenuItem::kChecked : 0));
    menu->addItem(menuItem("Hide", hideAction_, row, isTogglePressed(row->hideToggle()) ? VY::MenuItem::kChecked : 0));
    menu->addItem(SharedRef<VY::MenuItem>(new VY::MenuItemSeparator));
    menu->addItem(menuItem("Duplicate", duplicateAction_, row, 0));
    menu->addItem(menuItem("Remove", removeAction_, row, 0));
    row->contextMenu = menu;
}

void FlareController::setMiniMode(VY::ControlEventInfo* event)
{
    if (dataSource_ == nullptr || list_ == nullptr) {
        return;
    }
    dataSource_->compactRows = !dataSource_->compactRows;
    // The selected index is evaluated before the reload replaces the rows.
    reloadKeepingSelection(selectedRowIndex());
    // A press of the header button has already changed that button. When the command comes from a
    // menu instead (a null event or the list as sender), the button is flipped here to stay in
    // step.
    if (event == nullptr || event->sender == list_) {
        setTogglePressed(listModeToggle_, !isTogglePressed(listModeToggle_));
    }
    list_->requestRedraw();
    VY::PrefManager::instance().setInt("pref.flare.mini", dataSource_->compactRows ? 1 : 0);
}

// ---- Undo history ---------------------------------------------------------------------

bool FlareController::createUndoSnapshot()
{
    // Call before the edit, while the records still hold the state to return to. The selected row
    // is recorded with them, as -1 when there is none.
    logDebug(channel()) << "Creating Undo snapshot **" << std::endl;
    const SharedRef<QFFlareRecord> active = owner_->activeFlare();
    const SharedRef<QFFlareRecord> reference = owner_->referenceFlare();
    // Nothing is recorded unless both flares exist, since a state consists of the pair.
    if (!active || !reference) {
        return false;
    }
    return history_.record(*active, *reference, selectedRowIndex());
}

void FlareController::setLastSnapshotRow(std::int32_t row)
{
    // The check also keeps size() - 1 from being formed on an empty history.
    if (history_.size() != 0) {
        history_.setSelectedRow(history_.size() - 1, row);
    }
}

void FlareController::dropLastUndoSnapshot()
{
    history_.dropLast();
}

void FlareController::undo()
{
    // The state before the undo is handed over along with its selection, because redo() passes
    // nothing and can only return to what the history holds.
    const FlareState current{owner_->activeFlare(), owner_->referenceFlare(), selectedRowIndex()};
    std::optional<FlareState> state = history_.undo(current);
    if (!state) {
        return;
    }
    {
        // The flag is held only while the owner swaps the flares, so a reload then does not select
        // the first row ahead of the recorded one.
        const ScopedFlag keep(keepSelectionOnReload_);
        owner_->updateActiveFlareTo(state->active, state->reference);
    }
    // A recorded row of -1 clears the selection, as it was when the snapshot was taken.
    selectRow(state->selectedRow);
}

void FlareController::redo()
{
    // Empty when there is nothing to redo; the flares and the selection then stay untouched.
    std::optional<FlareState> state = history_.redo();
    if (!state) {
        return;
    }
    {
        const ScopedFlag keep(keepSelectionOnReload_);
        owner_->updateActiveFlareTo(state->active, state->reference);
    }
    // Comes after the swap, because the recorded index refers to the rows of the restored flare.
    selectRow(state->selectedRow);
}

} // namespace ORV
