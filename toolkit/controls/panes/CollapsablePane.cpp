/*
 * Implements a pane that folds down to a narrow strip and opens to show one content pane, by click
 * or by resting the pointer on it. The open or folded state, the content and its size feed one
 * width calculation, which resizes the frame, lays out the children and redraws; folding, opening
 * and replacing content all end there. Hover calls are passed to the child under the pointer
 * first, then drive a single timer that serves both opening and folding. Delegate and child
 * callbacks may delete the pane, so methods hold a weak reference and test it before touching
 * members again. The left variant mirrors the geometry, with its strip on the right.
 */
#include "toolkit/controls/panes/CollapsablePane.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/VectorPath.h"
#include "toolkit/panes/TopControlPane.h"

#include <cstdlib>

namespace VY {
namespace {

constexpr std::uint32_t kStripColour = 0xFF4C4C4Cu;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kEdgeColour = 0xFF545154u;
constexpr int kArrowWidth = 10;
// Both arrows share one image, stacked: rows 0 to 11 hold the one pointing right, rows 12 to 23
// the one pointing left.
constexpr int kArrowHeight = 12;
/// The hover result that keeps the pane following the pointer.
constexpr int kKeepHover = -2;

/// A one-pixel column over the full height of `bounds` (buffer coordinates).
void drawColumn(ImageBuffer& buffer, std::int32_t x, const Rect& bounds, std::uint32_t colour)
{
    // The last row is bottom - 1, so a span from 10 to 20 covers rows 10 to 19; an empty or
    // inverted span draws nothing.
    if (bounds.bottom > bounds.top) {
        buffer.drawLine(Point{x, bounds.top}, Point{x, bounds.bottom - 1}, colour, false);
    }
}

void fillStrip(ImageBuffer& buffer, Rect strip, const Rect& clip)
{
    buffer.fillRect(strip, kStripColour, 256, &clip);
}

// Takes a point in the pane's own coordinates. The right and bottom edges are exclusive: in a pane
// 200 wide, x = 199 is inside and x = 200 is outside.
bool insideBounds(const ControlPane& pane, Point p)
{
    return p.x >= 0 && p.y >= 0 && p.x < pane.frame().width() && p.y < pane.frame().height();
}

LayoutAnchor offsetAnchor(int value)
{
    LayoutAnchor anchor;
    anchor.kind = LayoutAnchor::kOffset;
    anchor.value = value;
    return anchor;
}

} // namespace

CollapsablePane::CollapsablePane(const Rect& frame) : CollapsablePane(frame, false) {}

// The strip's side arrives as a flag because buildArrows() already resizes the pane in this
// constructor, when overrides of a derived class cannot be reached yet.
CollapsablePane::CollapsablePane(const Rect& frame, bool stripOnRight) : Control(frame), stripOnRight_(stripOnRight)
{
    arrows_.allocate(kArrowWidth, 48, false);
    buildArrows();
}

CollapsablePane::~CollapsablePane() = default;

const char* CollapsablePane::getClassId() const
{
    return kClassId;
}

void CollapsablePane::buildArrows()
{
    arrows_.fill(0);
    const Gradient gradient{0xFFCCCCCCu, 0xFF999999u, true, false};
    const PathPoint right[3] = {{0, 0}, {10, 6}, {0, 12}};
    const PathPoint left[3] = {{0, 18}, {10, 12}, {10, 24}};
    // Each pass paints the gradient and then applies the triangle, both confined to that arrow's
    // 12 rows, so the second pass leaves the first arrow as it is.
    for (const auto* triangle : {right, left}) {
        const int top = triangle == right ? 0 : kArrowHeight;
        const Rect rows{0, top, kArrowWidth, top + kArrowHeight};
        arrows_.fillGradientV(rows, gradient, nullptr);
        pathRoundedTriangle(triangle, 1.0);
        rasterizePath(arrows_.width(), arrows_.height(), 0.0);
        arrows_.fillShape(0, 256, true, &rows);
    }
    updateWidth();
}

void CollapsablePane::anchorContent(ControlPane& content)
{
    content.leftAnchor() = offsetAnchor(kStripWidth);
    content.rightAnchor() = offsetAnchor(twoStrips_ ? -kStripWidth : -1);
    content.topAnchor() = offsetAnchor(0);
    content.bottomAnchor() = offsetAnchor(0);
}

// Replacing the content deletes the old pane, while passing the current one again keeps it and
// only renews its visibility and anchors. Null does not remove the content; it just recalculates
// the width.
void CollapsablePane::setContent(ControlPane* content)
{
    if (content != nullptr) {
        if (content_ != nullptr && content_ != content) {
            ControlPane* const old = content_;
            // Cleared before the deletion so that nothing running during it can reach the dying
            // pane through this member.
            content_ = nullptr;
            deleteChild(old);
        }
        content_ = content;
        if (expanded_) {
            content->show();
        } else {
            content->hide();
        }
        anchorContent(*content);
        if (content->parent() != this) {
            // The qualified call is needed: this class's own addChild() throws.
            ControlPane::addChild(content, false);
        }
    }
    updateWidth();
}

// Tells which way the pointer left. With the strip at the left, x = -1 is the strip side; a point
// above or below the pane with x of 0 or more still counts as the content side.
bool CollapsablePane::isOutsideOnContentSide(Point p) const
{
    return !insideBounds(*this, p) && p.x >= 0;
}

void CollapsablePane::addChild(ControlPane*, bool)
{
    // Children enter through setContent() only. The thrown value is a string literal, so a handler
    // for std::exception does not catch it.
    throw "Not supported";
}

void CollapsablePane::expand()
{
    if (expanded_) {
        return;
    }
    if (content_ != nullptr) {
        content_->show();
    }
    // The state changes before the delegate hears of it, but the frame still has its old width
    // during the call. If the delegate folds the pane again, the updateWidth() below works from
    // that final state.
    expanded_ = true;
    const PaneRef<CollapsablePane> self(this);
    if (delegate_ != nullptr) {
        delegate_->paneExpanded(this);
        if (!self.alive()) {
            return;
        }
    }
    updateWidth();
}

void CollapsablePane::collapse()
{
    if (!expanded_) {
        return;
    }
    if (content_ != nullptr) {
        content_->hide();
    }
    expanded_ = false;
    const PaneRef<CollapsablePane> self(this);
    if (delegate_ != nullptr) {
        delegate_->paneCollapsed(this);
        if (!self.alive()) {
            return;
        }
    }
    updateWidth();
}

void CollapsablePane::toggle()
{
    // Taken before the switch, since the delegate called from either branch may delete the pane.
    const PaneRef<CollapsablePane> self(this);
    if (expanded_) {
        collapse();
    } else {
        expand();
    }
    if (self.alive()) {
        updateWidth();
    }
}

// Derives the width from the current state, so it can be called at any time. Folded or without
// content, the pane is one strip wide; otherwise it is the content size plus one or two strips.
void CollapsablePane::updateWidth()
{
    const int width =
        !expanded_ || content_ == nullptr ? kStripWidth : contentSize_ + (twoStrips_ ? 2 : 1) * kStripWidth;
    // The edge on the strip's side stays: a pane at its parent's right edge
    // opens into the parent, not past it.
    const Rect f = frame();
    if (stripOnRight_) {
        // With the right edge at 500 and a width of 200, the left edge moves to 300. The
        // subtraction runs in 64 bits so that it cannot overflow before the narrowing.
        setFrame(Rect{static_cast<std::int32_t>(std::int64_t{f.right} - width), f.top, f.right, f.bottom});
    } else {
        setFrame(Rect{f.left, f.top, static_cast<std::int32_t>(std::int64_t{f.left} + width), f.bottom});
    }
    const PaneRef<CollapsablePane> self(this);
    layoutChildren();
    if (!self.alive()) {
        return;
    }
    setNeedsRedraw(true);
    // Right after construction the pane has neither parent nor root.
    if (ControlPane* const p = parent()) {
        p->setNeedsRedraw(true);
    }
    // The immediate redraw comes last, and no member is used after it.
    if (TopControlPane* const root = topPane()) {
        root->setNeedsRedraw(true);
        root->redrawNow();
    }
}

void CollapsablePane::drawArrow(bool right, ImageBuffer& buffer, Point at, const Rect& clip) const
{
    Rect source{0, right ? 0 : kArrowHeight, kArrowWidth, right ? kArrowHeight : 2 * kArrowHeight};
    arrows_.compositeTo(source, buffer, at.x, at.y, 256, &clip);
}

void CollapsablePane::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect b = map.toBuffer(local);
    // Centres the arrow vertically: a pane 100 high from row 0 puts it at (100 - 12) / 2 = 44.
    const int arrowY = b.top + (b.bottom - b.top - kArrowHeight) / 2;
    fillStrip(*buffer, Rect{b.left, b.top, b.left + kStripWidth, b.bottom}, map.clip);
    drawColumn(*buffer, b.left + kStripWidth, b, kBlack);
    if (!expanded_) {
        // The arrow points the way the pane will move: right when folded, as it opens to the
        // right, and left when open.
        drawArrow(true, *buffer, Point{b.left + (b.right - b.left - kArrowWidth) / 2, arrowY}, map.clip);
    } else if (twoStrips_) {
        fillStrip(*buffer, Rect{b.right - 31, b.top, b.right, b.bottom}, map.clip);
        drawColumn(*buffer, b.right - 31, b, kBlack);
        drawColumn(*buffer, b.right - 1, b, kBlack);
        // The strip starts 31 columns from the right edge, so the 10-wide arrow at 21 has 10
        // columns free before it and 11 after, the last being the black edge.
        drawArrow(false, *buffer, Point{b.right - 21, arrowY}, map.clip);
    } else {
        drawColumn(*buffer, b.right - 2, b, kBlack);
        drawColumn(*buffer, b.right - 1, b, kEdgeColour);
        drawArrow(false, *buffer, Point{b.left + 10, arrowY}, map.clip);
    }
}

void CollapsablePane::mouseDown(WindowContext*, Point)
{
    const PaneRef<CollapsablePane> self(this);
    toggle();
    if (self.alive()) {
        // After a click that folds the pane the pointer still rests on it, and the hover would
        // open it again. The flag blocks that until the pointer has left.
        suppressHover_ = !expanded_;
    }
}

void CollapsablePane::disarm() noexcept
{
    hoverTimerArmed_ = false;
    hoverTimer_.stop();
}

void CollapsablePane::arm(double seconds)
{
    hoverTimerArmed_ = true;
    hoverTimer_.start(0.0, 1.0, seconds);
}

// Polled from mouseHover(). A timer that is no longer running counts as run out, and running out
// disarms it, so the next wait starts from the beginning.
bool CollapsablePane::timerRanOut()
{
    if (hoverTimer_.running && !hoverTimer_.step()) {
        return false;
    }
    disarm();
    return true;
}

// Sends the hover to the deepest pane under the pointer and an exit to the one hovered before.
// Returns that pane's cursor, or 0 when there is none or a callback deleted something needed.
int CollapsablePane::hoverChildren(WindowContext* ctx, Point p, const Modifiers& mods)
{
    ControlPane* target = nullptr;
    if (insideBounds(*this, p)) {
        Point window = p;
        localToWindow(window);
        ControlPane* const deepest = paneAt(window, false);
        if (deepest != nullptr && deepest != this) {
            target = deepest;
        }
    }
    const PaneRef<CollapsablePane> self(this);
    ControlPane* const previous = hoveredChild_.get();
    if (previous != target) {
        // Stored before the exit call, so a nested hover sees the new target and the old one does
        // not get a second exit.
        hoveredChild_ = PaneRef<ControlPane>(target);
        if (previous != nullptr) {
            Point inPrevious = p;
            localToWindow(inPrevious);
            previous->windowToLocal(inPrevious);
            previous->mouseExited(ctx, inPrevious, mods);
            if (!self.alive()) {
                return 0;
            }
        }
    }
    // The exit handler may have deleted the target or moved the hover elsewhere; the weak
    // reference then no longer matches and the raw pointer must not be used.
    if (target == nullptr || hoveredChild_.get() != target) {
        return 0;
    }
    Point inTarget = p;
    localToWindow(inTarget);
    target->windowToLocal(inTarget);
    return target->mouseHover(ctx, inTarget, mods);
}

int CollapsablePane::mouseHover(WindowContext* ctx, Point p, const Modifiers& mods)
{
    const PaneRef<CollapsablePane> self(this);
    const int childCursor = hoverChildren(ctx, p, mods);
    if (!self.alive()) {
        return 0;
    }
    // Keeping the hover, the pane still shows the cursor of the control under
    // the pointer.
    const int keep = childCursor != 0 ? -std::abs(childCursor) : kKeepHover;
    // Tested after the children had their hover, so they still get it when opening by hover is
    // off.
    if (!hoverOpens_) {
        return 0;
    }
    if (expanded_) {
        if (insideBounds(*this, p)) {
            // Coming back inside cancels a pending fold; leaving again starts the full delay anew.
            disarm();
            return keep;
        }
        if (!isOutsideOnContentSide(p)) {
            // Left on the strip side: the panes there get the hover again.
            disarm();
            return 0;
        }
        // The pointer has left, so once folded the pane may open by hover again.
        suppressHover_ = false;
        if (!hoverTimerArmed_) {
            arm(kFoldDelaySeconds);
            return kKeepHover;
        }
        if (!timerRanOut()) {
            return kKeepHover;
        }
        // The delegate may delete the pane in here, so only a constant is returned afterwards. The
        // same holds for expand() below.
        collapse();
        return 0;
    }
    if (!insideBounds(*this, p)) {
        suppressHover_ = false;
        disarm();
        return 0;
    }
    if (suppressHover_) {
        return kKeepHover;
    }
    if (!hoverTimerArmed_) {
        arm(kOpenDelaySeconds);
        return kKeepHover;
    }
    if (timerRanOut()) {
        expand();
    }
    return kKeepHover;
}

void CollapsablePane::mouseExited(WindowContext* ctx, Point p, const Modifiers& mods)
{
    const PaneRef<CollapsablePane> self(this);
    if (ControlPane* const child = hoveredChild_.get()) {
        // Cleared first, so the child gets this exit once even if its handler leads back here.
        hoveredChild_ = PaneRef<ControlPane>();
        Point inChild = p;
        localToWindow(inChild);
        child->windowToLocal(inChild);
        child->mouseExited(ctx, inChild, mods);
        if (!self.alive()) {
            return;
        }
    }
    Control::mouseExited(ctx, p, mods);
}

// Left variant.

LeftCollapsablePane::LeftCollapsablePane(const Rect& frame) : CollapsablePane(frame, true) {}

const char* LeftCollapsablePane::getClassId() const
{
    return kClassId;
}

// Mirrors the base: the strip at the right is always kept free, the one at the left only with two
// strips.
void LeftCollapsablePane::anchorContent(ControlPane& content)
{
    content.leftAnchor() = offsetAnchor(hasTwoStrips() ? kStripWidth : 0);
    content.rightAnchor() = offsetAnchor(-kStripWidth);
    content.topAnchor() = offsetAnchor(0);
    content.bottomAnchor() = offsetAnchor(0);
}

// The content side is the left here. With a width of 200, x = 200 is already outside the bounds
// yet still counts as the content side; x = 201 is the strip side.
bool LeftCollapsablePane::isOutsideOnContentSide(Point p) const
{
    return !insideBounds(*this, p) && p.x <= frame().width();
}

void LeftCollapsablePane::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect b = map.toBuffer(local);
    const int arrowY = b.top + (b.bottom - b.top - kArrowHeight) / 2;
    fillStrip(*buffer, Rect{b.right - kStripWidth, b.top, b.right, b.bottom}, map.clip);
    if (!isExpanded()) {
        drawColumn(*buffer, b.left, b, kBlack);
        // Directions are reversed from the base: the folded pane opens to the left, so the arrow
        // points left, and right once it is open.
        drawArrow(false, *buffer, Point{b.left + (b.right - b.left - kArrowWidth) / 2, arrowY}, map.clip);
    } else if (hasTwoStrips()) {
        fillStrip(*buffer, Rect{b.left, b.top, b.left + kStripWidth, b.bottom}, map.clip);
        drawColumn(*buffer, b.right - kStripWidth, b, kBlack);
        drawColumn(*buffer, b.left + kStripWidth, b, kBlack);
        drawColumn(*buffer, b.left, b, kBlack);
        drawArrow(true, *buffer, Point{b.left + 11, arrowY}, map.clip);
    } else {
        // The edge just outside the pane, towards the content's neighbour.
        drawColumn(*buffer, b.left - 2, b, kBlack);
        drawColumn(*buffer, b.left - 1, b, kEdgeColour);
        drawArrow(true, *buffer, Point{b.right - 20, arrowY}, map.clip);
        drawColumn(*buffer, b.right - kStripWidth, b, kBlack);
    }
}

} // namespace VY
