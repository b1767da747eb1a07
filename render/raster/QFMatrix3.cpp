/*
 * Composes transforms for row vectors, so a matrix multiplied on the right takes effect last.
 * setRotation and setTranslation overwrite whatever the matrix held, while multiply and rotate
 * build on it.
 */
#include "render/raster/QFMatrix3.h"

#include <cmath>

namespace {

/// One term of the product: 0 when a factor is 0, the other factor when one
/// is 1, else the product.
double term(double a, double b) noexcept
{
    // A zero factor wins even against an infinity or NaN, where plain multiplication would give
    // NaN.
    if (a == 0.0 || b == 0.0) {
        return 0.0;
    }
    if (a == 1.0) {
        return b;
    }
    if (b == 1.0) {
        return a;
    }
    return a * b;
}

} // namespace

void QFMatrix3::setIdentity() noexcept
{
    m = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
}

void QFMatrix3::setRotation(double angle) noexcept
{
    setIdentity();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
}

void QFMatrix3::setTranslation(double dx, double dy) noexcept
{
    setIdentity();
    m[2][0] = dx;
    m[2][1] = dy;
}

void QFMatrix3::apply(double& x, double& y) const noexcept
{
    // Both inputs are copied because the new y still needs the old x.
    const double px = x;
    const double py = y;
    x = px * m[0][0] + py * m[1][0] + m[2][0];
    y = px * m[0][1] + py * m[1][1] + m[2][1];
}

void QFMatrix3::multiply(const QFMatrix3& n) noexcept
{
    // The result is gathered in a local, so n may be this same matrix: m is read in full before it
    // is replaced.
    std::array<std::array<double, 3>, 3> product{};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            product[row][column] = term(m[row][0], n.m[0][column]) + term(m[row][1], n.m[1][column]) +
                                   term(m[row][2], n.m[2][column]);
        }
    }
    m = product;
}

void QFMatrix3::rotate(double angle) noexcept
{
    QFMatrix3 rotation;
    rotation.setRotation(angle);
    multiply(rotation);
}
