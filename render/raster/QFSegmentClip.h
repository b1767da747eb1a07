#pragma once

#include <algorithm>

/// A rectangle in output pixels that line coordinates are kept inside
/// before they are turned into integers.
struct QFBand {
    double left;
    double top;
    double right;
    double bottom;
};

/// The band `margin` pixels around the clip rectangle [left, right) ×
/// [top, bottom).
inline QFBand bandAround(int left, int top, int right, int bottom, double margin) noexcept
{
    return {left - margin, top - margin, right + margin, bottom + margin};
}

/// Cuts the segment (x0, y0)–(x1, y1) to `band`, keeping its direction
/// (Liang–Barsky, in double). An end point inside the band keeps its exact
/// value, so segments wholly inside are left as they are. False when no
/// part of the segment lies inside. The coordinates must be finite.
inline bool clipSegmentToBand(float& x0, float& y0, float& x1, float& y1, const QFBand& band) noexcept
{
    const double sx = x0;
    const double sy = y0;
    const double dx = static_cast<double>(x1) - sx;
    const double dy = static_cast<double>(y1) - sy;
    double enter = 0.0;
    double leave = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {sx - band.left, band.right - sx, sy - band.top, band.bottom - sy};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0) {
                return false;
            }
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0.0) {
            enter = std::max(enter, r);
        } else {
            leave = std::min(leave, r);
        }
        if (enter > leave) {
            return false;
        }
    }
    const auto inside = [](double v, double low, double high) { return static_cast<float>(std::clamp(v, low, high)); };
    if (leave < 1.0) {
        x1 = inside(sx + leave * dx, band.left, band.right);
        y1 = inside(sy + leave * dy, band.top, band.bottom);
    }
    if (enter > 0.0) {
        x0 = inside(sx + enter * dx, band.left, band.right);
        y0 = inside(sy + enter * dy, band.top, band.bottom);
    }
    return true;
}
