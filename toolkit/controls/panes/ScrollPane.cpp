/*
 * Shows a content pane through a clipping view and moves it by a scroll offset, with a vertical
 * bar beside the view when the content is taller. The content is the first child of the view pane.
 * layoutChildren runs the steps in a fixed order: size the view, recompute limits and centring,
 * then place the content. Scroll calls reuse those limits, so they are only as fresh as the last
 * layout. Automatic scrolling is split in two: edge reports record a zone and times, and idle does
 * the moving.
 */
#include "toolkit/controls/panes/ScrollPane.h"

#include "core/ExceptionInfo.h"
#include "platform/Clock.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/panes/ScrollBar.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Coordinates are worked out in 64 bits and narrowed here, so extreme values stop at the int
// limits instead of wrapping.
int heldInt(std::int64_t v) noexcept
{
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

/// trunc(v) held in the int range; NaN gives 0.
std::int64_t truncated(double v) noexcept
{
    if (std::isnan(v)) {
        return 0;
    }
    // The bound lies well inside the 64-bit range, so the cast is defined and a scroll position
    // can still be added without overflow. Callers narrow the result with heldInt.
    constexpr double limit = 4.0e18;
    return static_cast<std::int64_t>(std::clamp(std::trunc(v), -limit, limit));
}

template <typename Pane, typename... Args>
Pane* makeChild(Args&&... args)
{
    // Allocation failure is reported the toolkit's way. throwOutOfMemory must not return, since no
    // pointer would follow.
    try {
        return new Pane(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        App::throwOutOfMemory();
    }
}

} // namespace

// View pane.

ScrollPane::ViewPane::ViewPane(ControlPane* parent, const Rect& frame, std::uint32_t colour)
    : ControlPane(parent, frame), colour_(colour)
{
}

void ScrollPane::ViewPane::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr || (colour_ >> 24) == 0) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    // Fills just the part being drawn, so no further clip is passed.
    Rect area = map.clip;
    buffer->fillRect(area, colour_, 256, nullptr);
}

bool ScrollPane::ViewPane::coversRect(const Rect& localRect) const
{
    Rect bounds;
    getBounds(bounds);
    // True only for an opaque colour and a rectangle wholly inside the view; a translucent view
    // lets what lies behind show through.
    return (colour_ >> 24) == 0xFF && intersectRect(localRect, bounds) == localRect;
}

// Scroll pane.

ScrollPane::ScrollPane(ControlPane* parent, const Rect& frame, int barWidth, int barMargin, std::uint32_t viewColour)
    : ControlPane(parent, frame), barWidth_(barWidth), barMargin_(barMargin)
{
    const int w = barWidth - barMargin;
    // The width counts already, because the bar builds its cap images from it; updateScrollbars
    // later keeps the same width. The heights and the view's frame are replaced at layout.
    verticalBar_ = makeChild<ScrollBar>(this, Rect{0, 0, w, 2 * w});
    addChild(verticalBar_, false);
    view_ = makeChild<ViewPane>(this, Rect{0, 0, 100, 100}, viewColour);
    addChild(view_, false);
}

ScrollPane::~ScrollPane() = default;

ScrollPane::ViewPane* ScrollPane::viewPane()
{
    return view_;
}

ControlPane* ScrollPane::contentPane()
{
    return view_ != nullptr && !view_->children().empty() ? view_->children().front() : nullptr;
}

void ScrollPane::contentSize(int& width, int& height)
{
    const ControlPane* const content = contentPane();
    width = content != nullptr ? content->frame().width() : 0;
    height = content != nullptr ? content->frame().height() : 0;
}

void ScrollPane::viewRect(Rect& r)
{
    getBounds(r);
    int contentWidth = 0;
    int contentHeight = 0;
    contentSize(contentWidth, contentHeight);
    if (verticalBar_ != nullptr && r.height() < contentHeight) {
        // The reserved strip includes the margin. In a pane 200 wide with bar width 14 and margin
        // 2, the view ends at 186 and the bar covers 186 to 198.
        r.right = heldInt(std::int64_t{r.right} - barWidth_);
    }
}

void ScrollPane::layoutView()
{
    if (view_ == nullptr) {
        return;
    }
    Rect v;
    viewRect(v);
    view_->setFrame(v);
    view_->layoutChildren();
}

void ScrollPane::updateScrollbars()
{
    int cw = 0;
    int ch = 0;
    contentSize(cw, ch);
    Rect v;
    viewRect(v);
    const int vw = std::max(1, v.width());
    const int vh = std::max(1, v.height());
    // Content 100 wide in a view 200 wide starts at 50. Content at least as large as the view
    // starts at 0.
    originX_ = centreContent_ && cw < vw ? (vw - cw) / 2 : 0;
    originY_ = centreContent_ && ch < vh ? (vh - ch) / 2 : 0;

    maxScrollX_ = heldInt(std::max<std::int64_t>(0, std::int64_t{cw} - vw));
    // Pulls the offset back when the content has shrunk or the view has grown.
    scrollX_ = std::min(scrollX_, maxScrollX_);
    maxScrollY_ = heldInt(std::max<std::int64_t>(0, std::int64_t{ch} - vh));
    scrollY_ = std::min(scrollY_, maxScrollY_);

    if (verticalBar_ == nullptr) {
        return;
    }
    verticalBar_->setFrame(Rect{v.right, v.top, heldInt(std::int64_t{v.right} + barWidth_ - barMargin_), v.bottom});
    verticalBar_->setRange(ch, vh);
    const bool scrollable = maxScrollY_ != 0;
    // The action runs only when scrollability flips, with the new limits already stored. It comes
    // last because it may destroy the pane, which layoutChildren checks for.
    if (scrollable != verticallyScrollable_) {
        verticallyScrollable_ = scrollable;
        const ScrollabilityAction action = scrollabilityAction;
        VY::invokeAction(action, this);
    }
}

void ScrollPane::placeContent()
{
    if (ControlPane* const content = contentPane()) {
        // Origin and scroll do not work against each other: a centred axis has content smaller
        // than the view, so its maximum scroll is 0.
        content->moveTo(heldInt(std::int64_t{originX_} - scrollX_), heldInt(std::int64_t{originY_} - scrollY_));
    }
}

void ScrollPane::layoutChildren()
{
    const PaneRef<ScrollPane> self(this);
    // Laying out the view may change the content's size, so the limits are computed after it. Both
    // steps can run outside code that deletes this pane, hence the checks between them.
    layoutView();
    if (!self.alive()) {
        return;
    }
    updateScrollbars();
    if (self.alive()) {
        placeContent();
    }
}

bool ScrollPane::mouseWheel(WindowContext*, Point, const Modifiers& mods, double delta, int axis)
{
    const int step = mods.ctrl ? fastWheelStep_ : wheelStep_;
    const std::int64_t distance = truncated(step * delta);
    if (axis == 1) {
        // A positive delta moves towards the top: distance 20 at position 50 gives 30. On the
        // other axis it moves right. Fractions of a pixel are dropped, and the event counts as
        // handled even at the end of the range.
        scrollTo(scrollX_, heldInt(scrollY_ - distance));
    } else {
        scrollTo(heldInt(scrollX_ + distance), scrollY_);
    }
    return true;
}

void ScrollPane::idle(WindowContext*)
{
    if (zone_ == EdgeZone::kNone) {
        return;
    }
    // Unsigned differences: a wrapped clock still compares right.
    const std::uint32_t now = timeGetTime();
    // Scrolls only while reports keep arriving and the visit has lasted longer than the delay,
    // measured up to the last report rather than to now. For example, a start at 0xFFFFFFF0 and a
    // last report at 0x10 are 32 ms apart.
    if (now - zoneLast_ >= kAutoScrollTimeoutMs || zoneLast_ - zoneStart_ <= kAutoScrollDelayMs) {
        return;
    }
    const std::int64_t step = zone_ == EdgeZone::kTop ? -std::int64_t{autoScrollStep_} : autoScrollStep_;
    scrollTo(scrollX_, heldInt(scrollY_ + step));
}

void ScrollPane::setScrollX(int x)
{
    const int clamped = std::clamp(x, 0, maxScrollX_);
    if (clamped == scrollX_) {
        return;
    }
    scrollX_ = clamped;
    placeContent();
    // The redraw can destroy this pane, so it is watched before childChanged is called on it.
    const PaneRef<ScrollPane> self(this);
    redrawNow();
    if (self.alive()) {
        childChanged(this);
    }
}

void ScrollPane::setScrollY(int y)
{
    const int clamped = std::clamp(y, 0, maxScrollY_);
    if (clamped == scrollY_) {
        return;
    }
    scrollY_ = clamped;
    placeContent();
    const PaneRef<ScrollPane> self(this);
    redrawNow();
    if (self.alive()) {
        childChanged(this);
    }
}

// Moves both axes with a single redraw. Unlike setScrollX and setScrollY it does not call
// childChanged.
void ScrollPane::scrollTo(int x, int y)
{
    const int newX = std::clamp(x, 0, maxScrollX_);
    const int newY = std::clamp(y, 0, maxScrollY_);
    if (newX == scrollX_ && newY == scrollY_) {
        return;
    }
    scrollX_ = newX;
    scrollY_ = newY;
    placeContent();
    redrawNow();
}

void ScrollPane::scrollRectToVisible(const Rect& contentRect)
{
    Rect v;
    viewRect(v);
    auto scrolled = [](int near, int far, int viewNear, int viewFar, int scroll) -> std::int64_t {
        // The far edge is tested first. With a view of 0 to 100 and no scroll, a rectangle from
        // 150 to 170 gives 70; one from 20 to 30 at scroll 70 gives 20. One already in view keeps
        // the offset.
        if (std::int64_t{far} - scroll > viewFar) {
            return std::int64_t{far} - viewFar;
        }
        if (std::int64_t{near} - scroll < viewNear) {
            return std::int64_t{near} - viewNear;
        }
        return scroll;
    };
    const int newX = std::clamp(heldInt(scrolled(contentRect.left, contentRect.right, v.left, v.right, scrollX_)), 0,
                                maxScrollX_);
    const int newY = std::clamp(heldInt(scrolled(contentRect.top, contentRect.bottom, v.top, v.bottom, scrollY_)), 0,
                                maxScrollY_);
    if (newX == scrollX_ && newY == scrollY_) {
        return;
    }
    scrollX_ = newX;
    scrollY_ = newY;
    // Moves the content without the immediate redraw or childChanged of the other scroll calls.
    placeContent();
}

// Only records the report; the caller has to repeat it while the pointer stays at the edge, or
// idle stops scrolling after the timeout.
void ScrollPane::noteEdgeZone(EdgeZone zone, int step)
{
    autoScrollStep_ = step;
    const std::uint32_t now = timeGetTime();
    // A new visit starts the delay again; so does a pause in the reports.
    if (zone != zone_ || now - zoneLast_ > kAutoScrollTimeoutMs) {
        zoneStart_ = now;
    }
    zoneLast_ = now;
    zone_ = zone;
}

void ScrollPane::autoScrollUp(int step)
{
    noteEdgeZone(EdgeZone::kTop, step);
}

void ScrollPane::autoScrollDown(int step)
{
    noteEdgeZone(EdgeZone::kBottom, step);
}

void ScrollPane::stopAutoScroll()
{
    // Clearing the zone is what stops idle; the times and step go back to rest so the next visit
    // begins its delay anew.
    zone_ = EdgeZone::kNone;
    zoneStart_ = 0;
    zoneLast_ = 0;
    autoScrollStep_ = kRestingAutoScrollStep;
}
