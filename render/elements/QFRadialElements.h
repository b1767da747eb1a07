#pragma once

#include "flare/QFElementRecord.h"

struct QFRenderContext;

// Shared steps of the circular and elliptical element renderers (Glow Ball,
// Circle Spread, Elliptical Caustic, Faded Ring, Disc, Ellipse; their entry
// points are in QFElementRenderers.h) and of Lens Texture.

/// A point in output pixels.
struct QFCentre {
    float x;
    float y;
};

/// The point at axis position p: centre + (light − centre) × p, so 0 is the
/// flare centre and 1 the light.
QFCentre axisPosition(const QFRenderContext& context, float p) noexcept;

/// Where Disc and Ellipse sit: by the tracking mode floor(ext[2]) limited
/// to 0..3 (NaN as 0): 0 the axis position at `position`, 1 the light's x
/// and the centre's y, 2 the centre's x and the light's y, 3 the flare
/// centre; then moved by ext[3] frame widths and ext[4] frame heights.
QFCentre elementPosition(const QFElementRecord& element, const QFRenderContext& context) noexcept;

/// The element's noise texture for the time of one renderer. When the
/// element has a texture id it is asked for from the context's texture
/// cache (a missing texture leaves the element without noise); when the
/// renderer returns the context's texture pixels are cleared, so that no
/// later element sees them.
class QFElementTexture {
public:
    QFElementTexture(const QFElementRecord& element, QFRenderContext& context);
    QFElementTexture(const QFElementTexture&) = delete;
    QFElementTexture& operator=(const QFElementTexture&) = delete;
    ~QFElementTexture();

    /// True when the context holds the texture's pixels.
    bool present() const noexcept;

    /// Places the texture's middle under `centre` moved along the light's
    /// offset from the flare centre by `noisePosition`:
    /// textureX = trunc(trunc((lightX − centreX) × noisePosition + x) −
    /// textureWidth × 0.5), textureY likewise. Nothing without a texture.
    void placeAt(QFCentre centre) noexcept;

private:
    QFRenderContext& context_;
};
