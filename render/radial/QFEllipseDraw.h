#pragma once

#include "render/radial/QFEllipseAspect.h"
#include "render/radial/QFRadialGpu.h"

struct QFElementRecord;
struct QFRenderContext;

// Drawing of the current radial profile as a rotated ellipse centred on
// (x, y). `angle` is in degrees (turned into radians by dividing by 57.2);
// `aspect` is the minor axis over the major one, kept away from 0: values in
// (−0.1, 0.1) become −0.1 or 0.1 by their sign (0 becomes 0.1). Wide
// (anamorphic) ellipses are twice as wide. Each routine takes the GPU path
// while OGLFlag 1003 is on and its CPU sweep while OGLFlag 1004 is on (both,
// GPU first, when both are); false when either fails. The sweeps return
// false when their work tables cannot be allocated or the context cannot be
// drawn into; a non-finite argument draws nothing. The output's alpha is
// never written.

/// The plain rotated ellipse (the Elliptical Caustic's rim).
bool drawRotatedEllipseGL(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                          bool wide, QFGpuProfileRow row);

/// The tapered ellipse of Faded Ring and Ellipse: its brightness falls
/// across the minor axis by `taper` (the other way when negative). `offset`
/// is 0 from every caller (1 is taken as 0). With texture pixels in the
/// context each value is mixed with the texel of its frame pixel first.
bool drawEllipseElementGL(QFRenderContext& context, const QFElementRecord& element, float x, float y, float radius,
                          float aspect, float angle, float taper, float offset, bool wide, QFGpuProfileRow row);

bool sweepRotatedEllipse(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                         bool wide) noexcept;
bool sweepEllipseElement(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                         float taper, float offset, bool wide) noexcept;
