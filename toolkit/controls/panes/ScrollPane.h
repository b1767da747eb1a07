// Include circle with ScrollBar: a scroll pane makes its bars, and a bar scrolls its pane.
#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/panes/ControlPane.h"

#include <cstdint>

class ScrollBar;

/// Shows a larger content pane through a view with a vertical ScrollBar:
/// wheel scrolling, scroll-into-view, and edge auto-scroll while something
/// is dragged over it (the dragging pane reports the edge zones through
/// autoScrollUp/autoScrollDown/stopAutoScroll and the idle tick scrolls).
///
/// Children, front to back: the bar, then the view pane, whose one child is
/// the content. The owner puts the content into viewPane() with addChild.
/// Scroll positions always lie within [0, maximum]; the maxima follow the
/// content and view sizes at every layout. The pane draws nothing itself.
/// There is no horizontal bar.
class ScrollPane : public ControlPane {
public:
    /// The pane behind the content, painted in its background colour when
    /// that colour's alpha byte is not 0.
    class ViewPane : public ControlPane {
    public:
        ViewPane(ControlPane* parent, const Rect& frame, std::uint32_t colour);
        void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
        /// True only for an opaque colour (alpha 255) and a rectangle inside
        /// the bounds.
        bool coversRect(const Rect& localRect) const override;

        std::uint32_t colour() const noexcept { return colour_; }
        void setColour(std::uint32_t colour) noexcept { colour_ = colour; }

    private:
        std::uint32_t colour_;
    };

    using ScrollabilityAction = SharedRef<VY::ActionType<ScrollPane>>;

    /// Wheel steps in pixels per wheel unit (the window passes a notch as
    /// 2.5 units): plain and with Ctrl.
    static constexpr int kWheelStep = 20;
    static constexpr int kFastWheelStep = 200;
    /// Edge auto-scroll: the pointer must stay in a zone this long before
    /// the pane scrolls, and scrolling stops this long after the last report.
    static constexpr std::uint32_t kAutoScrollDelayMs = 500;
    static constexpr std::uint32_t kAutoScrollTimeoutMs = 300;
    static constexpr int kRestingAutoScrollStep = 10;

    /// A pane with that frame (`parent` is stored; the caller adds the pane
    /// to it) holding a vertical bar of frame {0, 0, barWidth - barMargin,
    /// 2 (barWidth - barMargin)} and a view pane in `viewColour`. Throws
    /// App::ExceptionInfo -108 when either cannot be made.
    ScrollPane(ControlPane* parent, const Rect& frame, int barWidth, int barMargin, std::uint32_t viewColour);
    ~ScrollPane() override;

    /// Recomputes the maxima, clamps the scroll positions, places and ranges
    /// the bar and fires the scrollability action when a scrollable flag
    /// changed.
    virtual void updateScrollbars();
    /// The view pane takes viewRect as its frame and lays out its children.
    virtual void layoutView();
    virtual ViewPane* viewPane();
    /// The view pane's first child, or null.
    virtual ControlPane* contentPane();
    /// The content's frame size; 0 x 0 without content.
    virtual void contentSize(int& width, int& height);
    /// The bounds, less the bar's width when the content is taller.
    virtual void viewRect(Rect& r);

    /// View, bars, then the content is placed at its scroll position.
    void layoutChildren() override;
    /// Vertical: scrolls by trunc(step x delta) (20, or 200 with Ctrl); a
    /// positive delta scrolls towards the top. Always handled.
    bool mouseWheel(WindowContext* ctx, Point local, const Modifiers& mods, double delta, int axis) override;
    /// Edge auto-scroll by the step the last zone report gave.
    void idle(WindowContext* ctx) override;

    /// Clamp, move the content, redraw now and report childChanged when the
    /// value changed.
    void setScrollX(int x);
    void setScrollY(int y);
    /// Clamps both; moves the content and redraws now when either changed.
    void scrollTo(int x, int y);
    /// Scrolls the least amount that shows `contentRect` (content
    /// coordinates); moves the content without redrawing.
    void scrollRectToVisible(const Rect& contentRect);

    /// The pointer lies in the top (or bottom) edge zone of a drag now;
    /// `step` is the distance of one auto-scroll tick.
    void autoScrollUp(int step);
    void autoScrollDown(int step);
    /// The pointer left the edge zones: times cleared, step back to 10.
    void stopAutoScroll();

    int scrollX() const noexcept { return scrollX_; }
    int scrollY() const noexcept { return scrollY_; }
    int maxScrollX() const noexcept { return maxScrollX_; }
    int maxScrollY() const noexcept { return maxScrollY_; }
    bool isVerticallyScrollable() const noexcept { return verticallyScrollable_; }
    ScrollBar* verticalBar() const noexcept { return verticalBar_; }
    int barWidth() const noexcept { return barWidth_; }
    int barMargin() const noexcept { return barMargin_; }
    int autoScrollStep() const noexcept { return autoScrollStep_; }
    /// With centring, content smaller than the view sits in its middle.
    void setCentreContent(bool centre) noexcept { centreContent_ = centre; }
    void setWheelSteps(int plain, int fast) noexcept
    {
        wheelStep_ = plain;
        fastWheelStep_ = fast;
    }

    /// Invoked with the pane when the vertical scrollable flag changes; the
    /// owner sets it.
    ScrollabilityAction scrollabilityAction;

private:
    enum class EdgeZone { kNone, kTop, kBottom };

    void placeContent();
    void noteEdgeZone(EdgeZone zone, int step);

    ViewPane* view_ = nullptr;
    ScrollBar* verticalBar_ = nullptr;
    int originX_ = 0;
    int originY_ = 0;
    bool centreContent_ = false;
    int barWidth_;
    int barMargin_;
    bool verticallyScrollable_ = false;
    int scrollX_ = 0;
    int maxScrollX_ = 0;
    int scrollY_ = 0;
    int maxScrollY_ = 0;
    int fastWheelStep_ = kFastWheelStep;
    int wheelStep_ = kWheelStep;
    EdgeZone zone_ = EdgeZone::kNone;
    std::uint32_t zoneStart_ = 0;
    std::uint32_t zoneLast_ = 0;
    int autoScrollStep_ = kRestingAutoScrollStep;
};
