#include "render/raster/QFPath.h"

#include "render/raster/QFMatrix3.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

void QFPath::clear() noexcept
{
    commands.clear();
    points.clear();
}

void QFPath::moveTo(const QFPoint3& point)
{
    commands.push_back(kPathMoveTo);
    points.push_back(point);
}

void QFPath::lineTo(const QFPoint3& point)
{
    commands.push_back(kPathLineTo);
    points.push_back(point);
}

void QFPath::curveTo(const QFPoint3& control1, const QFPoint3& control2, const QFPoint3& end)
{
    commands.push_back(kPathCurveTo);
    points.insert(points.end(), {control1, control2, end});
}

void QFPath::arcTo(const QFPoint3& centre, const QFPoint3& end)
{
    commands.push_back(kPathArcTo);
    points.insert(points.end(), {centre, end});
}

void QFPath::close()
{
    commands.push_back(kPathClose);
}

void QFPath::transform(const QFMatrix3& matrix)
{
    for (QFPoint3& point : points) {
        matrix.apply(point.x, point.y);
    }
}

void QFPath::translate(double dx, double dy)
{
    QFMatrix3 translation;
    translation.setTranslation(dx, dy);
    transform(translation);
}

void QFPath::setEllipse(const QFPoint3& centre, double rx, double ry)
{
    clear();
    // Radii from element values: anything but a positive number draws
    // nothing (a zero radius would still leave a hairline of coverage).
    if (!(rx > 0.0 && ry > 0.0 && std::isfinite(rx) && std::isfinite(ry))) {
        return;
    }
    // Ramanujan's perimeter: one vertex per pixel of it.
    const double perimeter = (3.0 * (rx + ry) - std::sqrt(3.0 * (rx * rx + ry * ry) + 10.0 * rx * ry)) * 3.141592;
    const double vertices = perimeter + 0.5;
    const int n = vertices >= kMaxEllipseVertices ? kMaxEllipseVertices : static_cast<int>(vertices);
    // A large ellipse has tens of thousands of vertices: room for all of
    // them at once instead of growing step by step.
    commands.reserve(static_cast<std::size_t>(std::max(n, 0)) + 2);
    points.reserve(static_cast<std::size_t>(std::max(n, 0)) + 1);
    moveTo({centre.x + rx, centre.y, 0.0});
    if (n >= 1) {
        const double step = 6.283184 / n;
        double angle = 0.0;
        for (int k = 0; k < n; ++k) {
            angle += step;
            lineTo({centre.x + rx * std::cos(angle), centre.y + ry * std::sin(angle), 0.0});
        }
    }
    close();
}

void QFPath::setCircle(const QFPoint3& centre, double r)
{
    clear();
    const double x = centre.x;
    const double y = centre.y;
    const QFPoint3 c{x, y, 0.0};
    moveTo({x + r, y, 0.0});
    arcTo(c, {x, y - r, 0.0});
    arcTo(c, {x - r, y, 0.0});
    arcTo(c, {x, y + r, 0.0});
    arcTo(c, {x + r, y, 0.0});
    close();
}

void QFPath::setRoundedRect(std::span<const float, 4> rect, double radius, bool roundTopLeft, bool roundTopRight,
                            bool roundBottomLeft, bool roundBottomRight)
{
    clear();
    const double l = rect[0];
    const double t = rect[1];
    const double r = rect[2];
    const double b = rect[3];
    const double x = radius;
    moveTo({l + x, t, 0.0});
    lineTo({r - x, t, 0.0});
    if (roundTopRight) {
        arcTo({r - x, t + x, 0.0}, {r, t + x, 0.0});
    } else {
        lineTo({r, t, 0.0});
        lineTo({r, t + x, 0.0});
    }
    lineTo({r, b - x, 0.0});
    if (roundBottomRight) {
        arcTo({r - x, b - x, 0.0}, {r - x, b, 0.0});
    } else {
        lineTo({r, b, 0.0});
        lineTo({r - x, b, 0.0});
    }
    lineTo({l + x, b, 0.0});
    if (roundBottomLeft) {
        arcTo({l + x, b - x, 0.0}, {l, b - x, 0.0});
    } else {
        lineTo({l, b, 0.0});
        lineTo({l, b - x, 0.0});
    }
    lineTo({l, t + x, 0.0});
    if (roundTopLeft) {
        arcTo({l + x, t + x, 0.0}, {l + x, t, 0.0});
    } else {
        lineTo({l, t, 0.0});
        lineTo({l + x, t, 0.0});
    }
    close();
}

namespace {

/// The unit direction from `from` to `to`, left as the difference when it
/// has no length.
QFPoint3 direction(const QFPoint3& from, const QFPoint3& to) noexcept
{
    QFPoint3 d{to.x - from.x, to.y - from.y, 0.0};
    const double length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length != 0.0) {
        d.x /= length;
        d.y /= length;
    }
    return d;
}

/// A rounded corner at v between its neighbours u and w: where the corner's
/// curve leaves each edge and its control points.
struct RoundedCorner {
    QFPoint3 nearU;
    QFPoint3 nearW;
    QFPoint3 controlU;
    QFPoint3 controlW;
};

RoundedCorner roundCorner(const QFPoint3& v, const QFPoint3& u, const QFPoint3& w, double radius) noexcept
{
    double theta = std::atan2(w.y - v.y, w.x - v.x) - std::atan2(u.y - v.y, u.x - v.x);
    if (theta > 3.141592) {
        theta -= 6.283184;
    } else if (theta <= -3.141592) {
        theta += 6.283184;
    }
    theta = std::abs(theta);
    const double s = std::sin(theta / 2.0);
    const double d = s > 0.0 ? radius * 0.5 / s : radius;
    const QFPoint3 toU = direction(v, u);
    const QFPoint3 toW = direction(v, w);
    const auto along = [&v](const QFPoint3& dir, double distance) {
        return QFPoint3{v.x + dir.x * distance, v.y + dir.y * distance, 0.0};
    };
    return {along(toU, d), along(toW, d), along(toU, 0.44 * d), along(toW, 0.44 * d)};
}

} // namespace

void QFPath::setRoundedTriangle(std::span<const QFPoint3, 3> corners, double radius)
{
    clear();
    const QFPoint3& p0 = corners[0];
    const QFPoint3& p1 = corners[1];
    const QFPoint3& p2 = corners[2];
    // Corner p0 lies between p1 and p2, p1 between p0 and p2, p2 between p1
    // and p0: "near U" is the point on the edge toward the first neighbour.
    const RoundedCorner c0 = roundCorner(p0, p1, p2, radius);
    const RoundedCorner c1 = roundCorner(p1, p0, p2, radius);
    const RoundedCorner c2 = roundCorner(p2, p1, p0, radius);
    moveTo(c0.nearU);
    lineTo(c1.nearU);
    curveTo(c1.controlU, c1.controlW, c1.nearW);
    lineTo(c2.nearU);
    curveTo(c2.controlU, c2.controlW, c2.nearW);
    lineTo(c0.nearW);
    curveTo(c0.controlW, c0.controlU, c0.nearU);
    close();
}
