#pragma once

#include "toolkit/base/Rect.h"
#include "toolkit/graphics/Bezier3.h"

#include <cstdint>
#include <vector>

/// The process-wide vector path that controls build their shapes in:
/// command codes and the points they take. A control clears it, adds a
/// shape, calls rasterizePath and, when globalRasterizer().contourCount()
/// is above 0, fills the result with ImageBuffer::fillShape. UI thread only.
class VectorPath {
public:
    static constexpr std::int32_t kMoveTo = 1;  ///< one point
    static constexpr std::int32_t kLineTo = 2;  ///< one point
    static constexpr std::int32_t kCurveTo = 3; ///< two control points, then the end
    static constexpr std::int32_t kArcTo = 4;   ///< the centre, then the end
    static constexpr std::int32_t kClose = 5;   ///< no point

    void clear() noexcept;
    void add(std::int32_t command);
    void add(std::int32_t command, std::initializer_list<PathPoint> points);

    const std::vector<std::int32_t>& commands() const noexcept { return commands_; }
    const std::vector<PathPoint>& points() const noexcept { return points_; }

private:
    std::vector<std::int32_t> commands_;
    std::vector<PathPoint> points_;
};

/// The one path of the process.
VectorPath& globalPath();

void clearPath();
void pathMoveTo(const PathPoint& p);
void pathLineTo(const PathPoint& p);
void pathClose();

/// A capsule: the Rect with its short sides replaced by one cubic curve
/// each, whose control points are that side's corners (radius x).
void pathRoundedRect(const Rect& r, double radius);
/// An ellipse polygon of about one vertex per pixel of its perimeter.
void pathEllipse(const PathPoint& centre, double rx, double ry);
/// The circle (four arcs) or ellipse inscribed in the Rect.
void pathOval(const Rect& r);
/// A rectangle with rounded left corners; the right corners are rounded
/// when asked, square otherwise.
void pathRoundedRectSides(const Rect& r, double radius, bool roundTopRight, bool roundBottomRight);
/// A triangle whose corners are rounded by curves.
void pathRoundedTriangle(const PathPoint corners[3], double radius);

/// Resets the global rasterizer for a width x height target and replays
/// the path into it: strokeWidth 0 fills the areas, any other value makes
/// bands of that width along the outlines. Throws App::ExceptionInfo -108
/// when memory cannot be had.
void rasterizePath(int width, int height, double strokeWidth);
