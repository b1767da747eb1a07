// Element types whose renderers are not written yet draw nothing and
// succeed, so that flares holding them still render their other elements.
// Each line goes when its type gets its real renderer.
#include "render/QFElementRenderers.h"

bool renderPolygonSpread(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderStarCaustic(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderRandomFan(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderApertureReflection(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderChromaHoop(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderSinglePoly(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderChromaFan(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderTiltedEllipses(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderBarrel(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderSpread(const QFElementRecord&, QFRenderContext&, int) { return true; }
bool renderVerticalPolySpread(const QFElementRecord&, QFRenderContext&) { return true; }
bool renderGuides(const QFElementRecord&, QFRenderContext&) { return true; }
