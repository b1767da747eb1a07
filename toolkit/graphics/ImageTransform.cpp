/*
 * Draws a rotated image in two passes over the geometry. The forward matrix maps the corners of
 * the source area only to find which target pixels to visit. Each of those is then mapped back by
 * the inverse rotation and sampled, so that no target pixel in the box is left unwritten.
 */
#include "toolkit/graphics/ImageTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double product(double a, double b) noexcept
{
    // A zero factor wins even over infinity or NaN, where plain multiplication would give NaN.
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

/// floor or ceil of v held in [lo, hi]; NaN gives lo.
int roundedInto(double v, int lo, int hi) noexcept
{
    if (!(v > static_cast<double>(lo))) {
        return lo;
    }
    if (v >= static_cast<double>(hi)) {
        return hi;
    }
    return static_cast<int>(v);
}

} // namespace

void multiplyMatrix3x3(double m[9], const double n[9])
{
    // The product is built aside because each entry of m is read for three results.
    double result[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += product(m[i * 3 + k], n[k * 3 + j]);
            }
            result[i * 3 + j] = sum;
        }
    }
    std::copy(result, result + 9, m);
}

void drawImageTransformed(ImageBuffer& target, const ImageBuffer& source, const Rect& sourceArea, double angle,
                          double srcCentreX, double srcCentreY, double dstCentreX, double dstCentreY)
{
    // Forward matrix for row vectors: x' = x m0 + y m3 + m6, y' = x m1 + y m4 + m7.
    double m[9] = {1, 0, 0, 0, 1, 0, -srcCentreX, -srcCentreY, 1};
    // Composed in order: source centre to the origin, rotation, then origin to the target centre.
    // Swapping the steps would rotate about another point.
    const double rotation[9] = {std::cos(-angle), std::sin(-angle), 0, -std::sin(-angle), std::cos(-angle), 0,
                                0, 0, 1};
    const double translation[9] = {1, 0, 0, 0, 1, 0, dstCentreX, dstCentreY, 1};
    multiplyMatrix3x3(m, rotation);
    multiplyMatrix3x3(m, translation);

    const double xs[2] = {static_cast<double>(sourceArea.left), static_cast<double>(sourceArea.right)};
    const double ys[2] = {static_cast<double>(sourceArea.top), static_cast<double>(sourceArea.bottom)};
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -minX;
    double minY = minX;
    double maxY = -minX;
    for (const double y : ys) {
        for (const double x : xs) {
            const double mappedX = x * m[0] + y * m[3] + m[6];
            const double mappedY = x * m[1] + y * m[4] + m[7];
            minX = std::min(minX, mappedX);
            maxX = std::max(maxX, mappedX);
            minY = std::min(minY, mappedY);
            maxY = std::max(maxY, mappedY);
        }
    }
    // left and top are inclusive, right and bottom exclusive; holding them to the target keeps
    // pixelAt inside the buffer.
    const int left = roundedInto(std::floor(minX), 0, target.width());
    const int right = roundedInto(std::ceil(maxX), 0, target.width());
    const int top = roundedInto(std::floor(minY), 0, target.height());
    const int bottom = roundedInto(std::ceil(maxY), 0, target.height());
    if (left >= right || top >= bottom) {
        return;
    }

    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (int j = top; j < bottom; ++j) {
        const double dy = j - dstCentreY;
        std::uint8_t* p = target.pixelAt(left, j);
        for (int k = left; k < right; ++k, p += 4) {
            const double dx = k - dstCentreX;
            // The inverse of the matrix above. With angle pi/2, c is 0 and s is 1, so the pixel 10
            // to the right of the target centre samples the point 10 below the source centre. Box
            // corners may sample source pixels outside sourceArea.
            source.sampleBilinear(dx * c - dy * s + srcCentreX, dx * s + dy * c + srcCentreY, p);
        }
    }
}
