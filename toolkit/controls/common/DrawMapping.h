#pragma once

#include "toolkit/base/Rect.h"

#include <algorithm>
#include <cstdint>

namespace VY {

/// Where a pane's draw call puts its pixels. ControlPane::draw hands a pane
/// the part of itself to paint (`updateRect`, local coordinates) and the
/// buffer position of that part's top-left corner (`at`): a local point p
/// lands at p - updateRect.topLeft + at. Controls map their local shapes
/// through one of these and clip every fill and copy to `clip`, the update
/// rectangle in buffer coordinates.
struct DrawMapping {
    DrawMapping(const Rect& updateRect, const Point& at) noexcept
        : dx(std::int64_t{at.x} - updateRect.left), dy(std::int64_t{at.y} - updateRect.top), clip(toBuffer(updateRect))
    {
    }

    Point toBuffer(Point p) const noexcept { return Point{held(p.x + dx), held(p.y + dy)}; }
    Rect toBuffer(const Rect& r) const noexcept
    {
        return Rect{held(r.left + dx), held(r.top + dy), held(r.right + dx), held(r.bottom + dy)};
    }
    /// A local x or y in buffer coordinates.
    std::int32_t x(std::int64_t local) const noexcept { return held(local + dx); }
    std::int32_t y(std::int64_t local) const noexcept { return held(local + dy); }

    std::int64_t dx;
    std::int64_t dy;
    Rect clip;

private:
    static std::int32_t held(std::int64_t v) noexcept
    {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    }
};

} // namespace VY
