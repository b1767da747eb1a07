#pragma once

#include <cstdint>

/// One edge constraint of a pane: how the edge is placed inside the parent's
/// bounds whenever the parent lays out its children. A pane has four (left,
/// top, right, bottom); "own edge" below is the parent's edge on the
/// anchor's side, "opposite edge" the parent's other edge on that axis.
struct LayoutAnchor {
    enum Kind : std::int32_t {
        kNone = 0,           ///< the edge keeps its place (or follows the other edge)
        kAbsolute = 1,       ///< edge = (int)value
        kOffset = 2,         ///< edge = own edge + (int)value
        kFraction = 3,       ///< edge = own edge + (int)(parent size x value)
        kRelative = 4,       ///< edge = the other edge + (int)value
        kFractionBetween = 5, ///< a fraction of the span between the two margin lines
        kCentred = 6,        ///< centred between the margin lines (near anchors only)
    };

    std::int32_t kind = kNone;
    double value = 0.0;
    /// Added to the own edge (kinds 5 and 6).
    std::int32_t nearMargin = 0;
    /// Added to the opposite edge (kinds 5 and 6); negative moves it inwards
    /// from a right or bottom edge.
    std::int32_t farMargin = 0;
};

/// Places one axis of a frame by its near (left or top) and far (right or
/// bottom) anchors. `nearEdge` and `farEdge` hold the frame's edges before
/// the layout and receive the new ones; `parentNear` and `parentFar` are the
/// parent's bounds on that axis. Results that would leave the 32-bit range
/// are held at its ends.
void layoutAxis(const LayoutAnchor& nearAnchor, const LayoutAnchor& farAnchor, std::int32_t& nearEdge,
                std::int32_t& farEdge, std::int32_t parentNear, std::int32_t parentFar);
