// Stand-ins for the GPU branches of the radial elements and shape routines
// until the OpenGL back end draws profiles: every lookup misses and every
// draw is the CPU sweep, so a pass with the GPU path on still draws the
// element into the output. Each goes when its GPU branch lands.
#include "render/radial/QFCausticDraw.h"
#include "render/radial/QFEllipseDraw.h"
#include "render/radial/QFRadialDraw.h"
#include "render/radial/QFRadialGpu.h"

QFGpuProfileRow findGpuProfileRow(const QFElementRecord&, std::int16_t, QFRenderContext&, bool large)
{
    return {large, false, 0};
}

bool drawDiscOnGpu(float x, float y, float radius, bool wide, QFRenderContext& context, QFGpuProfileRow)
{
    return sweepDisc(x, y, radius, wide, context);
}

bool drawRotatedEllipseOnGpu(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                             bool wide, QFGpuProfileRow)
{
    return sweepRotatedEllipse(context, x, y, radius, aspect, angle, wide);
}

bool drawEllipseElementOnGpu(QFRenderContext& context, const QFElementRecord&, float x, float y, float radius,
                             float aspect, float angle, float taper, float offset, bool wide, QFGpuProfileRow)
{
    return sweepEllipseElement(context, x, y, radius, aspect, angle, taper, offset, wide);
}

bool drawCausticOnGpu(QFRenderContext& context, float x, float y, float radius, float bend, float lift, float angle,
                      float shading, float stretch, bool wide, QFGpuProfileRow)
{
    return sweepCaustic(context, x, y, radius, bend, lift, angle, shading, stretch, wide);
}
