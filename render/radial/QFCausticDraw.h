#pragma once

#include "render/radial/QFRadialGpu.h"

struct QFRenderContext;

/// Draws the current profile as the warped caustic of Elliptical Caustic,
/// centred on (x, y) with radius `radius` (at least 4) in pixels: the
/// shape is bent by `bend`, lifted by `lift`, stretched by `stretch` along
/// its length, shaded by `shading` (at most 1) and turned by `angle`
/// degrees (divided by 57.2). The GPU path while OGLFlag 1003 is on and the
/// CPU sweep while OGLFlag 1004 is on (both, GPU first, when both are);
/// false when either fails.
bool drawCausticGL(QFRenderContext& context, float x, float y, float radius, float bend, float lift, float angle,
                   float shading, float stretch, bool wide, QFGpuProfileRow row);

/// The CPU sweep of drawCausticGL: false when its work tables cannot be
/// allocated or the context cannot be drawn into; non-finite arguments draw
/// nothing. Indices past the profile read its last entry.
bool sweepCaustic(QFRenderContext& context, float x, float y, float radius, float bend, float lift, float angle,
                  float shading, float stretch, bool wide) noexcept;
