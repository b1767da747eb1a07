#pragma once

#include "toolkit/base/Rect.h"

#include <cstdint>

class ImageBuffer;

namespace VY {

/// Blends an anti-aliased triangle of `colour` (alpha byte ignored) into
/// `target`, clipped to the target and to `clip` when given: 8 x 8 samples
/// per pixel. Meant for convex shapes (two edge crossings per sample row);
/// draws nothing when its buffers cannot be had. UI thread only: the
/// buffers are shared by every call.
void fillTriangleAA(const Point points[3], std::uint32_t colour, ImageBuffer& target, const Rect* clip);

/// Makes the filler's buffers fit a width x height target (they are kept
/// between calls and grow only). False when memory runs out.
bool reserveScanBuffers(int width, int height);

} // namespace VY
