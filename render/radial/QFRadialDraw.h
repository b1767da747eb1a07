#pragma once

#include "render/radial/QFRadialGpu.h"

struct QFElementRecord;
struct QFRenderContext;

// Drawing of the current radial profile as a round disc, or a disc twice as
// wide as high ("wide", anamorphic), centred on (x, y) in output pixels. The
// CPU sweep screens every pixel of the square radius + 2 around the centre
// (the rectangle twice as wide when wide) that lies in the clip rectangle,
// reading the profile at the pixel's distance in entries; the output's
// alpha is never written. All return false when the context cannot be drawn
// into (no pixels, a pixel layout that does not fit its depth, no profile,
// no screen table at 8 bits); a non-finite centre or radius draws nothing.

/// The textured sweep of the round elements. Without a texture block
/// (`texture` is the element whose textureId, textureScale, noiseAmount and
/// noisePosition form it, or null), without texture pixels in the context
/// or with texture id 0 it is drawDiscGL or drawWideDiscGL from the large
/// cache. Otherwise it sweeps on the CPU whatever the GPU flags say, mixing
/// each profile value with the context's texture (hard light by
/// `noiseAmount`) before screening it.
bool drawRadial(float x, float y, float radius, bool wide, QFRenderContext& context, const QFElementRecord* texture);

/// The disc: the GPU path while OGLFlag 1003 is on and the CPU sweep while
/// OGLFlag 1004 is on (both, GPU first, when both are); false when either
/// fails.
bool drawDiscGL(float x, float y, float radius, QFRenderContext& context, QFGpuProfileRow row);
bool drawWideDiscGL(float x, float y, float radius, QFRenderContext& context, QFGpuProfileRow row);

/// The CPU sweep of drawDiscGL (wide false) and drawWideDiscGL (wide true).
bool sweepDisc(float x, float y, float radius, bool wide, QFRenderContext& context) noexcept;
