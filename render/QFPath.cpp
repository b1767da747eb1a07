/*
 * Appends each outline step to two lists, its code and its points; only their order ties them
 * together, so both must grow in step.
 */
#include "render/QFPath.h"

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
    // A moveTo and then this curve leave 2 commands but 4 points.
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
