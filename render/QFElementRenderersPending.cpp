// Element types whose renderers are not written yet draw nothing and
// succeed, so that flares holding them still render their other elements.
// Each line goes when its type gets its real renderer.
#include "render/QFElementRenderers.h"

bool renderSpikeBall(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderStarFilter(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderPolygonSpread(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderStarCaustic(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderStripe(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderRandomFan(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderPolySpike(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderPhotonSpike(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderApertureReflection(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderChromaHoop(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderSinglePoly(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderSparkle(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderChromaFan(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderSpread(const QFElementRecord&, QFRenderContext&, int) { return true; }
bool renderVerticalPolySpread(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderStarFilterNew(const QFElementRecord&, QFRenderContext&) { return true; }
