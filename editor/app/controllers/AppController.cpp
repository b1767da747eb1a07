/*
 * Ties the editor window together: it installs the root frame's callbacks, builds the footer and
 * side toggles, anchors the panels and routes keys, commands and flare edits to them. Two records
 * are kept in step, the active flare that is edited and a reference flare that holds its own copy.
 * Adding, duplicating, removing or moving an element checks its input, takes an undo snapshot,
 * edits both lists, then tells the flare controller and refreshes the preview. Panels must be set
 * before init, which gives toggles and anchors only to those present. OK, Cancel and exit close
 * the window from a later idle call.
 */
#include "editor/app/controllers/AppController.h"

#include "core/ExceptionInfo.h"
#include "core/PrefManager.h"
#include "editor/app/controllers/ApplicationFrame.h"
#include "editor/app/controllers/EditorPanels.h"
#include "editor/app/controllers/FlareController.h"
#include "editor/app/controllers/FlareEdits.h"
#include "editor/app/controllers/HostFrameImage.h"
#include "editor/app/controllers/PaneBuilding.h"
#include "editor/app/controllers/UndoHistory.h"
#include "editor/library/EditorDialogs.h"
#include "editor/library/EditorLog.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "flare/QFElementType.h"
#include "render/elements/QFGuides.h"
#include "render/pixels/QFFreeImageInit.h"
#include "render/pixels/QFImageConvert.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/buttons/FlatButton.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/panes/FooterBar.h"
#include "toolkit/graphics/BlendTable.h"
#include "toolkit/params/NotificationCenter.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <glib.h>

#include <cstdio>
#include <ostream>

namespace ORV {

namespace {

constexpr const char* kChannel = "App";
constexpr int kFooterHeight = 30;
constexpr int kDeleteCommand = 3;
constexpr int kKeyBackspace = 8;
constexpr int kKeyDelete = 127;

VY::LogChannel& channel()
{
    return editorLog(kChannel);
}

// Each callback gets back the `this` that the constructor stored beside it, so a callback must not
// run once the controller is gone; the destructor clears them for that reason.
AppController* controllerOf(void* userData)
{
    return static_cast<AppController*>(userData);
}

void idleCallback(TopControlPane*, void* userData)
{
    controllerOf(userData)->onIdle();
}

bool keyDownCallback(TopControlPane*, void* userData, int key, const Modifiers*)
{
    return controllerOf(userData)->onKey(key);
}

// Key releases do nothing and are reported as not handled; all key work is done on key down.
bool keyUpCallback(TopControlPane*, void*, int, const Modifiers*)
{
    return false;
}

void modifiersCallback(TopControlPane*, void* userData, const Modifiers* modifiers)
{
    if (modifiers != nullptr) {
        controllerOf(userData)->onModifiersChanged(*modifiers);
    }
}

bool canPerformCallback(TopControlPane*, void* userData, int command)
{
    return controllerOf(userData)->canPerformCommand(command);
}

void performCallback(TopControlPane*, void* userData, int command)
{
    controllerOf(userData)->performCommand(command);
}

/// A new reference to a complete copy of `flare` (empty for an empty one
/// or when the copy cannot be made whole).
SharedRef<QFFlareRecord> copyOf(const SharedRef<QFFlareRecord>& flare)
{
    if (!flare) {
        return {};
    }
    // copyFlareWhole returns a sole owner; release() passes the record on to the SharedRef, which
    // owns it from then on.
    std::unique_ptr<QFFlareRecord> copy = copyFlareWhole(*flare);
    return copy ? SharedRef<QFFlareRecord>(copy.release()) : SharedRef<QFFlareRecord>();
}

/// Anchors `pane`'s right edge `offset` pixels from its parent's and places
/// it there at once, its children laid out again: the window is not resized
/// when a library pane opens or folds.
void placeRightEdge(ControlPane& pane, int offset)
{
    pane.rightAnchor() = anchorOffset(offset);
    // The anchor has to be set before this call, since the layout works from the anchors.
    pane.applyLayout();
    pane.setNeedsRedraw(true);
}

// Skips a null child, so init can pass a toggle that was not created without testing it first.
void addAnchored(ControlPane& parent, ControlPane* child)
{
    if (child != nullptr) {
        parent.addChild(child, true);
    }
}

} // namespace

AppController::AppController(ApplicationFrame* root) : root_(root)
{
    guidesEnabled.store(true);
    // The returned references are dropped on purpose: these calls only make sure the shared
    // objects exist before any panel or button needs them.
    VY::ControlFactory::instance();
    NotificationCenter::instance();
    initFreeImageOnce();
    initImagePrimitives();

    // The frame keeps a raw pointer to this controller in each pair, and once more as its drop
    // delegate. The root must therefore outlive the controller, whose destructor resets all seven.
    root_->idleCallback = {&idleCallback, this};
    root_->keyDownCallback = {&keyDownCallback, this};
    root_->keyUpCallback = {&keyUpCallback, this};
    root_->modifiersCallback = {&modifiersCallback, this};
    root_->canPerformCommandCallback = {&canPerformCallback, this};
    root_->performCommandCallback = {&performCallback, this};
    root_->fileDropDelegate = this;

    VY::PrefManager& prefs = VY::PrefManager::instance();
    prefs.appName = "Vantorel3";
    // init reads these same four keys to decide what to open or switch at start, so a renamed key
    // has to change in both places.
    prefs.intDefaults["pref.presets.expand"] = 0;
    prefs.intDefaults["pref.elements.expand"] = 0;
    prefs.intDefaults["pref.flare.mini"] = 0;
    prefs.intDefaults["pref.tooltips.enabled"] = 1;

    flareController_ = std::make_unique<FlareController>(this);
}

AppController::~AppController()
{
    // A close that is still waiting holds a raw pointer to this object, so its idle source must be
    // removed or it would run on freed memory.
    if (closeSource_ != 0) {
        g_source_remove(closeSource_);
    }
    // The explicit resets fix the order of destruction whatever the order of the members: panels
    // first, then the flare controller, while the flare records and the root frame still exist.
    preview_.reset();
    presets_.reset();
    elements_.reset();
    flareController_.reset();
    FlareThumbnailLoader::destroyInstance();
    // logging_ is set by init, so a controller that was never initialised skips the removal.
    if (logging_) {
        VY::Logger::instance().removeChannel(kChannel);
    }
    root_->fileDropDelegate = nullptr;
    root_->idleCallback = {};
    root_->keyDownCallback = {};
    root_->keyUpCallback = {};
    root_->modifiersCallback = {};
    root_->canPerformCommandCallback = {};
    root_->performCommandCallback = {};
}

void AppController::setPreviewPanel(std::unique_ptr<PreviewPanel> preview)
{
    preview_ = std::move(preview);
}

// Takes ownership. The toggle and the pane's anchors are made in init, so a panel set after init
// gets neither.
void AppController::setPresetsPanel(std::unique_ptr<LibraryPanel> presets)
{
    presets_ = std::move(presets);
}

void AppController::setElementsPanel(std::unique_ptr<LibraryPanel> elements)
{
    elements_ = std::move(elements);
}

// Builds everything in three stages: footer and toggles, then panes added to the root, then stored
// preferences applied to the finished tree. The argument is ignored.
void AppController::init(bool)
{
    logging_ = true;
    VY::LogChannel& log = channel();
    const std::string rule(69, '-');
    char version[100];
    // Gives "v3.0.0 (build: 2 @ date time)", where date and time are those at which this source
    // was compiled. snprintf cuts the text to the buffer if it ever grows past 99 characters.
    std::snprintf(version, sizeof version, "Zarnel Vantorel v%d.%d.%d (build: %d @ %s %s) ", 3, 0, 0, 2, __DATE__,
                  __TIME__);
    log.info() << rule << std::endl;
    log.info() << version << std::endl;
    log.info() << rule << std::endl;

    initBlendTable();
    flareController_->init();

    logDebug(log) << "Initializing footer controls" << std::endl;
    VY::ControlFactory& factory = VY::ControlFactory::instance();
    std::unique_ptr<VY::FooterBar> footer(VY::ControlFactory::createFooterBar(false));
    std::unique_ptr<VY::Button> ok(factory.createFlatButton("OK"));
    std::unique_ptr<VY::Button> cancel(factory.createFlatButton("Cancel"));
    // Tested before anything is attached, so a throw here leaves no half-built footer in the
    // window; the unique_ptrs free whatever was made.
    if (!footer || !ok || !cancel) {
        App::throwOutOfMemory();
    }
    // Raw pointers are kept because the owners are released into the footer below;
    // onModifiersChanged later needs the Cancel button to change its title.
    okButton_ = ok.get();
    cancelButton_ = cancel.get();
    ok->addEventAction(VY::kEventClicked, VY::makeAction<VY::ControlEventInfo>(this, &AppController::onOk));
    cancel->addEventAction(VY::kEventClicked, VY::makeAction<VY::ControlEventInfo>(this, &AppController::onCancel));
    ok->setState(ControlPane::kNormal);
    cancel->setState(ControlPane::kNormal);
    Rect okFrame;
    ok->getFrame(okFrame);
    cancel->rightAnchor() = anchorOffset(-160);
    cancel->topAnchor() = anchorOffset(0);
    // Places OK directly to the right of Cancel. Cancel's right edge is 160 pixels from the
    // footer's right edge; with an OK button 70 wide the offset is -(160 - 70) = -90, so OK spans
    // -160 to -90 and its left edge meets Cancel's right edge. An OK wider than 160 would pass the
    // footer's edge.
    ok->rightAnchor() = anchorOffset(-(160 - okFrame.width()));
    ok->topAnchor() = anchorOffset(0);
    footer->addChild(cancel.release(), false);
    footer->addChild(ok.release(), false);
    footer->leftAnchor() = anchorOffset(0);
    footer->rightAnchor() = anchorOffset(0);
    footer->bottomAnchor() = anchorOffset(0);

    if (presets_) {
        // A toggle that cannot be created is simply left out: the member is not set, and the later
        // addAnchored call is guarded against null.
        if (std::unique_ptr<VY::Button> toggle{factory.createRotatedFlatToggleButton("Lens Flare Presets")}) {
            presetsToggle_ = toggle.get();
            toggle->addEventAction(VY::kEventPressed, VY::makeAction<VY::ControlEventInfo>(this, &AppController::onPresetsToggle));
            toggle->setTooltip("Click to open Lens Flare Preset panel");
            toggle->bottomAnchor() = anchorOffset(-kFooterHeight);
            presets_->setToggle(toggle.get());
            // Ownership is let go here, but the button joins the root only further down; nothing
            // between may return early, or the button would leak.
            toggle.release();
        }
    }
    if (elements_) {
        if (std::unique_ptr<VY::Button> toggle{factory.createRotatedFlatToggleButton("Elements")}) {
            Rect frame;
            toggle->getFrame(frame);
            // Makes the button one pixel narrower than the factory built it, before its right edge
            // is anchored.
            toggle->setFrame(Rect{frame.left, frame.top, frame.right - 1, frame.bottom});
            elementsToggle_ = toggle.get();
            toggle->addEventAction(VY::kEventPressed, VY::makeAction<VY::ControlEventInfo>(this, &AppController::onElementsToggle));
            toggle->setTooltip("Click to open Element Presets panel");
            toggle->rightAnchor() = anchorOffset(0);
            toggle->bottomAnchor() = anchorOffset(-kFooterHeight);
            elements_->setToggle(toggle.get());
            toggle.release();
        }
    }

    if (preview_ && preview_->rootPane() != nullptr) {
        ControlPane* pane = preview_->rootPane();
        pane->leftAnchor() = anchorOffset(30);
        // These offsets describe the window with the elements pane closed: -291 here and -30 for
        // the flare panel below. onBrowserPaneClosed restores the same two numbers, so they must
        // be changed together.
        pane->rightAnchor() = anchorOffset(-291);
        pane->bottomAnchor() = anchorOffset(-kFooterHeight);
        addAnchored(*root_, pane);
    }
    if (ControlPane* panel = flareController_->panel()) {
        panel->topAnchor() = anchorOffset(0);
        panel->rightAnchor() = anchorOffset(-30);
        panel->bottomAnchor() = anchorOffset(-kFooterHeight);
        addAnchored(*root_, panel);
    }
    if (presets_ && presets_->rootPane() != nullptr) {
        presets_->rootPane()->topAnchor() = anchorOffset(0);
        presets_->rootPane()->bottomAnchor() = anchorOffset(-kFooterHeight);
        addAnchored(*root_, presets_->rootPane());
    }
    addAnchored(*root_, presetsToggle_);
    if (elements_ && elements_->rootPane() != nullptr) {
        elements_->rootPane()->rightAnchor() = anchorOffset(0);
        elements_->rootPane()->topAnchor() = anchorOffset(0);
        elements_->rootPane()->bottomAnchor() = anchorOffset(-kFooterHeight);
        addAnchored(*root_, elements_->rootPane());
    }
    addAnchored(*root_, elementsToggle_);
    addAnchored(*root_, footer.release());

    VY::PrefManager& prefs = VY::PrefManager::instance();
    std::int32_t value = 0;
    // getInt is tested first, so `value`, which is shared by all four reads, counts only when the
    // read succeeded.
    if (prefs.getInt("pref.presets.expand", value) && value == 1 && presets_) {
        presets_->setPaneExpanded(true);
    }
    if (prefs.getInt("pref.elements.expand", value) && value == 1 && elements_ && elementsToggle_ != nullptr) {
        // The button is set before the call, because syncPaneWithButton brings the pane in line
        // with the button and not the other way round.
        elementsToggle_->setSelected(true);
        elementsToggle_->requestRedraw();
        elements_->syncPaneWithButton();
    }
    if (prefs.getInt("pref.flare.mini", value) && value == 1) {
        flareController_->setMiniMode(nullptr);
    }
    if (prefs.getInt("pref.tooltips.enabled", value) && value == 0) {
        // toggleToolTips flips the state instead of setting it, so it is called only when the
        // stored value is 0.
        toggleToolTips();
    }
    // One layout pass after all anchors, panes and preferences are in place; the preview's centre
    // is placed only after it, when the panes have their final frames.
    root_->layoutChildren();
    if (preview_) {
        preview_->placeCentreFromPrefs();
    }
}

// ---- The flares ------------------------------------------------------------------------

void AppController::setActiveFlare(SharedRef<QFFlareRecord> flare)
{
    channel().info() << "setActiveFlare called" << std::endl;
    // The first flare that is not empty becomes the one Reset returns to and leaves no undo step.
    // Any other call takes a snapshot, which must happen before activeFlare_ is replaced. Setting
    // A and then B stores a copy of A as the initial flare, then snapshots A before B takes its
    // place.
    if (initialFlare_ || !flare) {
        flareController_->createUndoSnapshot();
    } else {
        initialFlare_ = copyOf(flare);
    }
    // The active flare shares the caller's record, while the reference is a separate copy, so
    // edits to one do not show in the other.
    activeFlare_ = flare;
    referenceFlare_ = copyOf(flare);
    flareController_->reloadFromFlare();
    refreshPreview();
}

// Swaps in a flare together with its own reference and takes no undo snapshot, unlike
// setActiveFlare; a caller that wants an undo step has to take it beforehand.
void AppController::updateActiveFlareTo(SharedRef<QFFlareRecord> flare, const SharedRef<QFFlareRecord>& reference)
{
    channel().info() << "updateActiveFlareTo called" << std::endl;
    if (!initialFlare_ && flare) {
        initialFlare_ = copyOf(flare);
    }
    activeFlare_ = flare;
    SharedRef<QFFlareRecord> copy = copyOf(reference);
    // If no full copy can be made, the caller's reference is shared instead, so referenceFlare_ is
    // empty only when `reference` was.
    referenceFlare_ = copy ? copy : reference;
    flareController_->onActiveFlareChanged(false);
    refreshPreview();
}

// Needs both records, because a solo can hide elements in the active flare only, while the
// reference keeps the visibility they had of their own.
SharedRef<QFFlareRecord> AppController::handBackFlare() const
{
    return flareWithOwnVisibility(activeFlare_, referenceFlare_);
}

// Runs one edit on temporary lists of both flares. The edit's answer for the active list decides:
// on false nothing is written back and both flares stay as they were. Both records must be
// non-empty, which the callers check first.
template <typename Edit>
bool AppController::editBothLists(Edit&& edit)
{
    ElementList active;
    ElementList reference;
    storeTo(*activeFlare_, active, false);
    storeTo(*referenceFlare_, reference, false);
    if (!edit(active)) {
        return false;
    }
    edit(reference);
    storeFrom(*activeFlare_, active);
    storeFrom(*referenceFlare_, reference);
    return true;
}

bool AppController::addElement(FlareElement& element, std::int32_t index)
{
    if (!activeFlare_ || !referenceFlare_ || activeFlare_->count >= kMaxElements) {
        return false;
    }
    // Works on the caller's own element and runs before the file dialog, so it takes place even if
    // the user then cancels.
    prepareAddedElement(element);
    const FlareElement* added = &element;
    // Declared outside the branch because `added` may point to it until the insert below is done.
    FlareElement sprite(kQFImageSprite);
    if (element.type == kQFImageSprite && !element.record.hasImage()) {
        std::vector<std::string> paths;
        // A sprite without an image needs a file from the user. Cancelling, or an image that
        // cannot be embedded, returns before the undo snapshot, so a failed add leaves no undo
        // step.
        if (elements_ == nullptr || !openFileDialog(paths, "png;jpg;tif;tiff;gif;jpeg;exr", false)) {
            return false;
        }
        QFElementRecord record;
        if (!elements_->embedImageAsSprite(paths.front(), record)) {
            return false;
        }
        sprite = FlareElement(record);
        const std::string& path = paths.front();
        // If there is no slash, rfind gives npos and adding 1 wraps to 0, so the name starts at
        // the first character. For "/img/glow.png" the start is 5 and the dot is at 9, which gives
        // "glow". For "/img/.png" the dot is not past the start, so the whole ".png" is kept.
        const std::size_t slash = path.rfind('/') + 1;
        const std::size_t dot = path.rfind('.');
        sprite.setName(path.substr(slash, dot != std::string::npos && dot > slash ? dot - slash : std::string::npos));
        added = &sprite;
    }
    flareController_->createUndoSnapshot();
    const auto count = static_cast<std::int32_t>(std::clamp(activeFlare_->count, 0, kMaxElements));
    // A negative index or one at or past the end appends. With 5 elements, -1 and 5 append, while
    // 2 inserts and then selects row 2. This is worked out before the edit, which changes the
    // count.
    const bool appends = index < 0 || index >= count;
    editBothLists([&](ElementList& list) { return insertElement(list, *added, index); });
    flareController_->onActiveFlareChanged(appends);
    if (!appends) {
        flareController_->selectRow(index);
    }
    refreshPreview();
    flareController_->applyListChanges();
    return true;
}

bool AppController::duplicateElement(const FlareElement& element, const FlareElement* reference)
{
    if (!activeFlare_ || !referenceFlare_ || activeFlare_->count >= kMaxElements) {
        return false;
    }
    flareController_->createUndoSnapshot();
    // The copy goes to the end of both lists. Only when both counts agree is the last reference
    // element known to be that copy, so its visibility is touched only then.
    if (editBothLists([&](ElementList& list) { return insertElement(list, element, -1); }) &&
        reference != nullptr && referenceFlare_->count == activeFlare_->count) {
        // Under a solo the active element may be hidden only for the solo:
        // the copy is as visible as the element itself once the solo ends.
        referenceFlare_->elements[referenceFlare_->count - 1].visible = reference->record.visible;
    }
    flareController_->onActiveFlareChanged(true);
    refreshPreview();
    flareController_->applyListChanges();
    return true;
}

bool AppController::removeElement(std::int32_t index)
{
    if (!activeFlare_ || !referenceFlare_) {
        return false;
    }
    // A refused removal must leave no undo step behind (nor end the redo).
    const std::int32_t count = std::clamp(activeFlare_->count, 0, kMaxElements);
    if (index < 0 || index >= count) {
        return false;
    }
    // The result tells whether a step was really recorded. Without it, a refused removal could
    // drop an older step that belongs to another edit.
    const bool took = flareController_->createUndoSnapshot();
    if (!editBothLists([index](ElementList& list) { return eraseElement(list, index); })) {
        if (took) {
            flareController_->dropLastUndoSnapshot();
        }
        return false;
    }
    flareController_->onActiveFlareChanged(false);
    refreshPreview();
    return true;
}

bool AppController::moveElement(std::int32_t from, std::int32_t to)
{
    if (!activeFlare_ || !referenceFlare_) {
        return false;
    }
    const std::int32_t count = std::clamp(activeFlare_->count, 0, kMaxElements);
    // `to` names a gap between rows, not a row, so it may equal count. With 4 elements and from =
    // 1, gaps 1 and 2 lie on either side of the element itself, and gap 4 is below the last one.
    if (from < 0 || from >= count || to < 0 || to > count) {
        return false;
    }
    // A drop just above or just below the element itself leaves the order
    // as it is: no undo step (which would also end the redo). The list is
    // still rebuilt, as its row may have been taken out for the drag.
    if (to != from && to != from + 1) {
        flareController_->createUndoSnapshot();
        // Must follow createUndoSnapshot, since it attaches the row to the newest snapshot.
        flareController_->setLastSnapshotRow(from);
    }
    // The ORV:: prefix picks the free function; inside this class the plain name would find the
    // member instead.
    editBothLists([from, to](ElementList& list) { return ORV::moveElement(list, from, to); });
    flareController_->onActiveFlareChanged(false);
    refreshPreview();
    return true;
}

void AppController::dropLastUndoSnapshot()
{
    if (flareController_) {
        flareController_->dropLastUndoSnapshot();
    }
}

// ---- Panels ----------------------------------------------------------------------------

void AppController::refreshPreview()
{
    if (preview_) {
        preview_->refresh();
    }
}

// Makes room for the elements pane. The flare panel moves from -30 to -290 and the preview's edge
// from -291 to -551, both by 260 pixels, so they stay side by side. For a peek only the flare
// panel moves and the preview keeps its width.
void AppController::onBrowserPaneOpened(bool peek)
{
    ControlPane* panel = flareController_ != nullptr ? flareController_->panel() : nullptr;
    if (panel == nullptr || !elements_) {
        return;
    }
    placeRightEdge(*panel, -290);
    if (!peek && preview_ && preview_->rootPane() != nullptr) {
        placeRightEdge(*preview_->rootPane(), -551);
    }
}

void AppController::onBrowserPaneClosed()
{
    ControlPane* panel = flareController_ != nullptr ? flareController_->panel() : nullptr;
    if (panel == nullptr || !elements_) {
        return;
    }
    placeRightEdge(*panel, -30);
    if (preview_ && preview_->rootPane() != nullptr) {
        placeRightEdge(*preview_->rootPane(), -291);
    }
}

void AppController::onPresetsToggle(VY::ControlEventInfo*)
{
    if (presets_) {
        presets_->syncPaneWithButton();
    }
}

void AppController::onElementsToggle(VY::ControlEventInfo*)
{
    if (elements_) {
        elements_->syncPaneWithButton();
    }
}

// The state lives in three places that have to agree: the member, the global tooltipsEnabled flag
// and the stored preference.
void AppController::toggleToolTips()
{
    toolTipsShown_ = !toolTipsShown_;
    tooltipsEnabled = toolTipsShown_;
    VY::PrefManager::instance().setInt("pref.tooltips.enabled", toolTipsShown_ ? 1 : 0);
}

void AppController::setPreviewFrame(const ORVBufferDesc* frame, bool hostPixels16)
{
    if (frame == nullptr) {
        return;
    }
    SharedRef<ImageBuffer> image = ORV::hostFrameImage(*frame, hostPixels16);
    // A null frame or one that cannot be converted changes nothing: the preview and hostFrame_
    // keep the image they had.
    if (!image) {
        return;
    }
    if (preview_) {
        preview_->showHostFrame(image);
    }
    hostFrame_ = image;
}

void AppController::saveAsPreset()
{
    if (presets_ && activeFlare_) {
        // Passes the handed-back flare and not activeFlare_, so the preset is built with the
        // reference's visibility in view during a solo.
        presets_->showNewPresetDialog(handBackFlare());
    }
}

// Drops are judged and carried out by the elements panel, not by presets_; without that panel
// every drop is refused.
bool AppController::acceptsPresetDrop(ControlPane* item)
{
    return elements_ && item != nullptr && elements_->acceptsDrop(item);
}

bool AppController::addPresetToFlare(ControlPane* item, std::int32_t index)
{
    return acceptsPresetDrop(item) && elements_->addPresetToFlare(item, index);
}

void AppController::exportFlares(const std::vector<NamedFlare>& flares)
{
    // The prefix is needed: an unqualified call would resolve to this method and recurse without
    // end.
    ORV::exportFlares(flares);
}

// ---- Keys, commands, idle ----------------------------------------------------------------

bool AppController::onKey(int key)
{
    // Returns true when the key was taken. A letter whose panel is absent returns false, and upper
    // and lower case act alike.
    switch (key) {
    case kKeyBackspace:
    case kKeyDelete:
        if (flareController_) {
            flareController_->deleteSelectedElement();
        }
        // Reported as not taken even after the delete was carried out.
        return false;
    case ' ':
    case 'L':
    case 'l':
        if (!presets_) {
            return false;
        }
        presets_->togglePane();
        return true;
    case 'B':
    case 'b':
        if (!preview_) {
            return false;
        }
        preview_->showPlainBackground();
        return true;
    case 'C':
    case 'c':
        if (!preview_) {
            return false;
        }
        // The key counts as taken even when the toggle is disabled and nothing is pressed.
        if (preview_->clipboardToggleEnabled()) {
            preview_->pressClipboardToggle();
        }
        return true;
    case 'E':
    case 'e':
        if (!elements_) {
            return false;
        }
        elements_->togglePane();
        return true;
    case 'I':
    case 'i':
        if (!preview_) {
            return false;
        }
        preview_->flipImageToggle();
        return true;
    default:
        return false;
    }
}

void AppController::onModifiersChanged(const Modifiers& modifiers)
{
    if (cancelButton_ == nullptr) {
        return;
    }
    // The title follows the Ctrl key because onCancel does a reset while Ctrl is held. onCancel
    // reads currentModifiers itself, so the title is only a hint and does not decide the action.
    cancelButton_->setTitle(modifiers.ctrl ? "Reset" : "Cancel");
    cancelButton_->setNeedsRedraw(true);
}

bool AppController::canPerformCommand(int command)
{
    // Delete is the only command that gets through; the flare controller then decides whether it
    // can be done now.
    return command == kDeleteCommand && flareController_ && flareController_->canPerformCommand(command);
}

void AppController::performCommand(int command)
{
    if (command == kDeleteCommand && flareController_) {
        flareController_->performCommand(command);
    }
}

void AppController::onIdle()
{
    if (preview_) {
        preview_->onIdle();
    }
}

// Dropped files are refused whatever they are, which is why filesDropped has nothing to do.
bool AppController::canAcceptFiles(const std::vector<std::string>&)
{
    return false;
}

void AppController::filesDropped(const std::vector<std::string>&) {}

// ---- Ending the run -----------------------------------------------------------------------

void AppController::onOk(VY::ControlEventInfo*)
{
    accepted_ = true;
    if (preview_) {
        preview_->savePrefs();
    }
    closeWindowSoon();
}

void AppController::onCancel(VY::ControlEventInfo*)
{
    accepted_ = false;
    if (currentModifiers.ctrl) {
        // Reset: back to the flare the run started with; undoable, and the
        // window stays. Without a first flare there is nothing to go back to.
        if (initialFlare_) {
            // A copy is passed because setActiveFlare shares the record it is given; later edits
            // would otherwise change the initial flare and spoil the next reset. As initialFlare_
            // is already set, the call also takes the snapshot that makes the reset undoable.
            setActiveFlare(copyOf(initialFlare_));
        }
        return;
    }
    if (preview_) {
        preview_->savePrefs();
    }
    closeWindowSoon();
}

// Closes like OK and Cancel but leaves accepted_ at whatever it was.
void AppController::exit()
{
    if (preview_) {
        preview_->savePrefs();
    }
    closeWindowSoon();
}

void AppController::closeWindowSoon()
{
    // closeSource_ doubles as the "close pending" mark, so pressing OK twice queues one close.
    if (window_ == nullptr || closeSource_ != 0) {
        return;
    }
    // The close waits for the main loop to be idle, so the button handler that asked for it has
    // returned before the window goes away.
    closeSource_ = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* self = static_cast<AppController*>(data);
            // Cleared first, because closing may destroy the controller, whose destructor would
            // otherwise remove the source that is running now. For the same reason `self` is not
            // touched after closeByUser.
            self->closeSource_ = 0;
            if (self->window_ != nullptr) {
                if (VY::WTLControlsFrame* frame = self->window_->frame()) {
                    frame->closeByUser();
                }
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

} // namespace ORV
