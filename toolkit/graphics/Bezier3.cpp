/*
 * Turns a cubic curve into line segments by recursive halving: flatten starts subdivide on the
 * stored curve, and subdivide either passes the chord to emitSegment or has split cut the curve
 * and calls itself on both halves.
 */
#include "toolkit/graphics/Bezier3.h"

#include <cmath>

namespace {

PathPoint midpoint(const PathPoint& a, const PathPoint& b) noexcept
{
    return PathPoint{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
}

} // namespace

Bezier3::~Bezier3() = default;

void Bezier3::flatten(double tolerance, int maxDepth)
{
    subdivide(curve, 0, tolerance, maxDepth);
}

void Bezier3::subdivide(const BezierCurve& c, int depth, double tolerance, int maxDepth)
{
    // With tolerance 1, a straight curve from (0, 0) to (8, 0) with evenly spaced control points
    // has chords of 8, 4, 2 and then 1, giving 8 pieces at depth 3.
    const double d = std::fmax(std::fabs(c.p3.x - c.p0.x), std::fabs(c.p3.y - c.p0.y));
    // A NaN chord counts as flat, so that nothing recurses on it.
    if (!(tolerance < d) || depth >= maxDepth) {
        emitSegment(c.p0, c.p3);
        return;
    }
    BezierCurve left;
    BezierCurve right;
    split(c, &left, &right, nullptr);
    // Left goes before right, so the segments arrive in order from p0 to p3, each starting where
    // the previous one ended.
    subdivide(left, depth + 1, tolerance, maxDepth);
    subdivide(right, depth + 1, tolerance, maxDepth);
}

void Bezier3::split(const BezierCurve& c, BezierCurve* left, BezierCurve* right, PathPoint* normal)
{
    const PathPoint m01 = midpoint(c.p0, c.p1);
    const PathPoint m12 = midpoint(c.p1, c.p2);
    const PathPoint m23 = midpoint(c.p2, c.p3);
    const PathPoint m012 = midpoint(m01, m12);
    const PathPoint m123 = midpoint(m12, m23);
    const PathPoint m0123 = midpoint(m012, m123);
    if (left != nullptr) {
        *left = BezierCurve{c.p0, m01, m012, m0123};
    }
    if (right != nullptr) {
        *right = BezierCurve{m0123, m123, m23, c.p3};
    }
    if (normal != nullptr) {
        const double dx = m123.x - m012.x;
        const double dy = m123.y - m012.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        *normal = length != 0.0 ? PathPoint{-dy / length, dx / length} : PathPoint{-dy, dx};
    }
}

void Bezier3::emitSegment(const PathPoint&, const PathPoint&) {}
