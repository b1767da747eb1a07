/*
 * Builds a pane from a check box and an optional label, and paints the box in one of two styles.
 * The constructor passes both children to addChild() and keeps plain pointers for the accessors,
 * which this class does not delete itself. Painting maps the box's bounds into the buffer and
 * reads value() at that moment, so the only drawing state stored here is the flat flag.
 */
#include "toolkit/controls/buttons/TitledCheckbox.h"

#include "core/ExceptionInfo.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TextLabel.h"

#include <new>

namespace {

constexpr std::uint32_t kFlatFrame = 0xFFCCCCCCu;
constexpr std::uint32_t kFlatOn = 0xFFFFBB24u;
constexpr std::uint32_t kFlatOff = 0xFF232A2Cu;
constexpr Gradient kBoxGradient{0xFF242424u, 0xFF353535u, true, false};
constexpr std::uint32_t kMarkEdge = 0xFF655516u;
constexpr std::uint32_t kMarkCore = 0xFFCBA62Cu;
constexpr int kMarkPasses = 5;

} // namespace

TitledCheckbox::Checkbox::Checkbox(ControlPane* parent, const Rect& frame) : ToggleButton(parent, frame)
{
    setSticky(true);
}

void TitledCheckbox::Checkbox::setFlat(bool flat)
{
    // Only stores the flag and asks for no redraw; the new style shows at the next draw.
    flat_ = flat;
}

bool TitledCheckbox::Checkbox::isFlat() const
{
    return flat_;
}

void TitledCheckbox::Checkbox::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect b = map.toBuffer(local);
    const int alpha = drawAlpha();
    if (flat_) {
        buffer->frameRect(b, kFlatFrame, 1, alpha, &map.clip);
        // The fill is inset by two while the frame is one pixel wide, so a ring of one pixel
        // between them keeps the background.
        Rect box{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2};
        buffer->fillRect(box, value() ? kFlatOn : kFlatOff, alpha, &map.clip);
        return;
    }
    buffer->fillGradientV(b, kBoxGradient, &map.clip);
    buffer->frameRect(b, 0xFFFFFFFFu, 1, 30, &map.clip);
    if (!value()) {
        return;
    }
    // Two strokes, five times, each pass one pixel higher: dark edges
    // (passes 0 and 4) around a bright core.
    const int r = b.right - 2;
    const int bottom = b.bottom - 2;
    // For a 14 pixel box at 0, 0, r and bottom are 12 and v and w are 3. Pass 0 runs from (1, 8)
    // to (5, 12) to (12, 5), and pass 4 from (1, 4) to (5, 8) to (12, 1).
    const int v = (bottom - b.top - 2) / 3;
    const int w = (r - b.left - 2) / 3;
    for (int k = 0; k < kMarkPasses; ++k) {
        const std::uint32_t colour = k == 0 || k == kMarkPasses - 1 ? kMarkEdge : kMarkCore;
        const Point start{b.left + 1, bottom - v - 1 - k};
        const Point corner{b.left + w + 2, bottom - k};
        const Point end{r, b.top + v + 2 - k};
        buffer->drawLine(start, corner, colour, false);
        buffer->drawLine(corner, end, colour, false);
    }
}

TitledCheckbox::TitledCheckbox(ControlPane* parent, const Rect& frame, const char* title)
    : ControlPane(parent, frame)
{
    const int width = frame.width();
    const int height = frame.height();
    try {
        if (title != nullptr) {
            // The label begins at 19, which leaves 5 pixels after the 14 pixel box.
            label_ = new TextLabel(this, Rect{19, 0, width, height}, title, 0, nullptr, nullptr);
            addChild(label_, true);
        }
        // A pane 24 high gives top 5, so the box spans 5 to 19.
        const int top = (height - Checkbox::kSize) / 2;
        checkbox_ = new Checkbox(this, Rect{0, top, Checkbox::kSize, top + Checkbox::kSize});
        addChild(checkbox_, false);
    } catch (const std::bad_alloc&) {
        App::throwOutOfMemory();
    }
}

TitledCheckbox::~TitledCheckbox() = default;
