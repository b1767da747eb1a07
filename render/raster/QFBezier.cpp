/*
 * Flattens a cubic by recursive halving, left half first, so the emitted end points run in order
 * from p0 to p3 and each piece starts where the last one ended.
 */
#include "render/raster/QFBezier.h"

#include <algorithm>
#include <cmath>

namespace {

QFPoint3 middle(const QFPoint3& a, const QFPoint3& b) noexcept
{
    return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0.0};
}

} // namespace

QF_Bezier::~QF_Bezier() = default;

void QF_Bezier::flatten(double tolerance, int maxDepth)
{
    subdivide(curve, 0, tolerance, maxDepth);
}

void QF_Bezier::subdivide(const QFBezierCurve& c, int depth, double tolerance, int maxDepth)
{
    const double chord = std::max(std::abs(c.p3.x - c.p0.x), std::abs(c.p3.y - c.p0.y));
    // A negative tolerance never passes the chord test, so depth alone then ends the recursion:
    // maxDepth 3 gives at most 8 pieces.
    if (tolerance >= chord || depth >= maxDepth) {
        emitSegment(c, c.p3);
        return;
    }
    QFBezierCurve left;
    QFBezierCurve right;
    split(c, &left, &right, nullptr);
    subdivide(left, depth + 1, tolerance, maxDepth);
    subdivide(right, depth + 1, tolerance, maxDepth);
}

void QF_Bezier::split(const QFBezierCurve& c, QFBezierCurve* left, QFBezierCurve* right, QFPoint3* normal)
{
    const QFPoint3 m01 = middle(c.p0, c.p1);
    const QFPoint3 m12 = middle(c.p1, c.p2);
    const QFPoint3 m23 = middle(c.p2, c.p3);
    const QFPoint3 m012 = middle(m01, m12);
    const QFPoint3 m123 = middle(m12, m23);
    const QFPoint3 m0123 = middle(m012, m123);
    // The right half still reads c.p3 after this write, so `left` must not point at `c` when both
    // halves are wanted.
    if (left != nullptr) {
        *left = {c.p0, m01, m012, m0123};
    }
    if (right != nullptr) {
        *right = {m0123, m123, m23, c.p3};
    }
    if (normal != nullptr) {
        // This difference runs along the tangent at the split point: (3, 4) turns into (−4, 3),
        // then (−0.8, 0.6).
        const double dx = m123.x - m012.x;
        const double dy = m123.y - m012.y;
        QFPoint3 n{-dy, dx, 0.0};
        const double length = std::sqrt(n.x * n.x + n.y * n.y);
        if (length != 0.0) {
            n.x /= length;
            n.y /= length;
        }
        *normal = n;
    }
}

void QF_Bezier::emitSegment(const QFBezierCurve&, const QFPoint3&) {}
