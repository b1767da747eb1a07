#include "editor/EditorTestSupport.h"

#include "editor/library/FlareRenderer.h"
#include "editor/library/ThumbnailDrawing.h"
#include "flare/DefaultFlareData.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using ORV::ElementList;
using ORV::PictureLight;

ElementList defaultFlareElements()
{
    auto flare = std::make_unique<QFFlareRecord>();
    const auto data = defaultFlareData();
    EXPECT_TRUE(readFlattenedFlare(*flare, data.data(), data.size(), false));
    ElementList elements;
    ORV::storeTo(*flare, elements, false);
    return elements;
}

/// A flare of every family of element, one of them hidden.
ElementList mixedElements()
{
    auto flare = editortest::flareOfTypes({kQFGlowBall, kQFSpikeBall, kQFPolySpread, kQFRandomFan, kQFStripe,
                                           kQFTiltedEllipses, kQFImageSprite, kQFDisc});
    editortest::giveImage(flare->elements[6], 9, 7, 40);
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
    renderer.resetRenderContext();
    QFRenderContext& context = renderer.renderContext();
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
    };
    ORV::FlareRenderer renderer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuffer image;
        image.allocate(200, 85, false);
        EXPECT_TRUE(ORV::drawInTurn(renderer, c.elements, image, c.light));
        EXPECT_EQ(pixelsOf(image), drawnInOnePass(c.elements, 200, 85, c.light));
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
    EXPECT_FALSE(ORV::drawInTurn(renderer, elements, image, light, [&asked] { return ++asked > 5; }));
    EXPECT_EQ(asked, 6);
    const ElementList firstFive(elements.begin(), elements.begin() + 5);
    EXPECT_EQ(pixelsOf(image), drawnInOnePass(firstFive, 100, 40, light));

    // Nothing to draw: the image stays as it was.
    ImageBuffer untouched;
    untouched.allocate(4, 4, false);
    EXPECT_TRUE(ORV::drawInTurn(renderer, ElementList{}, untouched, light));
    EXPECT_EQ(untouched.pixel(2, 2), 0u);
}

} // namespace
