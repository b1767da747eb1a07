/*
 * Records shapes as command codes plus a flat list of the points they use, then replays that
 * record into the process-wide rasterizer. The shape builders clear the shared path first, so
 * building one shape discards the one before it. rasterizePath walks the codes in order and takes
 * points from the front of the list, so the two lists agree only while each code is added with as
 * many points as its replay takes. Vertices become edges at a close command, which is why the
 * builders end with one.
 */
#include "toolkit/graphics/VectorPath.h"

#include "toolkit/graphics/Rasterizer.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717958;

void pathCurveTo(const PathPoint& c1, const PathPoint& c2, const PathPoint& end)
{
    globalPath().add(VectorPath::kCurveTo, {c1, c2, end});
}

void pathArcTo(const PathPoint& centre, const PathPoint& end)
{
    globalPath().add(VectorPath::kArcTo, {centre, end});
}

PathPoint operator+(const PathPoint& a, const PathPoint& b)
{
    return {a.x + b.x, a.y + b.y};
}

PathPoint operator-(const PathPoint& a, const PathPoint& b)
{
    return {a.x - b.x, a.y - b.y};
}

PathPoint operator*(double s, const PathPoint& a)
{
    return {s * a.x, s * a.y};
}

/// The direction from `from` to `to`, of length 1 unless it has none.
PathPoint direction(const PathPoint& from, const PathPoint& to)
{
    const PathPoint d = to - from;
    const double length = std::sqrt(d.x * d.x + d.y * d.y);
    // Coincident points give the zero vector instead of a division by zero; atan2 then yields
    // angle 0 for it.
    return length > 0.0 ? PathPoint{d.x / length, d.y / length} : d;
}

/// One rounded corner of a triangle: its vertex, the unit directions
/// towards the previous and the next corner, and how far the curve reaches
/// along them.
struct RoundedCorner {
    PathPoint vertex;
    PathPoint towardsPrevious;
    PathPoint towardsNext;
    double reach;

    PathPoint start() const { return vertex + reach * towardsPrevious; }
    PathPoint end() const { return vertex + reach * towardsNext; }
    // Expects the current point to be start() already, since the curve takes its first point from
    // there. With a reach of 10 the control points lie 4.4 from the vertex and the ends 10 from
    // it.
    void addCurve() const
    {
        pathCurveTo(vertex + 0.44 * reach * towardsPrevious, vertex + 0.44 * reach * towardsNext, end());
    }
};

// Picks the reach so that, for a non-zero angle, the two ends of the curve lie `radius` apart:
// that chord is 2 x reach x sin(angle / 2). With radius 10, a 60 degree corner gets 5 / 0.5 = 10
// and a 90 degree corner 5 / 0.707, about 7.07.
RoundedCorner roundCorner(const PathPoint& previous, const PathPoint& vertex, const PathPoint& next, double radius)
{
    RoundedCorner c{vertex, direction(vertex, previous), direction(vertex, next), radius};
    double theta = std::atan2(c.towardsPrevious.y, c.towardsPrevious.x) - std::atan2(c.towardsNext.y, c.towardsNext.x);
    // The difference of two atan2 results can be nearly a full turn, so it is wrapped to the angle
    // inside the corner. Directions at 170 and -170 degrees differ by 340, which becomes -20.
    if (theta > kPi) {
        theta -= kTwoPi;
    } else if (theta < -kPi) {
        theta += kTwoPi;
    }
    const double half = std::sin(std::fabs(theta) / 2.0);
    // Equal directions leave no angle to divide by, so the reach stays at the plain radius.
    if (half > 0.0) {
        c.reach = 0.5 * radius / half;
    }
    return c;
}

} // namespace

void VectorPath::clear() noexcept
{
    commands_.clear();
    points_.clear();
}

void VectorPath::add(std::int32_t command)
{
    commands_.push_back(command);
}

void VectorPath::add(std::int32_t command, std::initializer_list<PathPoint> points)
{
    commands_.push_back(command);
    // The order given here is the order in which the replay reads the points back.
    points_.insert(points_.end(), points);
}

VectorPath& globalPath()
{
    static VectorPath path;
    return path;
}

void clearPath()
{
    globalPath().clear();
}

void pathMoveTo(const PathPoint& p)
{
    globalPath().add(VectorPath::kMoveTo, {p});
}

void pathLineTo(const PathPoint& p)
{
    globalPath().add(VectorPath::kLineTo, {p});
}

void pathClose()
{
    globalPath().add(VectorPath::kClose);
}

void pathRoundedRect(const Rect& r, double radius)
{
    clearPath();
    const double L = r.left;
    const double T = r.top;
    const double R = r.right;
    const double B = r.bottom;
    const double x = radius;
    // A Rect at least as tall as it is wide gets its curves at top and bottom, a wider one at left
    // and right. Widening to 64 bits before subtracting keeps extreme coordinates from
    // overflowing.
    if (std::int64_t{r.bottom} - r.top >= std::int64_t{r.right} - r.left) {
        pathMoveTo({L, T + x});
        // With both control points on the side's corners, the curve peaks a quarter of the radius
        // inside that side: radius 10 and T = 0 give (10 + 0 + 0 + 10) / 8 = 2.5 at its middle.
        pathCurveTo({L, T}, {R, T}, {R, T + x});
        pathLineTo({R, B - x});
        pathCurveTo({R, B}, {L, B}, {L, B - x});
        pathLineTo({L, T + x});
    } else {
        pathMoveTo({L + x, T});
        pathLineTo({R - x, T});
        pathCurveTo({R, T}, {R, B}, {R - x, B});
        pathLineTo({L + x, B});
        pathCurveTo({L, B}, {L, T}, {L + x, T});
    }
    pathClose();
}

void pathEllipse(const PathPoint& c, double rx, double ry)
{
    clearPath();
    pathMoveTo({c.x + rx, c.y});
    // Ramanujan's perimeter: one vertex per pixel, bounded for absurd radii.
    const double perimeter = (3.0 * (rx + ry) - std::sqrt(3.0 * (rx * rx + ry * ry) + 10.0 * rx * ry)) * kPi + 0.5;
    // The bound is applied before the cast so that the value fits an int, and a NaN perimeter
    // fails the comparison and gives 0. Two radii of 10 give 20 pi + 0.5, about 63.3, hence 63
    // vertices.
    const int n = perimeter >= 1.0
                      ? static_cast<int>(std::fmin(perimeter, static_cast<double>(Rasterizer::kMaxArcSteps)))
                      : 0;
    if (n >= 1) {
        const double step = kTwoPi / n;
        double theta = 0.0;
        for (int k = 1; k <= n; ++k) {
            theta += step;
            pathLineTo({c.x + rx * std::cos(theta), c.y + ry * std::sin(theta)});
        }
    }
    pathClose();
}

void pathOval(const Rect& r)
{
    const double rx = (static_cast<double>(r.right) - r.left) * 0.5;
    const double ry = (static_cast<double>(r.bottom) - r.top) * 0.5;
    const PathPoint c{r.left + rx, r.top + ry};
    // Both radii are halves of whole numbers, which a double holds exactly, so the comparison
    // needs no tolerance.
    if (rx != ry) {
        pathEllipse(c, rx, ry);
        return;
    }
    clearPath();
    pathMoveTo({c.x + rx, c.y});
    // An arc command stores no start of its own, so each quarter must begin where the last one
    // ended: right, top, left, bottom and back to the right.
    pathArcTo(c, {c.x, c.y - rx});
    pathArcTo(c, {c.x - rx, c.y});
    pathArcTo(c, {c.x, c.y + rx});
    pathArcTo(c, {c.x + rx, c.y});
    pathClose();
}

// Expects a radius of at most half the shorter side; beyond that R - x falls left of L + x, or B -
// x above T + x, and the straight edges run backwards.
void pathRoundedRectSides(const Rect& r, double radius, bool roundTopRight, bool roundBottomRight)
{
    clearPath();
    const double L = r.left;
    const double T = r.top;
    const double R = r.right;
    const double B = r.bottom;
    const double x = radius;
    pathMoveTo({L + x, T});
    pathLineTo({R - x, T});
    if (roundTopRight) {
        pathArcTo({R - x, T + x}, {R, T + x});
    } else {
        // The square corner ends on the same point as the arc would, so the next side starts there
        // either way.
        pathLineTo({R, T});
        pathLineTo({R, T + x});
    }
    pathLineTo({R, B - x});
    if (roundBottomRight) {
        pathArcTo({R - x, B - x}, {R - x, B});
    } else {
        pathLineTo({R, B});
        pathLineTo({R - x, B});
    }
    pathLineTo({L + x, B});
    pathArcTo({L + x, B - x}, {L, B - x});
    pathLineTo({L, T + x});
    pathArcTo({L + x, T + x}, {L + x, T});
    pathClose();
}

void pathRoundedTriangle(const PathPoint corners[3], double radius)
{
    clearPath();
    // The neighbours are passed in cyclic order, which puts the end of one corner and the start of
    // the next on the same edge.
    const RoundedCorner c0 = roundCorner(corners[2], corners[0], corners[1], radius);
    const RoundedCorner c1 = roundCorner(corners[0], corners[1], corners[2], radius);
    const RoundedCorner c2 = roundCorner(corners[1], corners[2], corners[0], radius);
    // Corner 0 runs from the edge towards P2 to the edge towards P1, where
    // the path starts; corners 1 and 2 from the edge of the previous corner
    // to the edge of the next.
    pathMoveTo(c0.end());
    pathLineTo(c1.start());
    c1.addCurve();
    pathLineTo(c2.start());
    c2.addCurve();
    pathLineTo(c0.start());
    c0.addCurve();
    pathClose();
}

void rasterizePath(int width, int height, double strokeWidth)
{
    Rasterizer& r = globalRasterizer();
    r.reset(width, height);
    const VectorPath& path = globalPath();
    const std::vector<PathPoint>& points = path.points();
    std::size_t next = 0;
    // Once the points run out, a default point is returned, so a code with too few points does not
    // read past the end.
    auto point = [&]() {
        return next < points.size() ? points[next++] : PathPoint{};
    };
    for (const std::int32_t command : path.commands()) {
        switch (command) {
        case VectorPath::kMoveTo: {
            const PathPoint p = point();
            r.moveTo(p.x, p.y);
            break;
        }
        case VectorPath::kLineTo: {
            const PathPoint p = point();
            r.lineTo(p.x, p.y);
            break;
        }
        case VectorPath::kCurveTo: {
            // Each point is taken in its own statement because C++ leaves the evaluation order of
            // function arguments open.
            const PathPoint c1 = point();
            const PathPoint c2 = point();
            const PathPoint end = point();
            r.curveTo(c1, c2, end);
            break;
        }
        case VectorPath::kArcTo: {
            const PathPoint centre = point();
            const PathPoint end = point();
            r.arcTo(centre, end);
            break;
        }
        case VectorPath::kClose:
            // The band is made from the open vertex list, so this has to come before closeContour
            // turns that list into edges.
            if (strokeWidth != 0.0) {
                r.widenToBand(strokeWidth);
            }
            r.closeContour();
            break;
        default:
            // How many points an unknown code takes cannot be told, so the rest could not be read
            // in step; contours closed before it stay in the rasterizer.
            return;
        }
    }
}
