/*
 * Builds and draws the rows of an element list, in a full form with a rendered preview and a
 * compact form without one. The data source makes a row, copies the actions into it and then calls
 * createControls(), which binds the toggles and, in a full row, asks the thumbnail loader for a
 * picture. The answer comes back through onPreview(), which copies it into the row's own buffer
 * and requests a redraw. Both draw() versions leave background, selection, rules and name to
 * drawRow(). Rows hold plain pointers into the data source's lists, so the entries must stay in
 * place while rows use them.
 */
#include "editor/app/controllers/FlareElementListItem.h"

#include "core/ExceptionInfo.h"

#include "editor/library/DefaultFontRenderer.h"
#include "editor/library/EditorLog.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "flare/QFElementType.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/text/TextRenderer.h"

#include <ostream>

namespace ORV {

namespace {

constexpr std::uint32_t kRowBackground = 0x00303233;
constexpr std::uint32_t kSelectionColour = 0xFFCBA62C;
constexpr int kSelectionAlpha = 156;
constexpr std::uint32_t kLineLight = 0x003A3C3C;
constexpr std::uint32_t kLineDark = 0x001C1E1E;
constexpr std::uint32_t kPreviewFrame = 0xFF3A3C3C;
constexpr std::uint32_t kNameColour = 0xFFCCCCCC;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
constexpr int kWriteAlpha = 256;
constexpr std::uint32_t kLoadingColour = 0xFF434343;
constexpr const char* kLoadingText = "Loading...";
constexpr int kRowToggleWidth = 55;
constexpr int kToggleGap = 5;
// The preview box covers x 8 to 68 (8 + kPreviewWidth), so the name and the Hide toggle, which
// both start here, clear it by 6 pixels.
constexpr int kToggleX = 74;

/// Element types whose previews need a brighter light to read at 60 × 49.
bool previewNeedsBrightLight(int type) noexcept
{
    switch (type) {
    case 1: case 2: case 6: case 11: case 12: case 19: case 23:
        return true;
    default:
        return false;
    }
}

/// One pixel row of the buffer from x = left to right (exclusive), written
/// as is, within `clip` when there is one.
void setPixelRow(ImageBuffer& buffer, int y, int left, int right, std::uint32_t colour, const Rect* clip = nullptr)
{
    Rect row{left, y, right, y + 1};
    buffer.fillRect(row, colour, kWriteAlpha, clip);
}

std::shared_ptr<const VY::TextRenderer> sharedNameRenderer()
{
    // Weak, so this static does not itself keep a renderer alive; the shared pointers handed out
    // do.
    static std::weak_ptr<VY::TextRenderer> shared;
    return defaultFontRenderer(shared, 12.0f);
}

/// The size the element tiles write their captions in, which fits the
/// preview box.
std::shared_ptr<const VY::TextRenderer> sharedCaptionRenderer()
{
    static std::weak_ptr<VY::TextRenderer> shared;
    return defaultFontRenderer(shared, 11.0f);
}

} // namespace

// Codes without a case, unknown ones included, get 1.0, so a new type still has a scale before it
// is given an entry here.
float listPreviewScale(int type) noexcept
{
    switch (type) {
    case 0:
        return 1.5f;
    case 1: case 4: case 6: case 11: case 12: case 21:
        return 3.0f;
    case 2: case 16: case 22: case 29:
        return 5.0f;
    case 3: case 5: case 18: case 27:
        return 2.0f;
    case 15:
        return 0.1f;
    case 17:
        return 2.25f;
    case 19: case 24:
        return 4.0f;
    default:
        return 1.0f;
    }
}

// Makes no controls yet: hide_ and solo_ stay null until createControls() runs. The preview action
// is bound to this address, so the row must stay where it is while a request is open.
FlareElementListItem::FlareElementListItem(FlareElement* active, FlareElement* reference,
                                           std::shared_ptr<const VY::TextRenderer> names)
    : active_(active), reference_(reference), names_(std::move(names)),
      previewAction_(VY::makeAction<FlareThumbnailInfo>(this, &FlareElementListItem::onPreview))
{
}

FlareElementListItem::~FlareElementListItem()
{
    // A picture delivered after this point would call onPreview() on a destroyed row. instance()
    // may give null, in which case there is nothing to cancel.
    if (FlareThumbnailLoader* loader = FlareThumbnailLoader::instance()) {
        loader->cancelRequests(this);
    }
}

VY::Button* FlareElementListItem::makeToggle(const char* title, const char* onTitle, int width,
                                             const EventAction& action, const char* tooltip)
{
    VY::RoundedToggleButton* toggle =
        VY::ControlFactory::instance().createSmallRoundedToggleButton(title, width, false);
    if (toggle == nullptr) {
        App::throwOutOfMemory();
    }
    // Hide reads "Unhide" while it is on; Solo passes null here and gets no second title.
    if (onTitle != nullptr) {
        toggle->setOnTitle(onTitle);
    }
    toggle->addEventAction(VY::kEventPressed, action);
    toggle->setTooltip(tooltip);
    return toggle;
}

// The returned pointers own the toggles until the caller releases them to addChild(), so a throw
// while the second is made frees the first. hide_ and solo_ merely observe the same objects and
// stay usable after the release.
FlareElementListItem::HideAndSolo FlareElementListItem::makeHideAndSolo(int width)
{
    HideAndSolo toggles;
    toggles.hide.reset(makeToggle("Hide", "Unhide", width, hideAction, "Hide element (persistent)"));
    toggles.solo.reset(makeToggle("Solo", nullptr, width, soloAction, "Hide all other elements (not persistent)"));
    hide_ = toggles.hide.get();
    solo_ = toggles.solo.get();
    return toggles;
}

void FlareElementListItem::showHiddenState()
{
    // Turns the toggle on but leaves one that is already on alone. hide_ is used unchecked for a
    // hidden element, so makeHideAndSolo() must have run.
    if (active_ != nullptr && active_->record.visible == 0 && !hide_->isSelected()) {
        hide_->setSelected(true);
        hide_->requestRedraw();
    }
}

void FlareElementListItem::createControls()
{
    auto [hide, solo] = makeHideAndSolo(kRowToggleWidth);
    Rect frame;
    solo->getFrame(frame);
    // Lines the toggles' bottoms up at y 49: a toggle 20 high would get top 29. With frames as
    // wide as asked, Hide starts at x 74 and Solo at 74 + 55 + 5 = 134.
    const int top = kPreviewHeight - frame.height();
    Rect hideFrame;
    hide->getFrame(hideFrame);
    hide->moveTo(kToggleX, top);
    solo->moveTo(kToggleX + hideFrame.width() + kToggleGap, top);
    preview_.allocate(kPreviewWidth, kPreviewHeight, false);
    // What an element that draws nothing looks like, until the picture comes.
    preview_.fill(kOpaqueBlack);
    addChild(solo.release(), true);
    addChild(hide.release(), true);
    showHiddenState();
    // Comes last because the request takes its size from preview_, and because the picture can
    // arrive inside this call: a black fill made afterwards would wipe it.
    renderPreview();
}

void FlareElementListItem::renderPreview()
{
    if (active_ == nullptr || preview_.pixels() == nullptr) {
        return;
    }
    const int type = active_->type;
    // The row draws a copy: the element keeps its own values.
    FlareElement drawn(*active_);
    drawn.record.visible = 1;
    if (type == kQFImageSprite) {
        drawn.record.check2 = 0;
        drawn.record.blend = 0.0f;
        // A sprite's level grows with the cube of its brightness: the dim
        // ones a flare is made of (0.14 to 0.375 in the default flare) would
        // draw a black picture at this size. The row shows the picture.
        drawn.record.brightness = 1.0f;
    }
    // The position table is indexed from type 3, so type 3 reads entry 0 and type 27 entry 24.
    // Types outside that range put the light in the middle.
    const ThumbnailLight light = type >= 3 && type <= 27 ? thumbnailLightPosition(type - 3)
                                                         : ThumbnailLight{0.5f, 0.5f};
    PictureLight picture;
    // Truncated to whole pixels: a light at 0.5, 0.5 lands on x 30 and, from 24.5, on y 24.
    picture.x = static_cast<float>(static_cast<int>(static_cast<float>(kPreviewWidth) * light.x));
    picture.y = static_cast<float>(static_cast<int>(static_cast<float>(kPreviewHeight) * light.y));
    picture.scale = listPreviewScale(type);
    if (previewNeedsBrightLight(type)) {
        picture.brightness = 3.0f;
    }
    // The last argument is the key by which the destructor cancels this row's requests, so the two
    // must match.
    FlareThumbnailLoader::ensureInstance().requestElementPreview(
        drawn, ThumbnailSize{preview_.width(), preview_.height()}, picture, previewAction_, this);
}

void FlareElementListItem::onPreview(FlareThumbnailInfo* info)
{
    const ImageBuffer* const image = info != nullptr ? info->image.get() : nullptr;
    // A missing picture or one of another size is ignored: the box keeps what it shows, and a row
    // still waiting goes on saying "Loading...". Equal sizes let the copy below cover the whole
    // preview from 0, 0.
    if (image == nullptr || image->width() != preview_.width() || image->height() != preview_.height()) {
        return;
    }
    Rect whole = image->bounds();
    image->copyTo(whole, preview_, 0, 0, kWriteAlpha, nullptr);
    pictured_ = true;
    requestRedraw();
}

void FlareElementListItem::prepareLayout()
{
    setFrame(Rect{0, 0, kWidth, kHeight});
}

void FlareElementListItem::drawRow(const Rect& localRect, ImageBuffer& buffer, const Point& at,
                                   const Rect& selectionFrame, Point nameAt)
{
    Rect bounds;
    getBounds(bounds);
    // `at` is where the corner of localRect lands in the buffer, so subtracting that corner gives
    // the row's own origin. If localRect starts at y 20 and is drawn at y 100, the row's top is 80
    // and the clip cuts off its first 20 lines.
    const int left = at.x - localRect.left;
    const int top = at.y - localRect.top;
    const Rect b{left, top, left + bounds.width(), top + bounds.height()};
    const Rect clip{at.x, at.y, at.x + localRect.width(), at.y + localRect.height()};

    Rect background = b;
    buffer.fillRect(background, kRowBackground, kWriteAlpha, &clip);
    // A row being dragged looks selected even when it is not. The tint reaches into the line of
    // the dark rule, which is why the rules are written after it.
    if (isSelected() || getTrackingMode() == kTrackDrag) {
        buffer.tintRect(Rect{b.left, b.top, b.right, b.bottom - 2}, 0xFFFFFFFF, &clip);
        buffer.frameRect(selectionFrame, kSelectionColour, 2, kSelectionAlpha, &clip);
    }
    // The mark lies 3 and 2 pixels above the row's top. A clip that starts at the row's top would
    // remove it, so none is passed.
    if (hasInsertionMark() && !isSelected()) {
        setPixelRow(buffer, b.top - 3, b.left, b.right, kLineDark);
        setPixelRow(buffer, b.top - 2, b.left, b.right, kLineLight);
    }
    // The row's own rule stays inside the part being drawn: a row cut by the
    // list's edge must not rule across the pane below the list.
    setPixelRow(buffer, b.bottom - 2, b.left, b.right, kLineLight, &clip);
    setPixelRow(buffer, b.bottom - 3, b.left, b.right, kLineDark, &clip);
    if (names_ != nullptr && active_ != nullptr) {
        const std::uint32_t colour = isSelected() ? kSelectionColour : kNameColour;
        names_->draw(buffer, active_->displayName().c_str(), b.left + nameAt.x, b.top + nameAt.y, &colour, &clip);
    }
}

void FlareElementListItem::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const int left = at.x - localRect.left;
    const int top = at.y - localRect.top;
    Rect bounds;
    getBounds(bounds);
    const int right = left + bounds.width();
    const int bottom = top + bounds.height();
    // The selection frame ends at bottom - 4, which keeps it above the two rules at bottom - 3 and
    // bottom - 2.
    drawRow(localRect, *buffer, at, Rect{left + 2, top, right - 1, bottom - 4}, Point{kToggleX, 13});

    const Rect clip{at.x, at.y, at.x + localRect.width(), at.y + localRect.height()};
    // The margins of 6 and 10 leave 65 - 16 = 49 pixels, exactly kPreviewHeight. A change to
    // kHeight or to either margin must keep that sum, or the picture no longer fits the box.
    const Rect box{left + 8, top + 6, left + 8 + preview_.width(), bottom - 10};
    Rect boxArea = box;
    buffer->fillRect(boxArea, kOpaqueBlack, kWriteAlpha, &clip);
    // Limits picture and caption to the box and to the part being drawn at once, so neither spills
    // over when the row is cut.
    const Rect previewClip = intersectRect(box, clip);
    if (!previewClip.isEmpty() && preview_.pixels() != nullptr) {
        Rect whole = preview_.bounds();
        preview_.copyTo(whole, *buffer, left + 8, top + 6, kWriteAlpha, &previewClip);
    }
    // Tests the flag and not the pixels, because preview_ already holds a black fill from
    // createControls().
    if (!pictured_ && !previewClip.isEmpty()) {
        // Still being drawn: said, rather than shown as a black box.
        const std::shared_ptr<const VY::TextRenderer> caption = sharedCaptionRenderer();
        int width = 0;
        int height = 0;
        caption->measure(kLoadingText, width, height);
        // Centred in the box: a caption 50 wide starts 5 pixels in. One wider than the box would
        // start left of it and be cut by previewClip.
        caption->draw(*buffer, kLoadingText, box.left + (box.width() - width) / 2,
                      box.top + (box.height() - height) / 2, &kLoadingColour, &previewClip);
    }
    // Drawn last so that the picture does not cover the frame.
    buffer->frameRect(box, kPreviewFrame, 1, kWriteAlpha, &clip);
}

void FlareElementListItem::mouseDown(WindowContext* ctx, Point local)
{
    VY::ListControlItem::mouseDown(ctx, local);
    // Set after the base class has handled the press, so this mode is the one that stands when the
    // pointer moves.
    setTrackingMode(kTrackMove);
}

void FlareElementListItem::trackMove(WindowContext*, Point)
{
    // drawRow() reads this mode to show the row as selected while it is dragged. The drag itself
    // is begun by the row's grandparent; without one, just the mode changes.
    setTrackingMode(kTrackDrag);
    ControlPane* const view = parent() != nullptr ? parent()->parent() : nullptr;
    if (view != nullptr) {
        view->beginDrag(this);
    }
}

void CompressedFlareElementListItem::createControls()
{
    auto [hide, solo] = makeHideAndSolo(kToggleWidth);
    Rect soloFrame;
    solo->getFrame(soloFrame);
    Rect hideFrame;
    hide->getFrame(hideFrame);
    const int w = soloFrame.width();
    // With toggles 40 wide, Hide covers x 167 to 207 and Solo 212 to 252, a gap of 5. Their right
    // anchors below then come to -53 and -8. No preview buffer is allocated in this row kind.
    const int hideX = 247 - 2 * w;
    const int soloX = 252 - 2 * w + hideFrame.width();
    hide->moveTo(hideX, 7);
    solo->moveTo(soloX, 7);
    // Both follow the row's right edge.
    hide->rightAnchor() = LayoutAnchor{LayoutAnchor::kOffset, static_cast<double>(hideX + hideFrame.width() - 260)};
    solo->rightAnchor() = LayoutAnchor{LayoutAnchor::kOffset, static_cast<double>(soloX + soloFrame.width() - 260)};
    showHiddenState();
    addChild(hide.release(), false);
    addChild(solo.release(), false);
}

void CompressedFlareElementListItem::prepareLayout()
{
    // kHeight here is this class's 35, which hides the base's 65. Constants are not virtual, so
    // the base version would give a compact row the full height.
    setFrame(Rect{0, 0, kWidth, kHeight});
}

void CompressedFlareElementListItem::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const int left = at.x - localRect.left;
    const int top = at.y - localRect.top;
    Rect bounds;
    getBounds(bounds);
    drawRow(localRect, *buffer, at, Rect{left + 2, top + 1, left + bounds.width() - 1, top + bounds.height() - 4},
            Point{10, 10});
}

// The list holds the name renderer and shares it with each row it makes, so rows need not look it
// up.
FlareElementsList::FlareElementsList() : names_(sharedNameRenderer()) {}

FlareElementsList::~FlareElementsList() = default;

int FlareElementsList::getItemCountForListControl(VY::ListControl*)
{
    return static_cast<int>(activeElements.size());
}

bool FlareElementsList::getItemAtIdxForListControl(VY::ListControl*, int index, VY::ListControlItem*& out)
{
    const auto count = static_cast<int>(activeElements.size());
    if (index < 0 || index >= count) {
        editorLog("FlareElementsList").error() << "getItemAtIdxForListControl: index out of bounds [idx: " << index
                                               << " max: " << count << " ]" << std::endl;
        return false;
    }
    const auto i = static_cast<std::size_t>(index);
    // The reference list may be shorter than the active one; rows past its end get a null twin.
    FlareElement* reference = i < referenceElements.size() ? &referenceElements[i] : nullptr;
    std::unique_ptr<FlareElementListItem> row;
    if (compactRows) {
        row = std::make_unique<CompressedFlareElementListItem>(&activeElements[i], reference, names_);
    } else {
        row = std::make_unique<FlareElementListItem>(&activeElements[i], reference, names_);
    }
    // The actions must be in place before createControls(), which binds the toggles to them as
    // they are at that moment.
    row->hideAction = hideAction;
    row->soloAction = soloAction;
    row->createControls();
    // From here the caller owns the row. Until then a throw from createControls() destroys it,
    // which also cancels its requests.
    out = row.release();
    return true;
}

} // namespace ORV
