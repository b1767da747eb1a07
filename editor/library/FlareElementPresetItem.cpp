/*
 * Paints one element tile into a buffer and supplies the text renderer that the tiles share.
 * Drawing goes from back to front: fill and edge lines, selection frame, name, preview, caption,
 * then the lock icon, so later steps cover earlier ones. The element is read afresh on each draw,
 * so a preview or loaded flag set after the tile was made shows at the next redraw. A missing
 * buffer, element, preview or renderer leaves out what depends on it.
 */
#include "editor/library/FlareElementPresetItem.h"

#include "editor/library/DefaultFontRenderer.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/text/TextRenderer.h"

namespace ORV {

namespace {

constexpr const char* kLoadingText = "Loading...";
constexpr std::uint32_t kLockedFill = 0xFF252525u;
constexpr std::uint32_t kUnlockedFill = 0xFF505050u;
constexpr std::uint32_t kSelectionColour = 0xFFCBA62Cu;
constexpr std::uint32_t kNameColour = 0xFF939393u;
constexpr std::uint32_t kLoadingColour = 0xFF2F2F2Fu;
constexpr int kSelectionWidth = 2;
/// The drag image shows the tile faintly.
constexpr int kDragImageAlpha = 64;
constexpr int kWrite = 256;

} // namespace

FlareElementPresetItem::FlareElementPresetItem(const SharedRef<FlareElementWithPreview>& element)
    : DeletableGridPaneItem(Rect{}), element_(element), renderer_(sharedTextRenderer())
{
    setIconOffset(Point{-2, 5});
}

std::shared_ptr<VY::TextRenderer> FlareElementPresetItem::sharedTextRenderer()
{
    // The static pointer is weak, so it does not keep the renderer alive by itself; the shared
    // pointers held by tiles and others do.
    static std::weak_ptr<VY::TextRenderer> shared;
    return defaultFontRenderer(shared, 11.0f);
}

void FlareElementPresetItem::sizeToFit()
{
    const Rect f = frame();
    setFrame(Rect{f.left, f.top, f.left + kWidth, f.top + kHeight});
}

void FlareElementPresetItem::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    Rect bounds;
    getBounds(bounds);
    const Rect b = map.toBuffer(bounds);
    const int alpha = isDrawingDragImage() ? kDragImageAlpha : kWrite;

    Rect area = b;
    buffer->fillRect(area, isLocked() ? kLockedFill : kUnlockedFill, alpha, &map.clip);
    drawEdgeLines(map, b, *buffer);
    FlareElementWithPreview* const element = element_.get();
    const ImageBuffer* const preview = element != nullptr ? element->preview.get() : nullptr;
    const int previewWidth = preview != nullptr ? preview->width() : 0;
    // For a 106-pixel tile and a 97-pixel preview this is 9 / 2 = 4. The same value serves as the
    // preview's left and top margin and the name's left margin, which keeps the 2-pixel selection
    // frame clear of the picture.
    const int inset = (b.width() - previewWidth) / 2;
    if (showsSelectionFrame()) {
        buffer->frameRect(b, kSelectionColour, kSelectionWidth, alpha, &map.clip);
    }
    if (element != nullptr && renderer_) {
        const std::string& name = element->displayName();
        int width = 0;
        int height = 0;
        renderer_->measure(name.c_str(), width, height);
        // Centres the name in the bottom band: text 12 pixels high starts (16 - 12) / 2 = 2 pixels
        // below the band's top.
        renderer_->draw(*buffer, name.c_str(), b.left + inset, b.bottom - kNameBandHeight + (kNameBandHeight - height) / 2,
                        &kNameColour, &map.clip);
    }
    if (preview != nullptr && preview->pixels() != nullptr) {
        Rect whole = preview->bounds();
        preview->copyTo(whole, *buffer, b.left + inset, b.top + inset, alpha, &map.clip);
    }
    if ((element == nullptr || !element->loaded) && renderer_) {
        // A file that does not read whole never gets its element.
        const char* const caption = problem() ? kDamagedText : kLoadingText;
        const std::uint32_t* const colour = problem() ? &kDamagedColour : &kLoadingColour;
        int width = 0;
        int height = 0;
        // The caption is centred above the name band: 86 - 16 = 70 pixels are free, so text 12
        // pixels high starts 29 pixels down.
        renderer_->measure(caption, width, height);
        renderer_->draw(*buffer, caption, b.left + (b.width() - width) / 2,
                        b.top + (b.bottom - kNameBandHeight - b.top - height) / 2, colour, &map.clip);
    }
    drawLockIcon(localRect, *buffer, at);
}

} // namespace ORV
