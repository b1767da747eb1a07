#pragma once

#include "render/QFPoint3.h"

#include <cstdint>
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

    std::vector<std::int32_t> commands;
    std::vector<QFPoint3> points; ///< z is carried along and never read by a fill
};
