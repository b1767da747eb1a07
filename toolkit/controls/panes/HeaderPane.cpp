/*
 * Draws a title bar in layers, and the order of the layers decides the result: band, title shadow,
 * title, the owner's render action, then the bottom row. Title, highlight flag and action are
 * plain state that draw reads afresh, so a change shows at the next draw.
 */
#include "toolkit/controls/panes/HeaderPane.h"

#include "toolkit/controls/common/DrawMapping.h"

namespace VY {
namespace {

constexpr std::uint32_t kBand = 0xFF4C4C4Cu;
constexpr std::uint32_t kShadow = 0xFF000000u;
constexpr std::uint32_t kHighlightedTitle = 0xFFFEBB24u;
constexpr std::uint32_t kTitle = 0xFFFFFFFFu;
constexpr int kBottomDarkening = 150;

} // namespace

HeaderPane::HeaderPane(const Rect& frame) : Control(frame)
{
    renderer_.useDefaultFont();
}

HeaderPane::~HeaderPane() = default;

const char* HeaderPane::getClassId() const
{
    return kClassId;
}

void HeaderPane::setRenderAction(const RenderAction& action)
{
    renderAction_ = action;
}

void HeaderPane::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect b = map.toBuffer(local);
    Rect band = b;
    buffer->fillRect(band, kBand, 256, &map.clip);
    if (!title_.empty()) {
        const char* const text = title_.c_str();
        // A shadow of three offset copies, then the title over it.
        renderer_.draw(*buffer, text, b.left + 11, b.top + 8, &kShadow, &map.clip);
        renderer_.draw(*buffer, text, b.left + 11, b.top + 9, &kShadow, &map.clip);
        renderer_.draw(*buffer, text, b.left + 12, b.top + 8, &kShadow, &map.clip);
        // Any non-zero value counts as highlighted. The title is drawn last, up and left of its
        // three shadow copies, which peek out at offsets (1,1), (1,2) and (2,1).
        const std::uint32_t colour = highlighted_ != 0 ? kHighlightedTitle : kTitle;
        renderer_.draw(*buffer, text, b.left + 10, b.top + 7, &colour, &map.clip);
    }
    if (renderAction_) {
        const RenderAction action = renderAction_;
        ControlRenderInfo info{this, buffer, &localRect, &at};
        action->invoke(&info);
    }
    // Comes after the action so that the darkening also falls on what the action painted in this
    // row.
    Rect bottomRow{b.left, b.bottom - 1, b.right, b.bottom};
    buffer->fillRect(bottomRow, kShadow, kBottomDarkening, &map.clip);
}

} // namespace VY
