/*
 * Paints a preset tile from back to front: fill, edge lines, name band, then the picture or a
 * centred caption, then the selection frame, the name and the lock icon. A delivery through
 * setThumbnail only stores two references; the next draw chooses its branch from them, so the new
 * picture shows after a redraw.
 */
#include "editor/library/LensFlarePresetItem.h"

#include "editor/library/DefaultFontRenderer.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/text/TextRenderer.h"

namespace ORV {

namespace {

constexpr const char* kLoadingText = "Loading...";
constexpr std::uint32_t kFill = 0xFF252525u;
constexpr int kFillAlpha = 250;
/// Written into the pixels as it is: the band's alpha becomes 0.
constexpr std::uint32_t kNameBand = 0x003B3C3Fu;
constexpr std::uint32_t kLoadingColour = 0xFF434343u;
constexpr std::uint32_t kNameColour = 0xFF939393u;
constexpr std::uint32_t kSelectionColour = 0xFFFEBB24u;
constexpr int kSelectionWidth = 2;
constexpr int kNameLeft = 5;
constexpr int kWrite = 256;

} // namespace

LensFlarePresetItem::LensFlarePresetItem(const Rect& frame)
    : DeletableGridPaneItem(frame), renderer_(sharedTextRenderer())
{
}

std::shared_ptr<VY::TextRenderer> LensFlarePresetItem::sharedTextRenderer()
{
    // Held weakly, so the static does not keep the renderer alive after its last holder is gone.
    static std::weak_ptr<VY::TextRenderer> shared;
    return defaultFontRenderer(shared, 12.0f);
}

void LensFlarePresetItem::sizeToFit()
{
    setFrame(Rect{0, 0, kWidth, kHeight});
}

void LensFlarePresetItem::setThumbnail(const SharedRef<ImageBuffer>& image, const SharedRef<QFFlareRecord>& flare)
{
    thumbnail_ = image;
    flare_ = flare;
}

void LensFlarePresetItem::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    Rect bounds;
    getBounds(bounds);
    const Rect b = map.toBuffer(bounds);

    Rect area = b;
    buffer->fillRect(area, kFill, kFillAlpha, &map.clip);
    drawEdgeLines(map, b, *buffer);
    // For a tile at the buffer's origin the band starts at 110 - 25 = 85, which leaves rows 0 to
    // 84 for the picture.
    const int bandTop = b.bottom - kNameBandHeight;
    Rect band{b.left, bandTop, b.right, b.bottom};
    buffer->fillRect(band, kNameBand, kWrite, &map.clip);

    // An image without pixels counts as no thumbnail, so the tile falls back to the caption.
    if (thumbnail_ && thumbnail_->pixels() != nullptr) {
        Rect whole = thumbnail_->bounds();
        thumbnail_->copyTo(whole, *buffer, b.left + inset_, b.top + inset_, kWrite, &map.clip);
    } else if (renderer_) {
        // A file that does not read whole never gets a thumbnail.
        const char* const caption = problem() ? kDamagedText : kLoadingText;
        const std::uint32_t* const colour = problem() ? &kDamagedColour : &kLoadingColour;
        int width = 0;
        int height = 0;
        renderer_->measure(caption, width, height);
        // The caption is centred in the area above the band, not in the whole tile: one of 60 x 15
        // goes to x = (200 - 60) / 2 = 70 and y = (85 - 15) / 2 = 35.
        renderer_->draw(*buffer, caption, b.left + (b.width() - width) / 2, b.top + (bandTop - b.top - height) / 2,
                        colour, &map.clip);
    }
    // Comes after the picture and the band, which would otherwise cover the frame.
    if (showsSelectionFrame()) {
        buffer->frameRect(b, kSelectionColour, kSelectionWidth, kWrite, &map.clip);
    }
    if (renderer_) {
        int width = 0;
        int height = 0;
        renderer_->measure(name_.c_str(), width, height);
        renderer_->draw(*buffer, name_.c_str(), b.left + kNameLeft, bandTop + (kNameBandHeight - height) / 2,
                        &kNameColour, &map.clip);
    }
    drawLockIcon(localRect, *buffer, at);
}

} // namespace ORV
