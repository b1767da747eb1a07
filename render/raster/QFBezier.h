#pragma once

#include "render/base/QFPoint3.h"

/// A cubic curve by its four control points.
struct QFBezierCurve {
    QFPoint3 p0;
    QFPoint3 p1;
    QFPoint3 p2;
    QFPoint3 p3;
};

/// Flattens cubic curves by halving them until their chords are short;
/// subclasses receive the flat pieces through emitSegment.
class QF_Bezier {
public:
    QF_Bezier() = default;
    QF_Bezier(const QF_Bezier&) = delete;
    QF_Bezier& operator=(const QF_Bezier&) = delete;
    virtual ~QF_Bezier();

    /// Flattens `curve`: subdivide(curve, 0, tolerance, maxDepth).
    virtual void flatten(double tolerance, int maxDepth);
    /// Emits the piece when max(|p3.x − p0.x|, |p3.y − p0.y|) ≤ tolerance or
    /// at maxDepth; otherwise splits it at its middle and flattens the left
    /// half, then the right one. Only the chord between the end points is
    /// tested, not the control points, so a curve that returns to its start
    /// is one piece.
    virtual void subdivide(const QFBezierCurve& c, int depth, double tolerance, int maxDepth);
    /// De Casteljau's split at t = 0.5 on x and y. The left half keeps p0's z
    /// and the right half p3's; the new points have z 0. `normal` (may be
    /// null) receives (−dy, dx) of m123 − m012 normalised (as it is when its
    /// length is 0).
    virtual void split(const QFBezierCurve& c, QFBezierCurve* left, QFBezierCurve* right, QFPoint3* normal);
    /// One flat piece ending at `end`; nothing here.
    virtual void emitSegment(const QFBezierCurve& c, const QFPoint3& end);

    QFBezierCurve curve; ///< the curve that flatten works on
};
