#pragma once

/// A point of the engine's vector shapes: doubles in output pixels, x to the
/// right, y downward. z is carried along with the point; the fills never
/// read it (the convex filler passes it to its colour callback as t).
struct QFPoint3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const QFPoint3&, const QFPoint3&) = default;
};
