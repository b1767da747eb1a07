// Include circle with ScrollPane: a scroll pane makes its bars, and a bar scrolls its pane.
#pragma once

#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/ControlPane.h"

#include <array>
#include <cstdint>

class ScrollPane;

/// The scroll pane's vertical bar: a black capsule track with a grey thumb
/// that can be dragged (it turns white meanwhile). Pressing beside the thumb
/// does nothing.
///
/// Pane states: 0 normal, 2 while the thumb is dragged, 3 disabled (the
/// content fits: the bar draws nothing and presses pass through).
class ScrollBar : public ControlPane {
public:
    /// One colour pair per pane state: the draw uses pair 0 when disabled,
    /// pair 3 while dragging and pair 1 otherwise.
    using ColourTable = std::array<std::array<std::uint32_t, 2>, 5>;

    static constexpr int kMinThumbLength = 30;
    static constexpr int kDraggingState = 2;

    /// A bar of `owner` (its parent, which the caller adds it to) with that
    /// frame; the cap images are made from the frame's size.
    ScrollBar(ScrollPane* owner, const Rect& frame);
    ~ScrollBar() override;

    /// Restores the track and thumb colour tables.
    virtual void resetColours();

    /// Enables the bar when the content is longer than the view: the thumb
    /// takes view / content of the track (track = bar length - 12), held
    /// within [30, track] and never longer than the track. A bar with no
    /// track or nothing to scroll is disabled.
    void setRange(int contentLength, int viewLength);
    /// The thumb centre for a scroll position (local coordinates): the track
    /// start for a pane that cannot scroll, else the track point at
    /// position / maximum, rounded half away from zero.
    Point thumbCentre(int position) const;
    /// The thumb's rectangle for a scroll position (local coordinates).
    Rect thumbRect(int position) const;

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// A press on the thumb starts dragging it; elsewhere nothing happens.
    void mouseDown(WindowContext* ctx, Point local) override;
    void mouseDragged(WindowContext* ctx, Point local) override;
    void mouseUp(WindowContext* ctx, Point local) override;

    int thumbLength() const noexcept { return thumbLength_; }
    Point trackStart() const noexcept { return trackStart_; }
    Point trackEnd() const noexcept { return trackEnd_; }
    const ColourTable& trackColours() const noexcept { return trackColours_; }
    const ColourTable& thumbColours() const noexcept { return thumbColours_; }

private:
    /// The colour pair the draw uses in the current state.
    std::size_t colourPairIndex() const noexcept;
    /// The owner's vertical scroll position and maximum.
    int position() const noexcept;
    int maximum() const noexcept;
    /// The track and thumb ends for a bar `width` pixels wide.
    void buildCaps(int width);

    ScrollPane* owner_;
    Point trackStart_;
    Point trackEnd_;
    int thumbLength_ = kMinThumbLength;
    double capRadius_ = 6.0;
    Point grabOffset_;
    ColourTable trackColours_{};
    ColourTable thumbColours_{};
    ImageBuffer trackCap_;
    ImageBuffer thumbCap_;
};
