#pragma once

#include <array>

/// A 3 × 3 matrix of doubles, m[row][column], with which paths are rotated
/// and moved. A point is the row vector [x y 1] times the matrix:
/// x' = x × m00 + y × m10 + m20, y' = x × m01 + y × m11 + m21.
class QFMatrix3 {
public:
    /// The identity.
    QFMatrix3() noexcept { setIdentity(); }

    void setIdentity() noexcept;
    /// The identity with m00 = cos a, m01 = sin a, m10 = −sin a, m11 = cos a
    /// (a in radians): a clockwise turn on screen, where y points down.
    void setRotation(double angle) noexcept;
    /// The identity with m20 = dx, m21 = dy.
    void setTranslation(double dx, double dy) noexcept;
    /// Transforms (x, y) in place.
    void apply(double& x, double& y) const noexcept;
    /// m = m × n: n's transform is applied after this one's. Terms with a
    /// factor 0 or 1 are formed without multiplying, which gives the plain
    /// product's value for every finite entry.
    void multiply(const QFMatrix3& n) noexcept;
    /// m = m × rotation(angle): the rotation about the origin follows the
    /// existing transform.
    void rotate(double angle) noexcept;

    std::array<std::array<double, 3>, 3> m{};
};
