// The colour each channel of the polygon and shape elements gets, as exact
// bytes: the spreads' per-channel colour jitter and light colour, the
// guides' two colours, and a blurred shape drawn again after only one of its
// channels changed. Permuting every colour at once cannot show a channel
// that takes another channel's jitter or the other element colour, since
// those are permuted along with it.

#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFGuides.h"
#include "render/elements/QFSpreadRandoms.h"
#include "render/pixels/QFTextureCache.h"

#include "render/RadialTestFrame.h"
#include "render/ShapeElementsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace {

using radial_test::TestFrame;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr float kCentreX = 320.0f;
constexpr float kCentreY = 180.0f;

/// A black 8-bit frame with the light on the flare centre, coloured (1.0,
/// 0.8, 0.6) at brightness 1.
std::unique_ptr<TestFrame> litFrame()
{
    auto frame = std::make_unique<TestFrame>(kWidth, kHeight, 8);
    QFRenderContext& context = frame->context();
    context.centreX = context.lightX = kCentreX;
    context.centreY = context.lightY = kCentreY;
    context.colorR = 1.0f;
    context.colorG = 0.8f;
    context.colorB = 0.6f;
    context.brightness = 1.0f;
    context.scale = 1.0f;
    return frame;
}

/// The byte a channel's colour value becomes: trunc(min(255, v)).
int colourByte(float v)
{
    return static_cast<int>(std::min(255.0f, v));
}

/// One spread type with its first sub-element on the flare centre, unblurred,
/// and the value whose byte its red, green or blue becomes, from the light
/// colour c, the element colour e and the channel's jitter f (element
/// brightness 2, context brightness 1; with the light on the flare centre
/// Polygon Spread's and Vertical PolySpread's level is 0.25).
struct SpreadCase {
    const char* name;
    std::int16_t type;
    bool (*render)(const QFElementRecord&, QFRenderContext&);
    float (*value)(float c, float e, float f);
};

bool horizontalSpread(const QFElementRecord& element, QFRenderContext& context)
{
    return renderSpread(element, context, 0);
}

bool rectangularSpread(const QFElementRecord& element, QFRenderContext& context)
{
    return renderSpread(element, context, 1);
}

const SpreadCase kSpreads[] = {
    // V × b_e × c × b_e × b_c × e × f
    {"Polygon Spread", kQFPolySpread, &renderPolygonSpread,
     [](float c, float e, float f) { return 0.25f * 2.0f * c * 2.0f * 1.0f * e * f; }},
    // e × kL × (b_e × c) × f, kL = 0.35 × b_c
    {"Horizontal Spread", kQFHorizontalSpread, &horizontalSpread,
     [](float c, float e, float f) { return e * (0.35f * 1.0f) * (2.0f * c) * f; }},
    {"Rectangular Spread", kQFRectangularSpread, &rectangularSpread,
     [](float c, float e, float f) { return e * (0.35f * 1.0f) * (2.0f * c) * f; }},
    // level × (b_e × c) × (b_e × b_c) × e × f
    {"Vertical PolySpread", kQFVerticalPolySpread, &renderVerticalPolySpread,
     [](float c, float e, float f) { return 0.25f * (2.0f * c) * (2.0f * 1.0f) * e * f; }},
};

QFElementRecord oneSubElement(std::int16_t type, std::int16_t colourSeed)
{
    QFElementRecord element = shape_test::defaults(type);
    element.count = 1;
    element.seed1 = 0;
    element.seed2 = 0;
    element.seed3 = colourSeed;
    element.color1 = {250, 240, 230, 255};
    element.brightness = 2.0f;
    element.scale = 1.0f;
    element.position = 0.0f;
    element.softness = 0.0f; // no spread along the axis, no blur of 24 and 25
    element.ext[0] = 0.0f;   // no horizontal spread, no blur of 27
    element.ext[2] = 0.0f;   // no vertical spread of 3, no tracking of 24 and 25
    element.ext[3] = 0.0f;
    element.ext[4] = 0.0f;
    element.angle = 1.0f;
    element.aux1 = type == kQFVerticalPolySpread ? 1.0f : 20.0f;
    element.blend = 0.0f;
    element.textureId = 0;
    return element;
}

TEST(ShapeElementColours, EachSpreadChannelTakesItsOwnLightAndJitter)
{
    // With colour seed 1 red and blue share a jitter and green has its own;
    // with 2 green and blue share one and red has its own: between them
    // every channel is told from the others.
    for (const SpreadCase& spread : kSpreads) {
        for (const std::int16_t colourSeed : {std::int16_t{1}, std::int16_t{2}}) {
            SCOPED_TRACE(std::string(spread.name) + ", colour seed " + std::to_string(colourSeed));
            const QFElementRecord element = oneSubElement(spread.type, colourSeed);
            const QFSpreadColour f = spreadColourFactors(0, 0, 0, colourSeed);
            const std::array<int, 3> expected{colourByte(spread.value(1.0f, 250.0f, f.red)),
                                              colourByte(spread.value(0.8f, 240.0f, f.green)),
                                              colourByte(spread.value(0.6f, 230.0f, f.blue))};
            const auto frame = litFrame();
            ASSERT_TRUE(spread.render(element, frame->context()));
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(frame->colour(320, 180, c), expected[static_cast<std::size_t>(c)]) << "channel " << c;
            }
        }
    }
}

TEST(ShapeElementColours, GuideMarkersTakeTheMarkerColourAndTheGridTheGridColour)
{
    // Both drawn linearly at 8 bits: a fully covered pixel is trunc(c × h),
    // h = ((alpha × 255) >> 8) / 255. Markers: alpha 255, h = 254 / 255;
    // the cross's stroke from the light (480, 108) to the right covers row
    // 108. Grid: 2 divisions, alpha 50, h = 49 / 255; the row at 360 / 2.
    const shape_test::ScopedGuides guides(true);
    QFElementRecord element = shape_test::defaults(kQFGuides);
    element.check1 = 1;
    element.check2 = 1;
    element.count = 2;
    element.color1 = {200, 40, 90, 255};
    element.color2 = {30, 160, 220, 255};
    TestFrame frame(kWidth, kHeight, 8);
    frame.context().lightX = 480.0f;
    frame.context().lightY = 108.0f;
    ASSERT_TRUE(renderGuides(element, frame.context()));
    const std::array<int, 3> marker{199, 39, 89};
    const std::array<int, 3> grid{5, 30, 42};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(frame.colour(488, 108, c), marker[static_cast<std::size_t>(c)]) << "marker channel " << c;
        EXPECT_EQ(frame.colour(4, 180, c), grid[static_cast<std::size_t>(c)]) << "grid channel " << c;
    }
}

/// A renderer kept from frame to frame over a flare of one blurred
/// Horizontal Spread.
class KeptSpread {
public:
    KeptSpread()
    {
        QFElementRecord& element = flare_->elements[0];
        element = oneSubElement(kQFHorizontalSpread, -1);
        element.softness = 40.0f; // blurred
        flare_->count = 1;
        renderer_.textureCache = &cache_;
        setFlare(renderer_, flare_.get());
    }

    QFElementRecord& element() { return flare_->elements[0]; }

    /// Renders the flare with the light `shift` pixels right of its usual
    /// place.
    std::unique_ptr<TestFrame> render(float shift = 0.0f)
    {
        auto frame = litFrame();
        frame->context().lightX += shift;
        setRenderContext(renderer_, &frame->context());
        EXPECT_TRUE(renderFlare(renderer_, true, true));
        return frame;
    }

private:
    QFTextureCache cache_;
    std::unique_ptr<QFFlareRecord> flare_ = std::make_unique<QFFlareRecord>();
    QFRenderer renderer_;
};

TEST(ShapeElementColours, ABlurredShapeRedrawnAfterOneChannelChangedShowsTheNewColour)
{
    // A renderer keeps the blurred shapes it made for the next frame; a
    // colour that changed in one channel only must not bring back the old
    // shape.
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        KeptSpread kept;
        kept.render();
        KeptSpread fresh;
        for (KeptSpread* spread : {&kept, &fresh}) {
            std::uint8_t* const bytes[3] = {&spread->element().color1.r, &spread->element().color1.g,
                                            &spread->element().color1.b};
            *bytes[channel] = 60;
        }
        const auto again = kept.render();
        const auto expected = fresh.render();
        EXPECT_GT(expected->colour(320, 180, channel), 0.0);
        EXPECT_TRUE(again->samePixels(*expected));
    }
}

TEST(ShapeElementColours, ABlurredSpreadRedrawnAfterItsLightMovedFollowsIt)
{
    // The shapes a spread made for one frame are kept for the next; once the
    // light has moved (and the spread, placed at the light, with it), the
    // next frame draws them where a fresh renderer does.
    KeptSpread kept;
    KeptSpread fresh;
    KeptSpread still;
    for (KeptSpread* spread : {&kept, &fresh, &still}) {
        spread->element().position = 1.0f;
    }
    kept.render();
    const auto again = kept.render(25.0f);
    const auto expected = fresh.render(25.0f);
    EXPECT_GT(expected->colour(345, 180, 0), 0.0);
    EXPECT_TRUE(again->samePixels(*expected));
    EXPECT_FALSE(again->samePixels(*still.render()));
}

} // namespace
