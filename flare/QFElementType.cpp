/*
 * Holds the names of the element types and the values a new element of each type starts with. The
 * names sit in one table indexed by type code, and both name lookups reach it through namesOf,
 * which rejects codes outside the table. setElementDefaults works in layers: the common values
 * first, then, if the type has an internal name, that name and the type's own differences. An
 * empty internal name is thus what stops a code at the common values.
 */
#include "flare/QFElementType.h"

#include <array>
#include <cstdio>

namespace {

struct TypeNames {
    std::string_view internalName; ///< empty: no renderer
    std::string_view displayName;  ///< empty: "Experimental [code]"
};

// An entry's position is its type code, so the two empty entries must stay to keep Faded Ring at
// 9. Leaving out an entry still compiles: later names move down by one and the last slot becomes
// empty.
constexpr std::array<TypeNames, kQFLastType + 1> kTypeNames{{
    {"GlowBall", "Glow Ball"},
    {"SpikeBall", "Spike Ball"},
    {"StarFilter", "Star Filter"},
    {"PolySpread", "Polygon Spread"},
    {"CircleSpread", "Circle Spread"},
    {"Elliptical Caustic", "Elliptical Caustic"},
    {"Star Caustic", "Star Caustic"},
    {"", ""},
    {"", ""},
    {"FadedRing", "Faded Ring"},
    {"Stripe", "Stripe"},
    {"RandomFan", "Random Fan"},
    {"PolySpikeBall", "Poly Spike"},
    {"PhotonSpikeBall", "Photon Spike"},
    {"Aperture Reflection", "Aperture Reflection"},
    {"Chroma Hoop", "Chroma Hoop"},
    {"Single Polygon", "Single Poly"},
    {"Disc", "Disc"},
    {"Ellipse", "Ellipse"},
    {"Sparkle", "Sparkle"},
    {"ChromaFan", "Chroma Fan"},
    {"Image Sprite", "Image Sprite"},
    {"TiltedEllipses", "Tilted Ellipses"},
    {"Barrel", "Barrel"},
    {"HorizontalSpread", "Horizontal Spread"},
    {"RectangleSpread", "Rectangular Spread"},
    {"LensTexture", "Lens Texture"},
    {"VerticalPolySpread", "Vertical PolySpread"},
    {"Guides", "Guides"},
    {"StarNouveau", "Star Filter (new)"},
}};

// Returns null for a code outside the table. Codes 7 and 8 give a valid pointer to empty names, so
// callers have to test the name as well as the pointer.
const TypeNames* namesOf(int type) noexcept
{
    if (type < kQFFirstType || type > kQFLastType) {
        return nullptr;
    }
    // The range check has to come first, since a negative code cast to size_t would become a huge
    // index.
    return &kTypeNames[static_cast<std::size_t>(type)];
}

// Sets the fourth byte to 255, whereas a freshly constructed record has 0 there.
void setColor(QFElementColor& color, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
{
    color = QFElementColor{r, g, b, 255};
}

// Leaves textureId, textureScale and noiseAmount alone, so they carry over from what the element
// was before. A Glow Ball turned into a Spike Ball keeps 3, 0.37 and 0.16, while a newly
// constructed record has 0, 1.0 and 0.1.
void setCommonDefaults(std::int16_t type, QFElementRecord& e) noexcept
{
    e.brightness = 1.0f;
    e.scale = 1.0f;
    e.angle = 15.0f;
    e.softness = 50.0f;
    e.position = 1.0f;
    e.aux1 = -1.0f;
    // No case in setTypeDefaults changes blend or visible, so these two values hold for every
    // type.
    e.blend = 0.0f;
    e.type = type;
    e.count = 20;
    e.count2 = 8;
    e.sides = 5;
    e.seed1 = 200;
    e.seed2 = 1000;
    e.seed3 = 300;
    e.check1 = 0;
    e.check2 = 0;
    e.visible = 1;
    setColor(e.color1, 255, 255, 255);
    setColor(e.color2, 255, 255, 255);
    setElementName(e, {});
    // The element is being made anew: a sprite it held is no longer
    // reachable once the image block is cleared, so it is freed here.
    e.releaseImage();
    // Unlike the other noise values, this one is reset for each type, so a case needs to set it
    // only where 0.8 does not suit.
    e.noisePosition = 0.8f;
    for (float& value : e.ext) {
        value = 0.0f;
    }
}

/// The values in which each type differs from the common defaults.
void setTypeDefaults(std::int16_t type, QFElementRecord& e) noexcept
{
    // Runs after setCommonDefaults, so a field that a case does not mention has its common value,
    // except for the three texture fields, which keep their previous one. Changing a common
    // default therefore also changes each type that does not override it.
    switch (type) {
    case kQFGlowBall:
        e.scale = 1.1f;
        e.angle = 20.0f;
        e.softness = 1.0f;
        e.seed3 = 1261;
        e.check1 = 1;
        setColor(e.color1, 114, 176, 208);
        setColor(e.color2, 93, 143, 181);
        // Only Glow Ball, Polygon Spread and Single Poly choose a texture here; the other types
        // leave the id as they found it.
        e.textureId = 3;
        e.textureScale = 0.37f;
        e.noiseAmount = 0.16f;
        e.ext[0] = 1.0f;
        e.ext[1] = 1.0f;
        break;
    case kQFSpikeBall:
        e.brightness = 0.24f;
        e.count = 75;
        break;
    case kQFStarFilter:
        e.brightness = 0.91f;
        e.angle = 5.0f;
        e.softness = 10.0f;
        e.count = 12;
        e.count2 = 5;
        e.sides = 3;
        break;
    case kQFPolySpread:
        e.brightness = 0.54f;
        e.scale = 0.52f;
        e.softness = 12.08f;
        e.position = -0.93f;
        e.count = 15;
        e.seed1 = 213;
        e.seed2 = 1020;
        e.seed3 = 288;
        e.textureId = 1;
        e.textureScale = 0.88f;
        e.noiseAmount = 1.0f;
        e.noisePosition = -0.6f;
        e.ext[2] = 4.04f;
        break;
    case kQFCircleSpread:
        e.brightness = 0.35f;
        e.scale = 0.25f;
        e.softness = 10.0f;
        e.position = 0.0f;
        e.seed2 = 589;
        setColor(e.color1, 100, 255, 122);
        e.noisePosition = 0.0f;
        break;
    case kQFEllipticalCaustic:
        e.brightness = 0.4f;
        e.scale = 0.65f;
        e.position = -1.83f;
        break;
    case kQFStarCaustic:
        e.brightness = 0.87f;
        e.position = -0.96f;
        e.sides = 32;
        setColor(e.color1, 20, 130, 100);
        break;
    case kQFFadedRing:
        e.brightness = 0.3f;
        e.position = -0.6f;
        break;
    case kQFStripe:
        e.brightness = 0.2f;
        e.scale = 0.75f;
        e.angle = 0.0f;
        e.softness = 10.64f;
        e.count2 = 1;
        e.check2 = 1;
        setColor(e.color1, 25, 64, 255);
        setColor(e.color2, 64, 128, 255);
        break;
    case kQFRandomFan:
        e.brightness = 0.1f;
        e.count = 8;
        e.seed1 = 4;
        setColor(e.color1, 255, 240, 220);
        break;
    case kQFPolySpike:
        e.brightness = 0.1f;
        e.scale = 0.75f;
        e.count = 86;
        e.seed1 = 0;
        e.seed2 = 0;
        break;
    case kQFPhotonSpike:
        e.brightness = 0.3f;
        e.scale = 0.7f;
        e.softness = 10.0f;
        e.count = 6;
        e.count2 = 1;
        e.check2 = 1;
        setColor(e.color1, 127, 191, 255);
        break;
    case kQFApertureReflection:
        e.brightness = 0.2f;
        e.scale = 0.24f;
        e.angle = 0.0f;
        e.softness = 36.49f;
        e.count = 31;
        e.sides = 4;
        e.seed1 = 350;
        e.seed2 = 1400;
        e.seed3 = 0;
        e.check2 = 1;
        setColor(e.color1, 214, 174, 174);
        setColor(e.color2, 191, 166, 159);
        break;
    case kQFChromaHoop:
        e.brightness = 0.46f;
        e.scale = 0.25f;
        e.angle = 10.0f;
        e.softness = 12.0f;
        e.position = 0.25f;
        e.count = 17;
        e.sides = 8;
        e.seed1 = 1750;
        break;
    case kQFSinglePoly:
        e.brightness = 0.27f;
        e.scale = 0.79f;
        e.softness = 30.0f;
        e.position = -0.5f;
        e.count = 10;
        setColor(e.color1, 255, 200, 150);
        e.textureId = 1;
        e.textureScale = 0.51f;
        e.noiseAmount = 1.0f;
        break;
    case kQFDisc:
        e.brightness = 1.2f;
        e.angle = 90.0f;
        e.softness = 5.0f;
        e.count = 1;
        e.seed1 = 0;
        e.seed2 = 0;
        e.seed3 = 500;
        setColor(e.color1, 255, 194, 128);
        // These two equal the constructor's values but are not redundant: an element that was a
        // Glow Ball arrives with 0.37 and 0.16. The texture id is not reset with them and would
        // stay 3.
        e.textureScale = 1.0f;
        e.noiseAmount = 0.1f;
        e.noisePosition = 0.0f;
        break;
    case kQFEllipse:
        e.brightness = 0.25f;
        e.angle = -90.0f;
        e.softness = 5.0f;
        e.position = -0.75f;
        e.count = 3;
        e.seed1 = 250;
        e.seed2 = 0;
        e.seed3 = 50;
        setColor(e.color1, 127, 191, 255);
        e.textureScale = 1.0f;
        e.noiseAmount = 0.1f;
        e.noisePosition = 0.0f;
        break;
    case kQFSparkle:
        e.brightness = 0.51f;
        break;
    case kQFChromaFan:
        e.brightness = 0.65f;
        e.angle = 0.0f;
        e.softness = 25.0f;
        e.count = 3;
        e.sides = 4;
        e.seed1 = 500;
        e.seed2 = 300;
        e.check2 = 1;
        break;
    // The sprite starts without pixels, because setCommonDefaults has already released the image;
    // hasImage() is false until one is loaded.
    case kQFImageSprite:
        e.angle = 0.0f;
        e.softness = 0.0f;
        e.position = -1.0f;
        e.aux1 = 0.0f;
        e.count = 10;
        e.sides = 0;
        e.check2 = 1;
        e.ext[0] = 1.0f;
        e.ext[1] = 1.0f;
        break;
    case kQFTiltedEllipses:
        e.brightness = 1.08f;
        e.angle = 0.5f;
        // Softness is negative here, so code that handles the field cannot assume a range starting
        // at 0.
        e.softness = -2.0f;
        e.count = 3;
        setColor(e.color1, 87, 99, 255);
        e.ext[0] = 3.5f;
        break;
    case kQFBarrel:
        e.brightness = 0.62f;
        e.softness = 5.0f;
        e.position = 0.0f;
        e.count = 4;
        e.seed1 = 500;
        setColor(e.color1, 31, 74, 255);
        e.ext[0] = 3.0f;
        // The ext slots not set here, 1 and 2, stay 0 from the common defaults.
        e.ext[3] = 100.0f;
        e.ext[4] = 100.0f;
        break;
    case kQFHorizontalSpread:
        e.angle = 1.0f;
        e.softness = 18.18f;
        e.aux1 = 1.0f;
        e.count = 5;
        e.seed1 = 100;
        e.ext[0] = 11.0f;
        e.ext[1] = 15.0f;
        break;
    case kQFRectangularSpread:
        e.angle = 1.0f;
        e.softness = 27.27f;
        e.aux1 = 1.0f;
        e.count = 10;
        e.seed1 = 97;
        e.seed3 = 312;
        setColor(e.color1, 120, 141, 255);
        e.ext[0] = 10.0f;
        e.ext[1] = 15.0f;
        break;
    case kQFLensTexture:
        e.brightness = 0.4f;
        e.softness = 36.96f;
        e.count = 0;
        e.ext[0] = 6.0f;
        break;
    case kQFVerticalPolySpread:
        e.brightness = 0.66f;
        e.scale = 0.4f;
        e.angle = 0.17f;
        e.softness = 7.38f;
        e.position = 0.0f;
        e.aux1 = 2.0f;
        e.count = 11;
        e.seed2 = 990;
        e.textureScale = 1.0f;
        e.noiseAmount = 0.1f;
        e.noisePosition = 0.0f;
        e.ext[0] = 24.24f;
        break;
    case kQFGuides:
        e.check1 = 1;
        e.check2 = 1;
        setColor(e.color1, 255, 155, 0);
        setColor(e.color2, 91, 108, 173);
        break;
    case kQFStarNouveau:
        e.brightness = 0.56f;
        e.scale = 2.25f;
        e.angle = 90.0f;
        e.softness = 9.16f;
        e.count = 12;
        e.ext[1] = 4.44f;
        e.ext[2] = 10.25f;
        e.ext[4] = 60.25f;
        break;
    // setElementDefaults does not get here with the present table, as each code with an internal
    // name has a case. A type added to the table without a case would end here with its name and
    // the common values.
    default:
        break;
    }
}

} // namespace

// The order matters, because setCommonDefaults clears the name and overwrites fields the type then
// adjusts. For type 1 the brightness goes from 1.0 to 0.24, the count from 20 to 75, and the name
// becomes SpikeBall with length byte 9. Type 7 stops at the early return: the record still stores
// 7 as its type, but its name is empty.
void setElementDefaults(std::int16_t type, QFElementRecord& element) noexcept
{
    setCommonDefaults(type, element);
    const std::string_view internalName = elementInternalName(type);
    if (internalName.empty()) {
        return;
    }
    // The longest internal name in the table has 19 characters, so none is cut at the 63-byte
    // limit.
    setElementName(element, internalName);
    setTypeDefaults(type, element);
}

// Takes an int, so codes beyond the 16-bit range of the record's type field also get a name.
bool elementTypeName(int type, std::string& name)
{
    const TypeNames* names = namesOf(type);
    if (names != nullptr && !names->displayName.empty()) {
        name = names->displayName;
        return true;
    }
    // The longest result, for the lowest 32-bit int, is 26 characters and the terminator, so the
    // text is not cut.
    char text[100];
    std::snprintf(text, sizeof(text), "Experimental [%d]", type);
    name = text;
    return true;
}

// The view refers to string literals, so it stays valid for the whole run and callers need not
// copy it.
std::string_view elementInternalName(int type) noexcept
{
    const TypeNames* names = namesOf(type);
    // A code outside the table gives the same empty view as 7 and 8, so one empty() test covers
    // both cases.
    return names != nullptr ? names->internalName : std::string_view{};
}
