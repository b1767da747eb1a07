#include "toolkit/panes/LayoutAnchor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr double kIntMax = std::numeric_limits<std::int32_t>::max();

/// (int)v: truncation toward zero, held inside the 32-bit range (NaN: 0).
std::int64_t truncated(double v)
{
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(std::trunc(v), kIntMin, kIntMax));
}

std::int32_t clamped(std::int64_t v)
{
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, kLow, kHigh));
}

/// The new place of an edge for the kinds that depend only on the parent
/// (1, 2, 3, 5). `ownEdge` and `oppositeEdge` are the parent's edges seen
/// from the anchor; `towardsOpposite` is +1 for a near anchor (the span grows
/// from its edge toward the far side) and -1 for a far anchor, so that a
/// positive value always moves an edge right or down.
std::int64_t placeFromParent(const LayoutAnchor& a, std::int64_t ownEdge, std::int64_t oppositeEdge,
                             std::int64_t parentSize, int towardsOpposite)
{
    switch (a.kind) {
    case LayoutAnchor::kAbsolute:
        return truncated(a.value);
    case LayoutAnchor::kOffset:
        return ownEdge + truncated(a.value);
    case LayoutAnchor::kFraction:
        return ownEdge + truncated(static_cast<double>(parentSize) * a.value);
    default: { // kFractionBetween
        const std::int64_t from = ownEdge + a.nearMargin;
        const std::int64_t to = oppositeEdge + a.farMargin;
        const std::int64_t span = towardsOpposite > 0 ? to - from : from - to;
        return from + truncated(static_cast<double>(span) * a.value);
    }
    }
}

bool dependsOnlyOnParent(std::int32_t kind)
{
    return kind == LayoutAnchor::kAbsolute || kind == LayoutAnchor::kOffset || kind == LayoutAnchor::kFraction ||
           kind == LayoutAnchor::kFractionBetween;
}

} // namespace

void layoutAxis(const LayoutAnchor& nearAnchor, const LayoutAnchor& farAnchor, std::int32_t& nearEdge,
                std::int32_t& farEdge, std::int32_t parentNear, std::int32_t parentFar)
{
    const std::int64_t size = std::int64_t{farEdge} - nearEdge;
    const std::int64_t parentSize = std::int64_t{parentFar} - parentNear;
    std::int64_t newNear = nearEdge;
    std::int64_t newFar = farEdge;

    if (dependsOnlyOnParent(nearAnchor.kind)) {
        newNear = placeFromParent(nearAnchor, parentNear, parentFar, parentSize, +1);
    } else if (nearAnchor.kind == LayoutAnchor::kCentred) {
        const std::int64_t from = std::int64_t{parentNear} + nearAnchor.nearMargin;
        const std::int64_t to = std::int64_t{parentFar} + nearAnchor.farMargin;
        newNear = from + (to - from - size) / 2; // integer division rounds toward zero
        newFar = newNear + size;
    }

    if (dependsOnlyOnParent(farAnchor.kind)) {
        newFar = placeFromParent(farAnchor, parentFar, parentNear, parentSize, -1);
    } else if (farAnchor.kind == LayoutAnchor::kRelative) {
        newFar = newNear + truncated(farAnchor.value);
    } else if (farAnchor.kind == LayoutAnchor::kNone && nearAnchor.kind != LayoutAnchor::kNone) {
        newFar = newNear + size;
    }

    if (nearAnchor.kind == LayoutAnchor::kRelative) {
        newNear = newFar + truncated(nearAnchor.value);
    } else if (nearAnchor.kind == LayoutAnchor::kNone && farAnchor.kind != LayoutAnchor::kNone) {
        newNear = newFar - size;
    }

    nearEdge = clamped(newNear);
    farEdge = clamped(newFar);
}
