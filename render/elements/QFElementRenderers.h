#pragma once

#include "flare/QFElementRecord.h"

struct QFRenderContext;

// One renderer per element type. Each draws its element into the context's
// output (or through the GL back end while the GPU path is on) and returns
// false when a drawing step fails. The renderer's per-type dispatch calls
// them; Lens Texture may update its own element's texture fields.

bool renderGlowBall(const QFElementRecord& element, QFRenderContext& context);          // 0
bool renderSpikeBall(const QFElementRecord& element, QFRenderContext& context);         // 1
bool renderStarFilter(const QFElementRecord& element, QFRenderContext& context);        // 2
bool renderPolygonSpread(const QFElementRecord& element, QFRenderContext& context);     // 3
bool renderCircleSpread(const QFElementRecord& element, QFRenderContext& context);      // 4
bool renderEllipticalCaustic(const QFElementRecord& element, QFRenderContext& context); // 5
bool renderStarCaustic(const QFElementRecord& element, QFRenderContext& context);       // 6
bool renderFadedRing(const QFElementRecord& element, QFRenderContext& context);         // 9
bool renderStripe(const QFElementRecord& element, QFRenderContext& context);            // 10
bool renderRandomFan(const QFElementRecord& element, QFRenderContext& context);         // 11
bool renderPolySpike(const QFElementRecord& element, QFRenderContext& context);         // 12
bool renderPhotonSpike(const QFElementRecord& element, QFRenderContext& context);       // 13
bool renderApertureReflection(const QFElementRecord& element, QFRenderContext& context); // 14
bool renderChromaHoop(const QFElementRecord& element, QFRenderContext& context);        // 15
bool renderSinglePoly(const QFElementRecord& element, QFRenderContext& context);        // 16
bool renderDisc(const QFElementRecord& element, QFRenderContext& context);              // 17
bool renderEllipse(const QFElementRecord& element, QFRenderContext& context);           // 18
bool renderSparkle(const QFElementRecord& element, QFRenderContext& context);           // 19
bool renderChromaFan(const QFElementRecord& element, QFRenderContext& context);         // 20
bool renderImageSprite(const QFElementRecord& element, QFRenderContext& context);       // 21
bool renderTiltedEllipses(const QFElementRecord& element, QFRenderContext& context);    // 22
bool renderBarrel(const QFElementRecord& element, QFRenderContext& context);            // 23
/// Horizontal Spread (mode 0, ellipses) and Rectangular Spread (mode 1,
/// rounded rectangles), types 24 and 25.
bool renderSpread(const QFElementRecord& element, QFRenderContext& context, int mode);
bool renderLensTexture(QFElementRecord& element, QFRenderContext& context);             // 26
bool renderVerticalPolySpread(const QFElementRecord& element, QFRenderContext& context); // 27
bool renderGuides(const QFElementRecord& element, QFRenderContext& context);            // 28
bool renderStarFilterNew(const QFElementRecord& element, QFRenderContext& context);     // 29
