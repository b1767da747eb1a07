/*
 * These tests compare `drawInTurn`, which draws a list of elements one after another, with
 * reference pictures made by a single pass of `FlareRenderer` over the same list. Flares are built
 * as records, turned into element lists by `storeTo`, drawn both ways with the same
 * `PictureLight`, and compared byte by byte. They also cover elements drawn larger and then
 * reduced, a drawing stopped part way, and an empty list.
 */
#include "editor/EditorTestSupport.h"

#include "editor/library/FlareRenderer.h"
#include "editor/library/ThumbnailDrawing.h"
#include "flare/DefaultFlareData.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using ORV::ElementList;
using ORV::PictureLight;

ElementList defaultFlareElements()
{
    auto flare = std::make_unique<QFFlareRecord>();
    const auto data = defaultFlareData();
    // The function returns a value, so a fatal assertion cannot be used here; a failed read is
    // reported and the test goes on.
    EXPECT_TRUE(readFlattenedFlare(*flare, data.data(), data.size(), false));
    ElementList elements;
    ORV::storeTo(*flare, elements, false);
    return elements;
}

ElementList elementsOfTypes(std::initializer_list<int> types)
{
    ElementList elements;
    ORV::storeTo(*editortest::flareOfTypes(types), elements, false);
    return elements;
}

/// A flare of every family of element, one of them hidden.
ElementList mixedElements()
{
    auto flare = editortest::flareOfTypes({kQFGlowBall, kQFSpikeBall, kQFPolySpread, kQFRandomFan, kQFStripe,
                                           kQFTiltedEllipses, kQFImageSprite, kQFDisc});
    // Index 6 is the Image Sprite in the list above, which needs a picture to draw.
    editortest::giveImage(flare->elements[6], 9, 7, 40);
    // Index 4 is the Stripe. A hidden element must affect neither way of drawing.
    flare->elements[4].visible = 0;
    ElementList elements;
    ORV::storeTo(*flare, elements, false);
    return elements;
}

std::vector<std::uint8_t> pixelsOf(const ImageBuffer& image)
{
    return std::vector<std::uint8_t>(image.pixels(), image.pixels() + image.rowBytes() * image.height());
}

/// The elements drawn in one pass of the renderer, lit as `light` says.
std::vector<std::uint8_t> drawnInOnePass(ElementList elements, int width, int height, const PictureLight& light)
{
    ORV::FlareRenderer renderer;
    ImageBuffer image;
    image.allocate(width, height, false);
    renderer.input = &elements;
    renderer.target = &image;
    // The reset comes before the light is set, so that the values below are applied to a fresh
    // context and stay in place for the drawing.
    renderer.resetRenderContext();
    QFRenderContext& context = renderer.renderContext();
    // Brightness is optional, and without it the context keeps what the reset gave it. The three
    // colours are derived from it, so they are set together: a brightness of 3 gives three times
    // each base colour.
    if (light.brightness) {
        context.brightness = *light.brightness;
        context.colorR = context.baseR * *light.brightness;
        context.colorG = context.baseG * *light.brightness;
        context.colorB = context.baseB * *light.brightness;
    }
    context.lightX = light.x;
    context.lightY = light.y;
    context.scale = light.scale;
    renderer.renderNow(nullptr);
    return pixelsOf(image);
}

TEST(DrawingInTurn, GivesTheBytesOfOnePassOverAllTheElements)
{
    struct Case {
        const char* name;
        ElementList elements;
        PictureLight light;
    };
    const Case cases[] = {
        {"the built-in default flare", defaultFlareElements(), PictureLight{120.0f, 34.0f, 1.0f, {}}},
        {"every family, one hidden, a bright light", mixedElements(), PictureLight{-3.0f, 60.0f, 2.5f, 3.0f}},
        {"a lone Glow Ball", elementsOfTypes({kQFGlowBall}), PictureLight{100.0f, 40.0f, 1.0f, {}}},
    };
    // One renderer serves all the cases, so anything left over from one drawing would show up as a
    // difference in the next.
    ORV::FlareRenderer renderer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuffer image;
        image.allocate(200, 85, false);
        EXPECT_TRUE(ORV::drawInTurn(renderer, c.elements, image, c.light));
        // The comparison is exact, with no tolerance for rounding.
        EXPECT_EQ(pixelsOf(image), drawnInOnePass(c.elements, 200, 85, c.light));
    }
}

/// The sum of every colour byte: how much light a picture shows.
std::uint64_t lightIn(const std::vector<std::uint8_t>& bgra)
{
    std::uint64_t sum = 0;
    // Steps over whole pixels of four bytes and leaves out the alpha byte, which would count as
    // light even in a black picture.
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        sum += std::uint64_t{bgra[i]} + bgra[i + 1] + bgra[i + 2];
    }
    return sum;
}

/// Each pixel the rounded mean of its factor × factor block of `large`.
std::vector<std::uint8_t> reduced(const std::vector<std::uint8_t>& large, int width, int height, int factor)
{
    std::vector<std::uint8_t> out;
    // Bytes in a row of the large picture, which is taken to have no padding between rows.
    const int largeRow = width * factor * 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    for (int dx = 0; dx < factor; ++dx) {
                        sum += large[static_cast<std::size_t>((y * factor + dy) * largeRow + (x * factor + dx) * 4 + c)];
                    }
                }
                // Adding half the divisor rounds to the nearest value instead of down. With a
                // factor of 4, a sum of 24 over 16 pixels is 1.5, and (24 + 8) / 16 gives 2.
                out.push_back(static_cast<std::uint8_t>((sum + factor * factor / 2) / (factor * factor)));
            }
        }
    }
    return out;
}

TEST(DrawingInTurn, ElementsThatVanishInASmallPictureAreDrawnWhereTheyShowAndReduced)
{
    // Stripe, Chroma Hoop and Sparkle at a tile's and a list row's size: the
    // picture is the element drawn 320 pixels wide or more (4 and 6 times
    // as large, the light with it) and reduced.
    struct Size {
        int width;
        int height;
        int factor;
    };
    for (const int type : {kQFStripe, kQFChromaHoop, kQFSparkle}) {
        // The factors are the smallest whole ones that reach 320 pixels: 97 x 4 is 388 while 97 x
        // 3 is 291, and 60 x 6 is 360 while 60 x 5 is 300.
        for (const Size size : {Size{97, 64, 4}, Size{60, 49, 6}}) {
            SCOPED_TRACE(std::to_string(type) + " at " + std::to_string(size.width));
            const ElementList elements = elementsOfTypes({type});
            // Whole-number division, so the light sits on a whole pixel: (19, 12) for the first
            // size and (12, 9) for the second.
            const PictureLight light{static_cast<float>(size.width / 5), static_cast<float>(size.height / 5), 1.0f, {}};
            ORV::FlareRenderer renderer;
            ImageBuffer image;
            image.allocate(size.width, size.height, false);
            EXPECT_TRUE(ORV::drawInTurn(renderer, elements, image, light));
            // Only the position grows with the picture, from (19, 12) to (76, 48) in the first
            // size; the light's scale stays 1.
            const PictureLight large{light.x * static_cast<float>(size.factor),
                                     light.y * static_cast<float>(size.factor), 1.0f, {}};
            const std::vector<std::uint8_t> drawnLarge =
                drawnInOnePass(elements, size.width * size.factor, size.height * size.factor, large);
            // Without this, two black pictures would pass the comparison below.
            EXPECT_GT(lightIn(drawnLarge), 0u);
            EXPECT_EQ(pixelsOf(image), reduced(drawnLarge, size.width, size.height, size.factor));
        }
    }
}

TEST(DrawingInTurn, AStoppedDrawingHoldsTheElementsBeforeTheStop)
{
    const ElementList elements = defaultFlareElements();
    const PictureLight light{60.0f, 20.0f, 1.0f, {}};
    ORV::FlareRenderer renderer;
    ImageBuffer image;
    image.allocate(100, 40, false);
    int asked = 0;
    // The callback is asked before an element is drawn. The first five answers are no and the
    // sixth is yes, so five elements are drawn and the call returns false.
    EXPECT_FALSE(ORV::drawInTurn(renderer, elements, image, light, [&asked] { return ++asked > 5; }));
    // Exactly six questions, so it is not asked again after the stop.
    EXPECT_EQ(asked, 6);
    const ElementList firstFive(elements.begin(), elements.begin() + 5);
    // The stopped picture must equal a complete drawing of the first five elements, with no trace
    // of the sixth.
    EXPECT_EQ(pixelsOf(image), drawnInOnePass(firstFive, 100, 40, light));

    // Nothing to draw: the image stays as it was.
    ImageBuffer untouched;
    untouched.allocate(4, 4, false);
    // An empty list counts as finished, not as stopped, so the result is true.
    EXPECT_TRUE(ORV::drawInTurn(renderer, ElementList{}, untouched, light));
    EXPECT_EQ(untouched.pixel(2, 2), 0u);
}

} // namespace
