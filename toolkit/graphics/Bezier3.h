#pragma once

/// A point of the vector path: doubles in pixels of the target buffer, x to
/// the right, y downward.
struct PathPoint {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

/// A cubic curve by its four control points.
struct BezierCurve {
    PathPoint p0;
    PathPoint p1;
    PathPoint p2;
    PathPoint p3;
};

/// Flattens cubic curves by halving them until their chords are short;
/// subclasses receive the pieces through emitSegment.
class Bezier3 {
public:
    Bezier3() = default;
    Bezier3(const Bezier3&) = delete;
    Bezier3& operator=(const Bezier3&) = delete;
    virtual ~Bezier3();

    /// Flattens `curve`: subdivide(curve, 0, tolerance, maxDepth).
    virtual void flatten(double tolerance, int maxDepth);
    /// Emits the chord when max(|p3.x - p0.x|, |p3.y - p0.y|) <= tolerance or
    /// at maxDepth; otherwise splits at the middle and flattens both halves.
    /// Only the end points are tested, not the control points.
    virtual void subdivide(const BezierCurve& c, int depth, double tolerance, int maxDepth);
    /// De Casteljau's split at t = 0.5; `normal` (may be null) receives the
    /// unit normal (-dy, dx) of m123 - m012 (unchanged when its length is 0).
    virtual void split(const BezierCurve& c, BezierCurve* left, BezierCurve* right, PathPoint* normal);
    /// One flat piece; nothing here.
    virtual void emitSegment(const PathPoint& from, const PathPoint& to);

    BezierCurve curve; ///< the curve that flatten works on
};
