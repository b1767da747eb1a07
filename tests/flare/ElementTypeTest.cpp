/*
 * Checks what setting a type's defaults writes into an element, and what it leaves alone, along
 * with the two names of a type code. Most tests first fill an element with values unlike any
 * default and then apply a type, so a field that was skipped shows its old value. The names are
 * checked through the lookup functions and again through the name that the defaults store in the
 * element.
 */
#include "FlareTestData.h"

#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The fourth byte is checked too: used elements start with 4 there, so defaults that set only red,
// green and blue would fail.
void expectColor(const QFElementColor& color, int r, int g, int b)
{
    EXPECT_EQ(color.r, r);
    EXPECT_EQ(color.g, g);
    EXPECT_EQ(color.b, b);
    EXPECT_EQ(color.pad, 255);
}

void expectNameBytes(const QFElementRecord& element, const std::string& name)
{
    EXPECT_EQ(elementName(element), name);
    // Byte 0 comes before the text, so the unused part starts at 1 plus the length: index 9 for
    // "GlowBall". It must be zero, or the tail of a longer old name would stay in the record.
    for (std::size_t i = 1 + name.size(); i < kElementNameBytes; ++i) {
        EXPECT_EQ(element.name[i], 0) << "name byte " << i;
    }
}

/// An element whose every field differs from any default.
QFElementRecord usedElement()
{
    // The image is left as constructed, so these tests do not deal with a pixel block. The test
    // that replaces one sets it up itself.
    QFElementRecord element;
    element.brightness = 9.0f;
    element.scale = 9.0f;
    element.angle = 9.0f;
    element.softness = 9.0f;
    element.position = 9.0f;
    element.aux1 = 9.0f;
    element.blend = 3.0f;
    element.type = 99;
    element.count = element.count2 = element.sides = 99;
    element.seed1 = element.seed2 = element.seed3 = 99;
    element.check1 = element.check2 = 1;
    element.visible = 0;
    element.color1 = element.color2 = QFElementColor{1, 2, 3, 4};
    // Longer than any default name, so that a new name copied over it without clearing the rest
    // leaves bytes that can be found.
    setElementName(element, "A rather long old name that must disappear entirely");
    element.textureId = 7;
    element.textureScale = 2.5f;
    element.noiseAmount = 0.75f;
    element.noisePosition = 9.0f;
    for (float& value : element.ext) {
        value = 9.0f;
    }
    return element;
}

TEST(SetElementDefaults, GlowBallGetsEveryValueOfItsRow)
{
    QFElementRecord element = usedElement();
    // Applied to a used element, so that values equal to a fresh record's, such as the zeros in
    // `ext`, prove that they were written.
    setElementDefaults(kQFGlowBall, element);

    EXPECT_EQ(element.brightness, 1.0f);
    EXPECT_EQ(element.scale, 1.1f);
    EXPECT_EQ(element.angle, 20.0f);
    EXPECT_EQ(element.softness, 1.0f);
    EXPECT_EQ(element.position, 1.0f);
    EXPECT_EQ(element.aux1, -1.0f);
    EXPECT_EQ(element.blend, 0.0f);
    EXPECT_EQ(element.type, 0);
    EXPECT_EQ(element.count, 20);
    EXPECT_EQ(element.count2, 8);
    EXPECT_EQ(element.sides, 5);
    EXPECT_EQ(element.seed1, 200);
    EXPECT_EQ(element.seed2, 1000);
    EXPECT_EQ(element.seed3, 1261);
    EXPECT_EQ(element.check1, 1);
    EXPECT_EQ(element.check2, 0);
    EXPECT_EQ(element.visible, 1);
    expectColor(element.color1, 114, 176, 208);
    expectColor(element.color2, 93, 143, 181);
    expectNameBytes(element, "GlowBall");
    // The image fields are cleared even for a type that has no image.
    EXPECT_EQ(element.image.imageFormat, 0);
    EXPECT_EQ(element.image.imageWidth, 0);
    EXPECT_EQ(element.image.imageHeight, 0);
    EXPECT_EQ(element.image.imageRowBytes, 0);
    EXPECT_EQ(element.image.imagePixels, nullptr);
    EXPECT_EQ(element.textureId, 3);
    EXPECT_EQ(element.textureScale, 0.37f);
    EXPECT_EQ(element.noiseAmount, 0.16f);
    EXPECT_EQ(element.noisePosition, 0.8f);
    EXPECT_EQ(element.ext[0], 1.0f);
    EXPECT_EQ(element.ext[1], 1.0f);
    EXPECT_EQ(element.ext[2], 0.0f);
    EXPECT_EQ(element.ext[3], 0.0f);
    EXPECT_EQ(element.ext[4], 0.0f);
}

TEST(SetElementDefaults, CodesWithoutRendererGetCommonDefaultsAndNoName)
{
    // Two codes inside the range of types, one above it and one below: none may be refused or read
    // past a table.
    for (const std::int16_t code : {std::int16_t{7}, std::int16_t{8}, std::int16_t{30}, std::int16_t{-1}}) {
        SCOPED_TRACE(code);
        QFElementRecord element = usedElement();
        setElementDefaults(code, element);
        // The code is kept as given and not replaced by a known type, so an element of an unknown
        // kind keeps its identity.
        EXPECT_EQ(element.type, code);
        EXPECT_EQ(element.brightness, 1.0f);
        EXPECT_EQ(element.scale, 1.0f);
        EXPECT_EQ(element.angle, 15.0f);
        EXPECT_EQ(element.softness, 50.0f);
        EXPECT_EQ(element.position, 1.0f);
        EXPECT_EQ(element.aux1, -1.0f);
        EXPECT_EQ(element.blend, 0.0f);
        EXPECT_EQ(element.count, 20);
        EXPECT_EQ(element.count2, 8);
        EXPECT_EQ(element.sides, 5);
        EXPECT_EQ(element.seed1, 200);
        EXPECT_EQ(element.seed2, 1000);
        EXPECT_EQ(element.seed3, 300);
        EXPECT_EQ(element.check1, 0);
        EXPECT_EQ(element.check2, 0);
        EXPECT_EQ(element.visible, 1);
        expectColor(element.color1, 255, 255, 255);
        expectColor(element.color2, 255, 255, 255);
        expectNameBytes(element, "");
        // Reset from 9, unlike the three other texture fields below, which keep what the element
        // had.
        EXPECT_EQ(element.noisePosition, 0.8f);
        for (const float value : element.ext) {
            EXPECT_EQ(value, 0.0f);
        }
        // The texture fields are the element's own.
        EXPECT_EQ(element.textureId, 7);
        EXPECT_EQ(element.textureScale, 2.5f);
        EXPECT_EQ(element.noiseAmount, 0.75f);
    }
}

TEST(SetElementDefaults, TypesSetOnlyTheirOwnFields)
{
    QFElementRecord spike = usedElement();
    // A Spike Ball changes the common defaults for brightness and count only as far as is checked
    // here; scale is the common 1, and the texture fields are kept.
    setElementDefaults(kQFSpikeBall, spike);
    EXPECT_EQ(spike.brightness, 0.24f);
    EXPECT_EQ(spike.count, 75);
    EXPECT_EQ(spike.scale, 1.0f);
    expectNameBytes(spike, "SpikeBall");
    EXPECT_EQ(spike.textureId, 7);
    EXPECT_EQ(spike.textureScale, 2.5f);
    EXPECT_EQ(spike.noiseAmount, 0.75f);

    QFElementRecord spread = usedElement();
    // This type brings a texture of its own, so id, scale, amount and position are all replaced.
    setElementDefaults(kQFPolySpread, spread);
    EXPECT_EQ(spread.position, -0.93f);
    EXPECT_EQ(spread.softness, 12.08f);
    EXPECT_EQ(spread.seed3, 288);
    EXPECT_EQ(spread.textureId, 1);
    EXPECT_EQ(spread.textureScale, 0.88f);
    EXPECT_EQ(spread.noiseAmount, 1.0f);
    EXPECT_EQ(spread.noisePosition, -0.6f);
    EXPECT_EQ(spread.ext[2], 4.04f);

    // The Disc resets scale and amount but keeps the element's texture id.
    QFElementRecord disc = usedElement();
    // A case between the two above: scale and amount are replaced although the id is not, so the
    // four texture fields cannot be treated as one group.
    setElementDefaults(kQFDisc, disc);
    EXPECT_EQ(disc.textureId, 7);
    EXPECT_EQ(disc.textureScale, 1.0f);
    EXPECT_EQ(disc.noiseAmount, 0.1f);
    EXPECT_EQ(disc.noisePosition, 0.0f);
    expectColor(disc.color1, 255, 194, 128);

    QFElementRecord sprite = usedElement();
    // Differs from the common defaults where they would be 1 for position, -1 for `aux1` and 5 for
    // sides.
    setElementDefaults(kQFImageSprite, sprite);
    expectNameBytes(sprite, "Image Sprite");
    EXPECT_EQ(sprite.position, -1.0f);
    EXPECT_EQ(sprite.aux1, 0.0f);
    EXPECT_EQ(sprite.sides, 0);
    EXPECT_EQ(sprite.check2, 1);
    EXPECT_EQ(sprite.ext[0], 1.0f);
    EXPECT_EQ(sprite.ext[1], 1.0f);

    QFElementRecord guides = usedElement();
    setElementDefaults(kQFGuides, guides);
    EXPECT_EQ(guides.check1, 1);
    EXPECT_EQ(guides.check2, 1);
    expectColor(guides.color1, 255, 155, 0);
    expectColor(guides.color2, 91, 108, 173);

    QFElementRecord star = usedElement();
    setElementDefaults(kQFStarNouveau, star);
    EXPECT_EQ(star.scale, 2.25f);
    // Zero here is a written value: the used element had 9 in all five slots.
    EXPECT_EQ(star.ext[0], 0.0f);
    EXPECT_EQ(star.ext[1], 4.44f);
    EXPECT_EQ(star.ext[2], 10.25f);
    EXPECT_EQ(star.ext[3], 0.0f);
    EXPECT_EQ(star.ext[4], 60.25f);
}

TEST(SetElementDefaults, FreesThePixelBlockItReplaces)
{
    QFElementRecord element;
    flaretest::giveImage(element, 4, 4, 16);
    // The defaults clear the pixel pointer, so the block has to be freed before that, or nothing
    // would refer to it any more.
    setElementDefaults(kQFImageSprite, element);
    // The block is gone from the record; the leak checker sees whether it
    // was freed.
    EXPECT_EQ(element.image.imagePixels, nullptr);
    EXPECT_EQ(element.image.imageFormat, 0);
    EXPECT_EQ(element.image.imageWidth, 0);
}

TEST(ElementTypeNames, EveryCodeHasItsDisplayAndInternalName)
{
    struct Row {
        int code;
        const char* display;
        const char* internal;
    };
    // The two names are independent and must not be derived from each other: code 12 is shown as
    // "Poly Spike" but stored as "PolySpikeBall", and code 29 as "Star Filter (new)" but
    // "StarNouveau". Codes without a type get a display name with the number in it and an empty
    // internal name.
    const Row rows[] = {
        {0, "Glow Ball", "GlowBall"},
        {1, "Spike Ball", "SpikeBall"},
        {2, "Star Filter", "StarFilter"},
        {3, "Polygon Spread", "PolySpread"},
        {4, "Circle Spread", "CircleSpread"},
        {5, "Elliptical Caustic", "Elliptical Caustic"},
        {6, "Star Caustic", "Star Caustic"},
        {7, "Experimental [7]", ""},
        {8, "Experimental [8]", ""},
        {9, "Faded Ring", "FadedRing"},
        {10, "Stripe", "Stripe"},
        {11, "Random Fan", "RandomFan"},
        {12, "Poly Spike", "PolySpikeBall"},
        {13, "Photon Spike", "PhotonSpikeBall"},
        {14, "Aperture Reflection", "Aperture Reflection"},
        {15, "Chroma Hoop", "Chroma Hoop"},
        {16, "Single Poly", "Single Polygon"},
        {17, "Disc", "Disc"},
        {18, "Ellipse", "Ellipse"},
        {19, "Sparkle", "Sparkle"},
        {20, "Chroma Fan", "ChromaFan"},
        {21, "Image Sprite", "Image Sprite"},
        {22, "Tilted Ellipses", "TiltedEllipses"},
        {23, "Barrel", "Barrel"},
        {24, "Horizontal Spread", "HorizontalSpread"},
        {25, "Rectangular Spread", "RectangleSpread"},
        {26, "Lens Texture", "LensTexture"},
        {27, "Vertical PolySpread", "VerticalPolySpread"},
        {28, "Guides", "Guides"},
        {29, "Star Filter (new)", "StarNouveau"},
        {30, "Experimental [30]", ""},
        {-5, "Experimental [-5]", ""},
        {INT_MIN, "Experimental [-2147483648]", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // Filled beforehand, so that a lookup that leaves the string alone or appends to it is
        // noticed.
        std::string name = "previous";
        // Success is expected for unknown codes too, as they get a name made from the number.
        EXPECT_TRUE(elementTypeName(row.code, name));
        EXPECT_EQ(name, row.display);
        EXPECT_EQ(elementInternalName(row.code), row.internal);
        // The names take an int but the record stores 16 bits. Without this check INT_MIN would be
        // cut to 0 and the element would become a Glow Ball, while -5 fits and is tried.
        if (row.code >= INT16_MIN && row.code <= INT16_MAX) {
            QFElementRecord element;
            setElementDefaults(static_cast<std::int16_t>(row.code), element);
            // The element gets the internal name and not the displayed one, so this is what ends
            // up in a file.
            EXPECT_EQ(elementName(element), row.internal);
        }
    }
}

} // namespace
