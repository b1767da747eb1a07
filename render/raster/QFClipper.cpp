/*
 * Converts both polygon sets to the library's integer paths, runs one boolean operation on them
 * and copies the resulting contours back to 32-bit points. Each call builds its own clipper, so
 * nothing carries over between calls. An empty result can mean a failure or simply that no area
 * remains.
 */
#include "render/raster/QFClipper.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>

namespace {

ClipperLib::Paths toPaths(std::span<const QFClipPolygon> polygons)
{
    ClipperLib::Paths paths;
    paths.reserve(polygons.size());
    for (const QFClipPolygon& polygon : polygons) {
        ClipperLib::Path& path = paths.emplace_back();
        path.reserve(polygon.size());
        for (const QFClipPoint& point : polygon) {
            path.emplace_back(ClipperLib::cInt{point.x}, ClipperLib::cInt{point.y});
        }
    }
    return paths;
}

// The library only forms intersections of the input's edges, so its points
// lie within the input's range; the clamp keeps the conversion defined
// whatever it returns.
std::int32_t toInt32(ClipperLib::cInt value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<ClipperLib::cInt>(value, INT32_MIN, INT32_MAX));
}

} // namespace

std::vector<QFClipPolygon> clipPolygons(std::span<const QFClipPolygon> subject, std::span<const QFClipPolygon> clips,
                                        int clipType)
{
    // The codes are cast straight to the library's enum, so a value such as 4 has to stop here.
    if (clipType < kClipIntersection || clipType > kClipExclusiveOr) {
        return {};
    }
    ClipperLib::Clipper clipper;
    ClipperLib::Paths solution;
    try {
        // True marks the contours as closed. The return value is ignored, so with no clip polygons
        // a union or difference still yields the subject's area.
        clipper.AddPaths(toPaths(subject), ClipperLib::ptSubject, true);
        clipper.AddPaths(toPaths(clips), ClipperLib::ptClip, true);
        if (!clipper.Execute(static_cast<ClipperLib::ClipType>(clipType), solution, ClipperLib::pftEvenOdd,
                             ClipperLib::pftEvenOdd)) {
            return {};
        }
    } catch (const ClipperLib::clipperException&) {
        return {};
    }
    std::vector<QFClipPolygon> result;
    result.reserve(solution.size());
    for (const ClipperLib::Path& path : solution) {
        QFClipPolygon& polygon = result.emplace_back();
        polygon.reserve(path.size());
        for (const ClipperLib::IntPoint& point : path) {
            // Points keep the library's order, since reversing a contour would turn a hole into an
            // outline.
            polygon.push_back({toInt32(point.X), toInt32(point.Y)});
        }
    }
    return result;
}
