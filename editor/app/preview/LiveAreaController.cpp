/*
 * Builds the live preview, a header strip of toggles and parameters above an image panel, and
 * renders the active flare over the chosen background. A change of panel size, background or fit
 * runs through updateLayout(), which works out the render size, puts the flare's centre back in
 * place and calls refresh(). That either draws straight into the panel's image or hands the job to
 * a worker, whose finished image is swapped in under the panel's lock and painted at the next idle
 * tick. While refreshSuspended_ is set, refresh() does nothing, so several changes can end in one
 * render. init() must run before there is anything to show.
 */
#include "editor/app/preview/LiveAreaController.h"

#include "core/ExceptionInfo.h"
#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/PaneBuilding.h"
#include "editor/app/controllers/ScopedFlag.h"
#include "editor/app/controllers/ToggleButtons.h"
#include "editor/app/preview/HeaderParamRow.h"
#include "editor/library/EditorDialogs.h"
#include "editor/library/EditorLog.h"
#include "editor/library/FlareRenderer.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/cells/NumericParamCell.h"
#include "toolkit/controls/cells/PointParamCell.h"
#include "toolkit/controls/color/ColorParamCell.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/controls/panes/HeaderPane.h"
#include "toolkit/controls/slider/ImagePanel.h"
#include "toolkit/graphics/PngFile.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/MenuItem.h"
#include "toolkit/panes/SimplePane.h"
#include "toolkit/params/NotificationCenter.h"
#include "toolkit/params/ParamChangedNotification.h"
#include "toolkit/text/Clipboard.h"
#include "toolkit/text/TextRenderer.h"

#include <cstring>
#include <mutex>
#include <ostream>

namespace ORV {

namespace {

// Used both to fetch the log channel and, in the destructor, to remove it, so the two must share
// this name.
constexpr const char* kChannel = "Preview";
// init() measures this text to size the tooltip area and place the toggles, and drawHeader() draws
// it; both need the same string to line up.
constexpr const char* kBackgroundLabel = "Background:";
// The root pane's colour while no background image is set.
constexpr std::uint32_t kPlainColour = 0x000000;
// The root pane's colour around a background image.
constexpr std::uint32_t kBackgroundColour = 0x262829;
constexpr const char* kIncompatibleClipboard = "The image data on your clipboard is incompatible.";

VY::LogChannel& channel()
{
    return editorLog(kChannel);
}

// The item is owned by the returned reference. Flags of 0 give a plain, enabled entry; the callers
// pass kChecked or kDisabled for the other looks.
SharedRef<VY::MenuItem> menuItem(const char* title, const SharedRef<VY::ActionType<VY::ControlEventInfo>>& action,
                                 ControlPane* target, std::int32_t flags)
{
    auto* item = new VY::MenuItemWithControlAction(title, action, target);
    item->flags = flags;
    return SharedRef<VY::MenuItem>(item);
}

} // namespace

// Makes no panes, renderer or listener; that is left to init(). The owner may be null, and the
// methods that use it check for that.
LiveAreaController::LiveAreaController(AppController* owner) : owner_(owner) {}

LiveAreaController::~LiveAreaController()
{
    // First: the worker's listener touches the panel until it has stopped.
    renderer_.reset();
    // Set at the very end of init(), so a controller that was never initialised has no listener to
    // remove.
    if (listening_) {
        NotificationCenter::instance().removeListener(this);
    }
    // The floating colour picker lives in the window's root pane; it goes
    // before the pane tree does.
    if (row_ != nullptr) {
        // rowRef_ shares ownership of the row, so this pointer is good even when the window has
        // already destroyed the group that showed it.
        row_->closeExtendedEditor();
    }
    // A root with a parent is that parent's to delete. The one deleted here was never placed in a
    // window, or was taken out again; the reference reads null when the tree is already gone.
    if (VY::SimplePane* const root = rootRef_.get(); root != nullptr && root->parent() == nullptr) {
        delete root;
    }
    VY::Logger::instance().removeChannel(kChannel);
}

// Null before init() and again once the pane tree has been destroyed.
ControlPane* LiveAreaController::rootPane()
{
    return rootRef_.get();
}

// Builds the tree from the leaves up. A unique_ptr holds each new pane until addChild() takes the
// released pointer; the raw members merely point into the tree. The renderer comes near the end,
// and refresh() returns at once until it exists.
void LiveAreaController::init()
{
    logDebug(channel()) << "Constructing LiveAreaController" << std::endl;
    VY::ControlFactory& factory = VY::ControlFactory::instance();

    auto root = std::make_unique<VY::SimplePane>(Rect{0, 0, 100, 100}, kPlainColour);
    root->leftAnchor() = anchorOffset(0);
    root->topAnchor() = anchorOffset(0);
    root->rightAnchor() = anchorOffset(0);
    root->bottomAnchor() = anchorOffset(0);

    std::unique_ptr<VY::HeaderPane> header(required(factory.createHeaderPane("Preview", false)));
    header->leftAnchor() = anchorOffset(0);
    header->rightAnchor() = anchorOffset(0);
    header->topAnchor() = anchorOffset(0);
    header->setRenderAction(VY::makeAction<VY::ControlRenderInfo>(this, &LiveAreaController::drawHeader));

    textRenderer_ = std::make_unique<VY::TextRenderer>(12.0f);
    textRenderer_->useDefaultFont();
    int labelWidth = 0;
    int labelHeight = 0;
    // The measured width serves twice: for the tooltip area just below and for the x position of
    // the first toggle.
    textRenderer_->measure(kBackgroundLabel, labelWidth, labelHeight);
    // Carries only the tooltip: the header's render action draws the text.
    auto label = std::make_unique<ControlPane>(nullptr, Rect{10, 35, 10 + labelWidth, 35 + labelHeight});
    label->setTooltip("Click one of the toggle buttons to change the background");
    header->addChild(label.release(), false);

    std::unique_ptr<VY::Button> image(required(factory.createSmallRoundedToggleButton("Image", 54, true)));
    image->setTooltip("Toggles the background image on and off");
    image->addEventAction(VY::kEventClicked,
                          VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::imageToggleClicked));
    // The label starts at x 10, so labelWidth + 16 leaves 6 pixels between its end and the toggle.
    image->moveTo(labelWidth + 16, 33);
    std::unique_ptr<VY::Button> clipboard(
        required(factory.createSmallRoundedToggleButton("Clipboard", 64, true)));
    clipboard->setTooltip("Toggles an image saved to the clipboard on and off");
    clipboard->addEventAction(
        VY::kEventPressed, VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::clipboardTogglePressed));
    clipboard->moveTo(image->frame().right + 1, 33);
    // The x of the separator lines in drawHeader(), 10 pixels past the second toggle. The
    // parameter group and the reset button are placed from it too.
    toggleX_ = clipboard->frame().right + 10;
    // Taken before release() below empties the unique_ptrs; the header owns the buttons from then
    // on.
    imageToggle_ = image.get();
    clipboardToggle_ = clipboard.get();
    header->addChild(image.release(), false);
    header->addChild(clipboard.release(), false);

    Rect headerFrame;
    header->getFrame(headerFrame);
    auto panel = std::make_unique<VY::ImagePanel>(Rect{0, 0, 10, 50});
    // The panel starts where the header ends and is anchored to the other three sides, so it takes
    // up the rest of the root.
    panel->topAnchor() = anchorOffset(headerFrame.height());
    panel->bottomAnchor() = anchorOffset(0);
    panel->leftAnchor() = anchorOffset(0);
    panel->rightAnchor() = anchorOffset(0);
    panel->setCentered(true);
    panel->addEventAction(VY::kEventLayoutChanged,
                          VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::onPanelLayoutChanged));
    // One action serves both press and drag: a click moves the flare's centre to the pointer and
    // dragging carries it along.
    const auto move = VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::moveFlareCentre);
    panel->addEventAction(VY::kEventPressed, move);
    panel->addEventAction(VY::kEventTrackMoved, move);
    imagePanel_ = panel.get();

    // Runs before this controller listens for notifications, so loading the stored values does not
    // reach visit().
    loadPrefs();

    // From 34 to 54 is 20 pixels, exactly the height of the one row it holds.
    auto group = std::make_unique<VY::ParamGroup>(Rect{0, 34, 100, 54});
    group->leftAnchor() = anchorOffset(toggleX_ + 14);
    group->rightAnchor() = anchorOffset(-10);
    auto* const row = new HeaderParamRow(HeaderParamRow::kPreviewCellWidth, HeaderParamRow::kPreviewLabelWidth);
    // Takes ownership at once. The plain pointer beside it keeps the derived type, which
    // closeExtendedEditor() needs.
    rowRef_ = SharedRef<VY::ParamRow>(row);
    row_ = row;
    SharedRef<VY::ParamCell> brightnessCell(new VY::NumericParamCell);
    auto* const scaleCell = new VY::NumericParamCell;
    // The scale is held in percent; fillRenderContext() divides it by 100 for the renderer.
    scaleCell->unitSuffix.assign(1, '%');
    SharedRef<VY::ParamCell> scaleCellRef(scaleCell);
    auto* const colourCell = new VY::ColorParamCell;
    colourCell->setDialogOnClick(true);
    SharedRef<VY::ParamCell> colourCellRef(colourCell);
    SharedRef<VY::ParamCell> centreCell(new VY::PointParamCell);
    // The order of these calls is the order on screen, left to right. Of the four controls, the
    // colour alone may open an extended editor from the row.
    row->addControl(settings_.brightnessRef(), brightnessCell, false);
    row->addControl(settings_.scaleRef(), scaleCellRef, false);
    row->addControl(settings_.colourRef(), colourCellRef, true);
    row->addControl(settings_.centreRef(), centreCell, false);
    group->addRow(rowRef_);
    group->layoutRows();
    group_ = group.get();

    std::unique_ptr<VY::Button> reset(required(factory.createSmallRoundedPushButton("Reset All", true)));
    reset->moveTo(0, 33);
    // Must follow the addControl() calls, as the row's width grows with its controls. Four of them
    // give (62 + 45 + 1) × 4 + 6 × 3 + 28 = 478, so the button starts at toggleX_ + 493, one pixel
    // past the row, which starts at toggleX_ + 14.
    reset->leftAnchor() = anchorOffset(toggleX_ + row->getSize().width + 15);
    reset->addEventAction(VY::kEventClicked,
                          VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::onResetAll));
    reset->setTooltip("Click to reset all preview parameters");
    resetButton_ = reset.get();
    header->addChild(group.release(), false);
    header->addChild(reset.release(), false);

    header_ = header.get();
    root->addChild(header.release(), false);
    root->addChild(panel.release(), false);
    // These five actions are kept as members because showPreviewMenu() builds a new menu at each
    // right press and reuses them.
    fitAction_ = VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::toggleFitBackground);
    saveImageAction_ = VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::savePreviewImage);
    savePresetAction_ = VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::savePreset);
    presetsPaneAction_ = VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::togglePresetsPane);
    elementsPaneAction_ = VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::toggleElementsPane);
    imagePanel_->addEventAction(VY::kEventRightPressed,
                                VY::makeAction<VY::ControlEventInfo>(this, &LiveAreaController::showPreviewMenu));
    imagePanel_->setTooltip("Click and drag the lens flare to change the position");
    root_ = root.get();
    // From here no unique_ptr owns the tree. Whoever takes the root as a child owns it; until then
    // the destructor does.
    rootRef_ = PaneRef<VY::SimplePane>(root.release());

    clipboardWatch_ = std::make_unique<ClipboardImageWatch>();
    renderer_ = std::make_unique<FlareRenderer>(FlareRenderer::PassThreads::AllCores);
    // The listener is called from the render worker, so onRenderDone() must keep to what the
    // panel's lock and the atomic flag cover.
    renderer_->setDoneListener(VY::makeAction<FlareRenderer>(this, &LiveAreaController::onRenderDone));
    // Last, so a notification finds the group, the panel and the renderer in place.
    NotificationCenter::instance().addListener(this);
    listening_ = true;
}

// ---- Parameter changes ------------------------------------------------------------------

void LiveAreaController::onNotification(VY::Notification& notification)
{
    notification.accept(*this);
}

// Hears parameter changes and passes over those whose id does not contain "canvas.flare". It does
// not test refreshSuspended_, so it also measures the centre when updateLayout() or resetParams()
// moves it.
void LiveAreaController::visit(VY::ParamChangedNotification& notification)
{
    VY::Param* const param = notification.param();
    if (group_ == nullptr || param == nullptr || std::strstr(param->id(), "canvas.flare") == nullptr) {
        return;
    }
    // The centre is remembered relative to the render size so that updateLayout() can restore it
    // after a resize. A negative width means there is no size to measure against yet.
    if (std::strstr(param->id(), PreviewSettings::kCentreKey) != nullptr && renderSize_.width >= 0) {
        if (auto* const point = dynamic_cast<VY::PointParam*>(param)) {
            // When no relative place can be worked out, the last one is kept.
            if (const std::optional<RelativeCentre> relative = relativeCentre(point->getPoint(), renderSize_)) {
                centreRelative_ = *relative;
            }
        }
    }
    // The render itself follows from the current-flare controller, which
    // hears the same change.
    group_->requestRedraw();
}

// ---- Layout -----------------------------------------------------------------------------

std::optional<PixelSize> LiveAreaController::panelSize() const
{
    if (imagePanel_ == nullptr) {
        return std::nullopt;
    }
    const PixelSize size{imagePanel_->frame().width(), imagePanel_->frame().height()};
    if (!size.isPositive()) {
        return std::nullopt;
    }
    return size;
}

// Derives the render size from the panel and the background, then gives the centre its limits,
// default and place, and ends in one render. The first run places the centre from the stored
// fractions; later runs keep its place relative to the middle.
void LiveAreaController::updateLayout()
{
    // A panel without pixels (a window being made or squeezed) has nothing
    // to lay out, and every size below would be a division by zero.
    const std::optional<PixelSize> panel = panelSize();
    if (!panel) {
        return;
    }
    PixelSize target;
    {
        // The worker takes this same lock to swap in its image, so the two cannot overlap.
        const std::lock_guard<std::recursive_mutex> lock(imagePanel_->lock());
        target = background_.layout(*panel, fitBackground_);
    }
    VY::PointParam& centre = settings_.centre();
    // The limits follow the panel, not the render size, so the centre may lie outside a picture
    // smaller than the panel.
    centre.setLimits(Point{0, 0}, Point{panel->width, panel->height});
    // Reset All goes back to this default, so it has to follow the size of the current layout.
    centre.setDefault(defaultCentre(target));
    if (!centrePlaced_) {
        // Set before the point, because visit() hears the move and measures it against
        // renderSize_.
        renderSize_ = target;
        // A starting value for the new size; visit() replaces it when it hears the centre being
        // placed.
        centreRelative_ = RelativeCentre{0.0f, 0.0f, target};
        float fx = 0.0f;
        float fy = 0.0f;
        settings_.storedCentreFractions(fx, fy);
        {
            // One render follows below, not one per step.
            const ScopedFlag suspended(refreshSuspended_);
            centre.setPoint(centreAtFractions(target, fx, fy));
        }
        // Later layouts keep the user's centre, until placeCentreFromPrefs() or showHostFrame()
        // clears this again.
        centrePlaced_ = true;
    } else if (renderSize_.width >= 0) {
        // Placing the centre is heard as a change and would measure it
        // against the old size: the place relative to the middle stays.
        const RelativeCentre kept = centreRelative_;
        {
            const ScopedFlag suspended(refreshSuspended_);
            centre.setPoint(placeRelativeCentre(kept, target));
        }
        centreRelative_ = kept;
    }
    renderSize_ = target;
    // Needed even when the centre did not move, since the size or the background may have changed.
    refresh();
}

// Moves nothing by itself: the next updateLayout() does the placing.
void LiveAreaController::placeCentreFromPrefs()
{
    centrePlaced_ = false;
}

void LiveAreaController::onPanelLayoutChanged(VY::ControlEventInfo*)
{
    // Without a source there is no picture to resample, so the layout can follow the resize
    // directly.
    if (!background_.hasSource()) {
        updateLayout();
        return;
    }
    // A window being resized resamples the background once, at the next
    // idle tick, not at every step.
    layoutPending_ = true;
}

void LiveAreaController::toggleFitBackground(VY::ControlEventInfo*)
{
    fitBackground_ = !fitBackground_;
    updateLayout();
}

// ---- Rendering --------------------------------------------------------------------------

void LiveAreaController::fillRenderContext()
{
    // Fills in the current parameters for the next render. The base channels are the plain colour
    // and the color channels are multiplied by the brightness: a channel of 0.5 at brightness 2
    // gives base 0.5 and color 1. A scale of 150 becomes 1.5.
    QFRenderContext& context = renderer_->renderContext();
    const Point centre = settings_.centre().getPoint();
    context.lightX = static_cast<float>(centre.x);
    context.lightY = static_cast<float>(centre.y);
    const float brightness = settings_.brightness().value();
    context.brightness = brightness;
    const std::array<float, 3> rgb = settings_.colourChannels();
    context.baseR = rgb[0];
    context.baseG = rgb[1];
    context.baseB = rgb[2];
    context.colorR = context.baseR * brightness;
    context.colorG = context.baseG * brightness;
    context.colorB = context.baseB * brightness;
    context.scale = static_cast<float>(settings_.scale().value()) / 100.0f;
}

// Renders the active flare at renderSize_. It returns without rendering while suspended, before
// init() has made the renderer, without an active flare, or when the size has no pixels.
void LiveAreaController::refresh()
{
    if (refreshSuspended_ || !renderer_) {
        return;
    }
    const SharedRef<QFFlareRecord> active = owner_ != nullptr ? owner_->activeFlare() : SharedRef<QFFlareRecord>();
    if (!active) {
        channel().critical() << "Active flare is null - ignoring refresh request" << std::endl;
        return;
    }
    if (!renderSize_.isPositive()) {
        return;
    }
    // Emptied first so that nothing of the previous flare is left in the list.
    elements_.clear();
    storeTo(*active, elements_, false);
    // Points at a member rather than a local, because a requested render may go on after this
    // method has returned.
    renderer_->input = &elements_;
    const ImageBuffer* const background = background_.shown().get();
    ++renderCount_;
    // The worker makes its own image of the size given here and delivers it through
    // onRenderDone(); the panel keeps its present image until then.
    if (asynchronous) {
        renderer_->outputWidth = renderSize_.width;
        renderer_->outputHeight = renderSize_.height;
        fillRenderContext();
        renderer_->requestRender(background);
        return;
    }
    {
        // Held for the whole render, because this path draws directly into the image the panel
        // shows.
        const std::lock_guard<std::recursive_mutex> lock(imagePanel_->lock());
        const SharedRef<ImageBuffer> image = imagePanel_->image();
        // The buffer is reused while the size stays the same and allocated anew only when it
        // differs.
        if (image->width() != renderSize_.width || image->height() != renderSize_.height) {
            image->release();
            image->allocate(renderSize_.width, renderSize_.height, false);
        }
        renderer_->target = image.get();
        renderer_->outputWidth = image->width();
        renderer_->outputHeight = image->height();
        // Must come before fillRenderContext(), or the reset would undo the values just filled in.
        renderer_->resetRenderContext();
        fillRenderContext();
        renderer_->prepareRenderBuffers(image.get(), &renderer_->renderContext());
        renderer_->renderNow(background);
        // The image belongs to the panel, so the renderer keeps no pointer to it once the lock is
        // let go.
        renderer_->target = nullptr;
    }
    imagePanel_->requestRedraw();
}

// Runs on the worker. The finished image changes owner from the renderer to the panel; when there
// is none, the panel keeps what it shows and no redraw is asked for.
void LiveAreaController::onRenderDone(FlareRenderer* renderer)
{
    if (imagePanel_ == nullptr || renderer == nullptr) {
        return;
    }
    {
        const std::lock_guard<std::recursive_mutex> lock(imagePanel_->lock());
        std::unique_ptr<ImageBuffer> image = renderer->takeRenderResult();
        if (!image || image->pixels() == nullptr) {
            return;
        }
        imagePanel_->setImage(image.release());
    }
    // Painting belongs to the UI thread: its next idle tick marks the panel.
    renderShown_.store(true);
}

void LiveAreaController::showFinishedRender()
{
    // Reads and clears the flag in one step: a render finishing just afterwards sets it again for
    // the next tick, and several finished between two ticks cost one redraw.
    if (renderShown_.exchange(false) && imagePanel_ != nullptr) {
        imagePanel_->requestRedraw();
    }
}

// ---- Idle -------------------------------------------------------------------------------

void LiveAreaController::onIdle()
{
    // Polled only while the toggle is up. A pressed toggle stays enabled whatever the clipboard
    // holds by then, so it can still be released.
    if (clipboardToggle_ != nullptr && !clipboardToggle_->isSelected()) {
        clipboardToggle_->setEnabled(clipboardWatch_->poll());
    }
    if (layoutPending_) {
        // Cleared before the layout runs, so a layout change reported during it is kept for the
        // next tick.
        layoutPending_ = false;
        updateLayout();
    }
    // Thumbnail requests are worked off from the idle tick, one call per tick, which spreads them
    // out between the preview's own work.
    FlareThumbnailLoader::ensureInstance().processNextRequest();
    showFinishedRender();
}

// ---- Backgrounds ----------------------------------------------------------------------------

void LiveAreaController::setRootColour(std::uint32_t colour)
{
    // Compared first, so setting the same colour again does not repaint the root.
    if (root_ != nullptr && root_->colour() != colour) {
        root_->setColour(colour);
        root_->setNeedsRedraw(true);
    }
}

// A null image gives false and leaves the present background alone. The toggles are left to the
// caller.
bool LiveAreaController::setBackgroundImage(const SharedRef<ImageBuffer>& image)
{
    if (!image) {
        return false;
    }
    background_.setSource(image);
    setRootColour(kBackgroundColour);
    updateLayout();
    return true;
}

// Leaves the toggles as they are; onImageToggle() relies on that to keep its toggle pressed when
// there is no host frame.
void LiveAreaController::clearBackground()
{
    background_.clear();
    setRootColour(kPlainColour);
    updateLayout();
}

void LiveAreaController::showPlainBackground()
{
    clearBackground();
    setTogglePressed(clipboardToggle_, false);
    setTogglePressed(imageToggle_, false);
}

void LiveAreaController::showHostFrame(const SharedRef<ImageBuffer>& image)
{
    // The centre is placed from the preferences on the new picture.
    centrePlaced_ = false;
    if (setBackgroundImage(image)) {
        selectImageToggle();
    }
}

// The two toggles stand for one choice of background, so pressing one releases the other.
void LiveAreaController::selectImageToggle()
{
    setTogglePressed(imageToggle_, true);
    setTogglePressed(clipboardToggle_, false);
}

void LiveAreaController::imageToggleClicked(VY::ControlEventInfo*)
{
    onImageToggle();
}

void LiveAreaController::clipboardTogglePressed(VY::ControlEventInfo*)
{
    onClipboardToggle();
}

// Acts on the state the toggle already has, not on the event: released clears the background,
// pressed asks the owner for the host frame.
void LiveAreaController::onImageToggle()
{
    channel().info() << "Toggling image preview" << std::endl;
    if (!isTogglePressed(imageToggle_)) {
        setTogglePressed(clipboardToggle_, false);
        clearBackground();
        return;
    }
    const SharedRef<ImageBuffer> frame = owner_ != nullptr ? owner_->hostFrameImage() : SharedRef<ImageBuffer>();
    if (!frame) {
        // Without a host frame the background is black; the toggle stays.
        clearBackground();
        return;
    }
    setBackgroundImage(frame);
    selectImageToggle();
}

void LiveAreaController::onClipboardToggle()
{
    channel().info() << "Toggling clipboard preview" << std::endl;
    if (!isTogglePressed(clipboardToggle_)) {
        // A successful clipboard load released the image toggle, so this then ends in a plain
        // background. If the image toggle is pressed, the host frame is fetched again.
        onImageToggle();
        return;
    }
    if (loadClipboardBackground()) {
        setTogglePressed(imageToggle_, false);
        return;
    }
    showErrorMessage(kIncompatibleClipboard);
    setTogglePressed(clipboardToggle_, false);
    // The earlier background goes as well, so a failed load leaves a plain preview.
    clearBackground();
}

// On false the present background is untouched. On success the new image is owned by the
// background and already laid out.
bool LiveAreaController::loadClipboardBackground()
{
    auto image = std::make_unique<ImageBuffer>();
    if (!getClipboardImage(*image) || image->pixels() == nullptr) {
        return false;
    }
    return setBackgroundImage(SharedRef<ImageBuffer>(image.release()));
}

// Tells what the last idle poll found, not what the clipboard holds at this moment.
bool LiveAreaController::clipboardToggleEnabled()
{
    return clipboardToggle_ != nullptr && clipboardToggle_->isEnabled();
}

// The state is set before the handler runs, because onClipboardToggle() reads it to tell a press
// from a release.
void LiveAreaController::pressClipboardToggle()
{
    setTogglePressed(clipboardToggle_, true);
    onClipboardToggle();
}

void LiveAreaController::flipImageToggle()
{
    setTogglePressed(imageToggle_, !isTogglePressed(imageToggle_));
    onImageToggle();
}

// ---- The pointer ----------------------------------------------------------------------------

void LiveAreaController::moveFlareCentre(VY::ControlEventInfo* event)
{
    if (event == nullptr || imagePanel_ == nullptr) {
        return;
    }
    // The press is in panel coordinates, while the centre belongs to the render, which may be
    // smaller and sits centred in the panel. The helper converts using both sizes; without a
    // background it gets no picture size.
    const PixelSize panel{imagePanel_->frame().width(), imagePanel_->frame().height()};
    std::optional<PixelSize> shown;
    if (const SharedRef<ImageBuffer>& background = background_.shown()) {
        shown = PixelSize{background->width(), background->height()};
    }
    // visit() hears this move and records the new relative place.
    settings_.centre().setPoint(renderPointOfPress(event->point, panel, shown));
}

// ---- Preferences and reset ------------------------------------------------------------------

void LiveAreaController::loadPrefs()
{
    settings_.loadPrefs();
}

void LiveAreaController::savePrefs()
{
    PixelSize reference{};
    // The size the stored centre refers to: the shown background's when there is one, otherwise
    // the panel's.
    if (const SharedRef<ImageBuffer>& background = background_.shown()) {
        reference = PixelSize{background->width(), background->height()};
    } else if (imagePanel_ != nullptr) {
        reference = PixelSize{imagePanel_->frame().width(), imagePanel_->frame().height()};
    }
    settings_.savePrefs(reference);
}

void LiveAreaController::onResetAll(VY::ControlEventInfo*)
{
    channel().info() << "Resetting preview params" << std::endl;
    resetParams();
}

// Resets four parameters for the price of one render: three while refresh() is suspended, then the
// colour after the inner block has ended and refreshing is possible again.
void LiveAreaController::resetParams()
{
    {
        const ScopedFlag suspended(refreshSuspended_);
        if (group_ != nullptr) {
            // The focused row is let go before the values it shows are changed.
            group_->clearFocusedRow();
        }
        try {
            settings_.scale().resetToDefault();
            settings_.brightness().resetToDefault();
            settings_.centre().resetToDefault();
        } catch (...) {
            // A listener failed: the other resets are skipped; the colour's
            // below still renders what there is.
        }
    }
    // Its notification brings the one render of the reset.
    settings_.colour().resetToDefault();
}

// ---- Saving and the context menu ---------------------------------------------------------------

void LiveAreaController::savePreviewImage(VY::ControlEventInfo*)
{
    if (imagePanel_ == nullptr) {
        return;
    }
    // What the panel shows now is saved, even when a render lands while
    // the dialog is open; the worker need not wait for the user.
    std::unique_ptr<ImageBuffer> shown;
    {
        // Held just for the copy; the dialog and the file writing below work without it.
        const std::lock_guard<std::recursive_mutex> lock(imagePanel_->lock());
        const SharedRef<ImageBuffer> image = imagePanel_->image();
        if (!image || image->pixels() == nullptr) {
            return;
        }
        shown = std::make_unique<ImageBuffer>(*image);
    }
    std::string path;
    // A cancelled dialog or an empty path ends quietly, with no error message.
    if (!saveFileDialog(path, "FlarePreview.png", "png") || path.empty()) {
        return;
    }
    if (const std::error_code error = writePngFile(*shown, path)) {
        showErrorMessage("The flare preview could not be saved as '" + path + "': " + error.message());
    }
}

void LiveAreaController::savePreset(VY::ControlEventInfo*)
{
    if (owner_ != nullptr) {
        owner_->saveAsPreset();
    }
}

void LiveAreaController::togglePresetsPane(VY::ControlEventInfo*)
{
    if (owner_ != nullptr && owner_->presets() != nullptr) {
        owner_->presets()->togglePane();
    }
}

void LiveAreaController::toggleElementsPane(VY::ControlEventInfo*)
{
    if (owner_ != nullptr && owner_->elements() != nullptr) {
        owner_->elements()->togglePane();
    }
}

// Builds the menu anew at each right press, so the check marks and disabled entries match the
// present state.
void LiveAreaController::showPreviewMenu(VY::ControlEventInfo* event)
{
    if (event == nullptr || event->sender == nullptr) {
        return;
    }
    VY::Control* const sender = event->sender;
    const auto paneItem = [&](const char* title, const EventAction& action, const LibraryPanel* pane) {
        // A missing pane gives a disabled entry, an open one a checked entry, a closed one a plain
        // entry.
        const std::int32_t flags =
            pane == nullptr ? VY::MenuItem::kDisabled : pane->isPaneOpen() ? VY::MenuItem::kChecked : 0;
        return menuItem(title, action, sender, flags);
    };
    SharedRef<VY::Menu> menu(new VY::Menu);
    menu->addItem(menuItem("Save Preset...", savePresetAction_, sender, 0));
    menu->addItem(menuItem("Save Flare Preview as Image...", saveImageAction_, sender, 0));
    menu->addItem(SharedRef<VY::MenuItem>(new VY::MenuItemSeparator));
    menu->addItem(menuItem("Scale Background Image to Fit", fitAction_, sender,
                           fitBackground_ ? VY::MenuItem::kChecked : 0));
    menu->addItem(SharedRef<VY::MenuItem>(new VY::MenuItemSeparator));
    menu->addItem(paneItem("Show Presets Pane", presetsPaneAction_, owner_ != nullptr ? owner_->presets() : nullptr));
    menu->addItem(
        paneItem("Show Elements Pane", elementsPaneAction_, owner_ != nullptr ? owner_->elements() : nullptr));
    // Replaces the menu left from the previous right press.
    sender->contextMenu = menu;
}

// ---- Header drawing ---------------------------------------------------------------------------

void LiveAreaController::drawHeader(VY::ControlRenderInfo* info)
{
    if (info == nullptr || info->buffer == nullptr || info->rect == nullptr || info->at == nullptr ||
        info->pane == nullptr || !textRenderer_) {
        return;
    }
    // Turns header coordinates into buffer coordinates; its clip keeps the drawing inside the area
    // being painted.
    const VY::DrawMapping map(*info->rect, *info->at);
    const std::int32_t left = map.x(0);
    const std::int32_t top = map.y(0);
    // Counted from the header's bottom edge: a header 63 pixels high puts the text at 35, where
    // init() places the tooltip area.
    const std::int32_t y = top + info->pane->frame().height() - 28;
    constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
    textRenderer_->draw(*info->buffer, kBackgroundLabel, left + 10, y, &kWhite, &map.clip);
    // Two one-pixel lines from y + 15 up to y - 5, both ends included: the
    // dark one left, the light one right of it.
    const std::int32_t x = left + toggleX_;
    // The bottom edge is exclusive, so y - 5 to y + 16 covers 21 rows.
    Rect dark{x, y - 5, x + 1, y + 16};
    Rect light{x + 1, y - 5, x + 2, y + 16};
    info->buffer->fillRect(dark, 0xFF333333u, 256, &map.clip);
    info->buffer->fillRect(light, 0xFF666666u, 256, &map.clip);
}

} // namespace ORV
