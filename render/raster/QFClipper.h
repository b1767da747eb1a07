#pragma once

#include <cstdint>
#include <span>
#include <vector>

/// A point of a clipping polygon in the rasterizer's sub-pixels.
struct QFClipPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const QFClipPoint&, const QFClipPoint&) = default;
};

using QFClipPolygon = std::vector<QFClipPoint>;

/// The boolean operations of the polygon clipping library, by their codes.
enum QFClipType : int {
    kClipIntersection = 0,
    kClipUnion = 1,
    kClipDifference = 2,
    kClipExclusiveOr = 3,
};

/// Combines the subject polygons with the clip polygons by `clipType`, each
/// side filled even-odd, and returns the result's polygons: outlines and
/// holes with opposite orientations, so that filling all of them together
/// under the non-zero rule gives the result. Empty for a clip type outside
/// 0..3 or when the library refuses the input. Coordinates pass unchanged.
std::vector<QFClipPolygon> clipPolygons(std::span<const QFClipPolygon> subject, std::span<const QFClipPolygon> clips,
                                        int clipType);
