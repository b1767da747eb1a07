#pragma once

#include "flare/QFElementRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

/// Element type codes. 7 and 8 are not assigned; they and every code outside
/// 0 to 29 draw nothing and are named "Experimental [code]".
enum QFElementType : std::int16_t {
    kQFGlowBall = 0,
    kQFSpikeBall = 1,
    kQFStarFilter = 2,
    kQFPolySpread = 3,
    kQFCircleSpread = 4,
    kQFEllipticalCaustic = 5,
    kQFStarCaustic = 6,
    kQFFadedRing = 9,
    kQFStripe = 10,
    kQFRandomFan = 11,
    kQFPolySpike = 12,
    kQFPhotonSpike = 13,
    kQFApertureReflection = 14,
    kQFChromaHoop = 15,
    kQFSinglePoly = 16,
    kQFDisc = 17,
    kQFEllipse = 18,
    kQFSparkle = 19,
    kQFChromaFan = 20,
    kQFImageSprite = 21,
    kQFTiltedEllipses = 22,
    kQFBarrel = 23,
    kQFHorizontalSpread = 24,
    kQFRectangularSpread = 25,
    kQFLensTexture = 26,
    kQFVerticalPolySpread = 27,
    kQFGuides = 28,
    kQFStarNouveau = 29,
};

/// Lowest and highest code that can name an element renderer.
inline constexpr std::int16_t kQFFirstType = 0;
inline constexpr std::int16_t kQFLastType = 29;

/// Gives `element` the common defaults and then those of `type` with its
/// internal name; codes without a renderer get the common defaults and an
/// empty name. Texture id, scale and amount keep their values unless the
/// type sets them. Frees a pixel block the element held.
void setElementDefaults(std::int16_t type, QFElementRecord& element) noexcept;

/// The display name of `type` ("Glow Ball", ..., "Experimental [7]").
/// Always returns true.
bool elementTypeName(int type, std::string& name);

/// The internal name that setElementDefaults writes ("GlowBall"); empty for
/// codes without a renderer.
std::string_view elementInternalName(int type) noexcept;
