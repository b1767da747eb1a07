#pragma once

#include "render/base/QFPoint3.h"

#include <cstdint>
#include <span>
#include <vector>

class QFMatrix3;

/// Command codes of a path. A replay stops at any other code.
enum QFPathCommand : std::int32_t {
    kPathMoveTo = 1,  ///< one point
    kPathLineTo = 2,  ///< one point
    kPathCurveTo = 3, ///< three points: first control, second control, end
    kPathArcTo = 4,   ///< two points: arc centre, end
    kPathClose = 5,   ///< no point
};

/// Most vertices an ellipse outline gets: one per pixel of perimeter, but
/// no more than this, so that an absurd radius cannot exhaust memory; at
/// this count a visible stretch of the outline still bends smoothly.
inline constexpr int kMaxEllipseVertices = 1 << 16;

/// An outline of straight lines, circular arcs and cubic curves in output
/// pixels (x right, y down), as the shape elements build it and the polygon
/// rasterizer fills it. Several contours may follow one another; each ends
/// on its starting point and with a close.
class QFPath {
public:
    /// Empties commands and points.
    void clear() noexcept;
    void moveTo(const QFPoint3& point);
    void lineTo(const QFPoint3& point);
    void curveTo(const QFPoint3& control1, const QFPoint3& control2, const QFPoint3& end);
    void arcTo(const QFPoint3& centre, const QFPoint3& end);
    void close();

    /// Replaces x and y of every point by their transform (z is kept).
    void transform(const QFMatrix3& matrix);
    /// Moves every point by (dx, dy).
    void translate(double dx, double dy);

    // The shape builders replace the path's content with one closed contour
    // that ends on its starting point.

    /// An ellipse polygon with one vertex per pixel of perimeter (Ramanujan's
    /// approximation, at most kMaxEllipseVertices), starting at
    /// (centre.x + rx, centre.y). Radii that are not positive finite numbers
    /// leave the path empty; an ellipse of less than one pixel of perimeter
    /// keeps only the move and the close, which fill nothing.
    void setEllipse(const QFPoint3& centre, double rx, double ry);
    /// A circle of four quarter arcs, starting at (centre.x + r, centre.y).
    void setCircle(const QFPoint3& centre, double r);
    /// The rectangle {left, top, right, bottom}, clockwise on screen, each
    /// flagged corner rounded with `radius`; a square corner passes through
    /// the rectangle's corner.
    void setRoundedRect(std::span<const float, 4> rect, double radius, bool roundTopLeft, bool roundTopRight,
                        bool roundBottomLeft, bool roundBottomRight);
    /// A triangle whose corners are cubic curves: each corner is cut at the
    /// distance radius × 0.5 / sin(θ / 2) along its edges (θ its angle).
    void setRoundedTriangle(std::span<const QFPoint3, 3> corners, double radius);

    std::vector<std::int32_t> commands;
    std::vector<QFPoint3> points; ///< z is carried along and never read by a fill
};
