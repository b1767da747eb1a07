// Single Poly, Polygon Spread and Star Caustic: their colours, the values
// that switch them off, where their polygons go, and how they report and
// recover from a lack of memory.
#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFPolygonElements.h"

#include "render/RadialTestFrame.h"
#include "render/RadialTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using radial_test::TestFrame;

QFElementRecord defaults(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    return element;
}

/// A black 400 × 300 frame with the flare centre at (cx, cy) and the light
/// at (lx, ly).
std::unique_ptr<TestFrame> frameWith(int depth, float cx, float cy, float lx, float ly)
{
    auto frame = std::make_unique<TestFrame>(400, 300, depth);
    QFRenderContext& context = frame->context();
    context.centreX = cx;
    context.centreY = cy;
    context.lightX = lx;
    context.lightY = ly;
    return frame;
}

using Change = std::function<void(QFElementRecord&)>;
using Renderer = bool (*)(const QFElementRecord&, QFRenderContext&);

/// Renders the element of `type` after `change` into a fresh frame.
std::unique_ptr<TestFrame> rendered(Renderer render, std::int16_t type, const Change& change, int depth = 8,
                                    float lx = 260.0f, float ly = 130.0f)
{
    auto frame = frameWith(depth, 200.0f, 150.0f, lx, ly);
    QFElementRecord element = defaults(type);
    change(element);
    EXPECT_TRUE(render(element, frame->context()));
    return frame;
}

struct Pixel {
    int x;
    int y;
};

std::vector<Pixel> litPixels(const TestFrame& frame)
{
    std::vector<Pixel> lit;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.colour(x, y, 0) + frame.colour(x, y, 1) + frame.colour(x, y, 2) > 0.0) {
                lit.push_back({x, y});
            }
        }
    }
    return lit;
}

bool everyPixelGrey(const TestFrame& frame)
{
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.colour(x, y, 0) != frame.colour(x, y, 1) || frame.colour(x, y, 1) != frame.colour(x, y, 2)) {
                return false;
            }
        }
    }
    return true;
}

/// The colour a flat fill of byte colour c leaves on a black channel.
double flatOnBlack(int c, int depth)
{
    switch (depth) {
    case 8:
        return c;
    case 16:
        // The 16-bit source is c × 256, screened.
        return static_cast<double>(65535 - ((std::int64_t{65535} * (65535 - c * 256)) >> 16));
    default:
        return static_cast<double>(1.0f - (1.0f - static_cast<float>(c) / 255.0f));
    }
}

void expectPixel(const TestFrame& frame, int x, int y, const int (&rgb)[3], int depth)
{
    for (int c = 0; c < 3; ++c) {
        if (depth == 32) {
            EXPECT_FLOAT_EQ(static_cast<float>(frame.colour(x, y, c)), static_cast<float>(flatOnBlack(rgb[c], depth)))
                << x << " " << y << " channel " << c;
        } else {
            EXPECT_EQ(frame.colour(x, y, c), flatOnBlack(rgb[c], depth)) << x << " " << y << " channel " << c;
        }
    }
}

TEST(SinglePoly, FillsItsMiddleWithTheBrightnessTwice)
{
    // At (170, 160): 0.27 × 0.27 × (255, 200, 150), truncated.
    for (const int depth : {8, 16, 32}) {
        const auto frame = rendered(&renderSinglePoly, kQFSinglePoly, [](QFElementRecord&) {}, depth);
        expectPixel(*frame, 170, 160, {18, 14, 10}, depth);
    }
}

struct CentreFade {
    std::int16_t count;
    bool atCentre;
    bool visible; ///< as without the fade; otherwise nothing
};

TEST(SinglePoly, CentreFadeDimsNearOrFarFromTheFlareCentre)
{
    // The element on the flare centre (d = 0), or 270 pixels (more than half
    // the width) away from it.
    const CentreFade cases[] = {
        {50, true, true}, {50, false, true}, {0, true, false}, {0, false, true}, {100, true, true}, {100, false, false},
    };
    for (const CentreFade& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.atCentre ? " at the centre" : " far"));
        const auto frame = [&c](bool fade) {
            auto f = frameWith(8, 50.0f, 150.0f, 320.0f, 150.0f);
            QFElementRecord element = defaults(kQFSinglePoly);
            element.position = c.atCentre ? 0.0f : 1.0f;
            element.count = c.count;
            element.check2 = fade ? 1 : 0;
            EXPECT_TRUE(renderSinglePoly(element, f->context()));
            return f;
        };
        const auto faded = frame(true);
        if (c.visible) {
            EXPECT_TRUE(faded->samePixels(*frame(false)));
        } else {
            EXPECT_TRUE(litPixels(*faded).empty());
        }
    }
}

TEST(SinglePoly, CentreFadeRatesBetweenTheEndsDimByTheirOwnAmount)
{
    // The rate divides as reals: count 80 gives v = 0.6. A red 124 polygon
    // at 1.4 times the light's distance of 55 pixels (u = 77 / 200 = 0.385)
    // keeps (1 - 0.6) + (1 - 0.385) × 0.6 = 0.769 of its level: 95.
    const auto frame = [](std::int16_t count, bool fade) {
        auto f = frameWith(16, 200.0f, 150.0f, 255.0f, 150.0f);
        QFElementRecord element = defaults(kQFSinglePoly);
        element.position = 1.4f;
        element.brightness = 1.0f;
        element.color1.r = 124;
        element.textureId = 0;
        element.count = count;
        element.check2 = fade ? 1 : 0;
        EXPECT_TRUE(renderSinglePoly(element, f->context()));
        return f;
    };
    EXPECT_EQ(frame(80, true)->colour(277, 150, 0), flatOnBlack(95, 16));
    EXPECT_EQ(frame(80, false)->colour(277, 150, 0), flatOnBlack(124, 16));
    // Every rate between the ends is a fade of its own.
    double previous = flatOnBlack(124, 16) + 1.0;
    for (const std::int16_t count : std::initializer_list<std::int16_t>{51, 60, 70, 80, 90, 99}) {
        const double red = frame(count, true)->colour(277, 150, 0);
        EXPECT_LT(red, previous) << count;
        previous = red;
    }
}

/// The share of its level a centre fade leaves an element at `count`, u
/// being its distance from the flare centre as a fraction of half the
/// frame's width (at most 1).
float centreFade(std::int16_t count, float u)
{
    const float v = static_cast<float>(count - 50) / 50.0f;
    return (1.0f - std::fabs(v)) + (v < 0.0f ? std::fabs(v) * u : (1.0f - u) * v);
}

TEST(SinglePoly, CentreFadesAsTheImageSpriteDoesAtEveryRate)
{
    // Both elements white and at level 1 at the same place on the axis of a
    // float frame: the polygon's colour byte is trunc(255 × fade); the
    // sprite is tinted by that byte and its level is the fade again.
    std::vector<std::uint8_t> white(8 * 8 * 4, 255);
    const QFElementImage image{kImageFormatBGRA, 8, 8, 8 * 4, white.data()};
    for (const float position : {0.5f, 1.4f, 3.0f}) {
        const float distance = 55.0f * std::fabs(position);
        const float u = distance / 400.0f > 0.5f ? 1.0f : 2.0f * distance / 400.0f;
        const int x = static_cast<int>(200.0f + distance);
        for (int count = 0; count <= 100; ++count) {
            SCOPED_TRACE("position " + std::to_string(position) + ", count " + std::to_string(count));
            const auto rate = static_cast<std::int16_t>(count);
            const float fade = centreFade(rate, u);
            const double byte = std::trunc(std::min(255.0f, fade * 255.0f));

            auto poly = frameWith(32, 200.0f, 150.0f, 255.0f, 150.0f);
            QFElementRecord polygon = defaults(kQFSinglePoly);
            polygon.position = position;
            polygon.brightness = 1.0f;
            polygon.color1 = {255, 255, 255, 0};
            polygon.textureId = 0;
            polygon.count = rate;
            polygon.check2 = 1;
            ASSERT_TRUE(renderSinglePoly(polygon, poly->context()));
            EXPECT_NEAR(poly->colour(x, 150, 0), flatOnBlack(static_cast<int>(byte), 32), 1e-6);

            auto sprite = frameWith(32, 200.0f, 150.0f, 255.0f, 150.0f);
            QFElementRecord picture = defaults(kQFImageSprite);
            picture.position = position;
            picture.brightness = 1.0f;
            picture.scale = 1.0f;
            picture.ext[0] = 1.0f;
            picture.color1 = {255, 255, 255, 0};
            picture.count = rate;
            picture.sides = 1;
            picture.image = image;
            picture.image.imagePixels = static_cast<std::uint8_t*>(std::malloc(white.size()));
            ASSERT_NE(picture.image.imagePixels, nullptr);
            std::memcpy(picture.image.imagePixels, white.data(), white.size());
            ASSERT_TRUE(renderImageSprite(picture, sprite->context()));
            EXPECT_NEAR(sprite->colour(x, 150, 0), byte / 255.0 * fade, 2.0 / 255.0);
        }
    }
}

TEST(SinglePoly, TooFewSidesDrawNothing)
{
    for (const int sides : {2, 1, 0, -5, -32768}) {
        const auto frame = rendered(&renderSinglePoly, kQFSinglePoly,
                                    [sides](QFElementRecord& e) { e.sides = static_cast<std::int16_t>(sides); });
        EXPECT_TRUE(litPixels(*frame).empty()) << sides;
    }
    const auto triangle = rendered(&renderSinglePoly, kQFSinglePoly, [](QFElementRecord& e) { e.sides = 3; });
    EXPECT_FALSE(litPixels(*triangle).empty());
}

TEST(PolygonSpread, WithTheLightOnTheCentreThePolygonsLineUpVertically)
{
    // d = 0: every centre lies on x = 200, moved only by the vertical
    // spread; a polygon reaches at most 1.25 × (20 + 20) × 0.52 pixels out.
    const auto onCentre =
        rendered(&renderPolygonSpread, kQFPolySpread, [](QFElementRecord&) {}, 8, 200.0f, 150.0f);
    const std::vector<Pixel> lit = litPixels(*onCentre);
    ASSERT_FALSE(lit.empty());
    for (const Pixel& p : lit) {
        ASSERT_LT(std::fabs(p.x + 0.5 - 200.0), 27.0) << p.x;
    }
    // With the light away they spread along the axis.
    const auto away = rendered(&renderPolygonSpread, kQFPolySpread, [](QFElementRecord&) {});
    const std::vector<Pixel> spread = litPixels(*away);
    const auto [left, right] =
        std::minmax_element(spread.begin(), spread.end(), [](const Pixel& a, const Pixel& b) { return a.x < b.x; });
    EXPECT_GT(right->x - left->x, 80);
}

TEST(PolygonSpread, NegativeSeedsShareSizeAndHue)
{
    // A negative first seed gives every polygon the same axis place and
    // radius, negative second and third seeds the same colour: with the
    // light on the centre and no vertical spread they all light exactly the
    // pixels a single one lights.
    const Change shared = [](QFElementRecord& e) {
        e.seed1 = e.seed2 = e.seed3 = -1;
        e.ext[2] = 0.0f;
    };
    const auto many = rendered(&renderPolygonSpread, kQFPolySpread, shared, 8, 200.0f, 150.0f);
    const auto single = rendered(
        &renderPolygonSpread, kQFPolySpread,
        [&shared](QFElementRecord& e) {
            shared(e);
            e.count = 1;
        },
        8, 200.0f, 150.0f);
    const std::vector<Pixel> manyLit = litPixels(*many);
    const std::vector<Pixel> singleLit = litPixels(*single);
    ASSERT_FALSE(singleLit.empty());
    ASSERT_EQ(manyLit.size(), singleLit.size());
    for (std::size_t k = 0; k < manyLit.size(); ++k) {
        EXPECT_EQ(manyLit[k].x, singleLit[k].x);
        EXPECT_EQ(manyLit[k].y, singleLit[k].y);
    }

    // A negative colour seed keeps every polygon white; otherwise the hue
    // changes from polygon to polygon.
    for (const int depth : {8, 32}) {
        const auto grey =
            rendered(&renderPolygonSpread, kQFPolySpread, [](QFElementRecord& e) { e.seed3 = -1; }, depth);
        EXPECT_FALSE(litPixels(*grey).empty());
        EXPECT_TRUE(everyPixelGrey(*grey)) << depth;
        const auto tinted = rendered(&renderPolygonSpread, kQFPolySpread, [](QFElementRecord&) {}, depth);
        EXPECT_FALSE(everyPixelGrey(*tinted)) << depth;
    }
}

TEST(PolygonSpread, AFailedPolygonIsReportedAndTheOthersStillDraw)
{
    // Each polygon takes one block of points from the hook; the first one
    // fails, the later ones draw.
    const auto frame = frameWith(8, 200.0f, 150.0f, 260.0f, 130.0f);
    frame->snapshot();
    {
        const radial_test::RecordingAllocHook failing(1);
        EXPECT_FALSE(renderPolygonSpread(defaults(kQFPolySpread), frame->context()));
        EXPECT_GT(failing.requests(), 1);
    }
    EXPECT_GT(frame->changedBytes(), 0u);

    const auto none = frameWith(8, 200.0f, 150.0f, 260.0f, 130.0f);
    none->snapshot();
    QFElementRecord empty = defaults(kQFPolySpread);
    empty.count = 0;
    EXPECT_TRUE(renderPolygonSpread(empty, none->context()));
    EXPECT_EQ(none->changedBytes(), 0u);
}

/// Star Caustic with the light, and so the star, at (100.3, 150.4) and the
/// flare centre far to its right: full colour, its axis nearly horizontal
/// towards the centre, radius 40.
std::unique_ptr<TestFrame> star(const Change& change, int depth = 8)
{
    auto frame = frameWith(depth, 350.0f, 150.0f, 100.3f, 150.4f);
    QFElementRecord element = defaults(kQFStarCaustic);
    element.position = 1.0f;
    change(element);
    EXPECT_TRUE(renderStarCaustic(element, frame->context()));
    return frame;
}

TEST(StarCaustic, FillsItsCoreWithTheElementColour)
{
    // (20, 130, 100) × 0.87, truncated.
    for (const int depth : {8, 16, 32}) {
        const auto frame = star([](QFElementRecord&) {}, depth);
        expectPixel(*frame, 100, 150, {17, 113, 87}, depth);
        expectPixel(*frame, 100, 155, {17, 113, 87}, depth);
    }
}

TEST(StarCaustic, LobeCounts)
{
    const auto six = star([](QFElementRecord& e) { e.sides = 6; });
    EXPECT_FALSE(litPixels(*six).empty());
    // An odd count takes the next even one.
    EXPECT_TRUE(star([](QFElementRecord& e) { e.sides = 5; })->samePixels(*six));
    // None, or a negative count, draw nothing.
    for (const int sides : {0, -1, -5, -32768}) {
        EXPECT_TRUE(litPixels(*star([sides](QFElementRecord& e) { e.sides = static_cast<std::int16_t>(sides); }))
                        .empty())
            << sides;
    }
    // 32767 rounds up to 32768 lobes, which a 16-bit count cannot hold.
    EXPECT_FALSE(litPixels(*star([](QFElementRecord& e) { e.sides = 32767; })).empty());
}

TEST(StarCaustic, FacingTheFlareCentreFromItIsBlack)
{
    for (const int depth : {8, 32}) {
        const auto frame = frameWith(depth, 200.0f, 150.0f, 260.0f, 130.0f);
        QFElementRecord element = defaults(kQFStarCaustic);
        element.position = 0.0f;
        EXPECT_TRUE(renderStarCaustic(element, frame->context()));
        EXPECT_TRUE(litPixels(*frame).empty()) << depth;
    }
}

TEST(StarCaustic, AnamorphicDoublesTheWidth)
{
    // The flare centre straight below the star: its axis is vertical.
    const auto reach = [](bool anamorphic) {
        auto frame = frameWith(32, 200.0f, 250.0f, 200.0f, 60.0f);
        QFElementRecord element = defaults(kQFStarCaustic);
        element.position = 1.0f;
        element.check1 = anamorphic ? 1 : 0;
        EXPECT_TRUE(renderStarCaustic(element, frame->context()));
        int horizontal = 0;
        int vertical = 0;
        for (const Pixel& p : litPixels(*frame)) {
            horizontal = std::max(horizontal, std::abs(p.x - 200));
            vertical = std::max(vertical, std::abs(p.y - 60));
        }
        return std::pair{horizontal, vertical};
    };
    const auto [plainX, plainY] = reach(false);
    const auto [wideX, wideY] = reach(true);
    ASSERT_GT(plainX, 20);
    EXPECT_NEAR(wideX, 2 * plainX, 3);
    EXPECT_EQ(wideY, plainY);
}

TEST(StarCaustic, PointArraysComeFromTheHookAndGoBackOnFailure)
{
    const std::uint8_t white[4] = {255, 255, 255, 255};
    {
        // 32 lobes: four arrays of 33 floats.
        TestFrame frame(200, 100, 8);
        const radial_test::RecordingAllocHook hook;
        EXPECT_TRUE(drawStarCaustic(32, 30.0f, 0.0f, 100.0f, 50.0f, white, frame.context(), false));
        EXPECT_EQ(hook.requests(), 4);
        EXPECT_EQ(hook.largestRequest(), 33 * sizeof(float));
    }
    // Whichever array is missing, nothing is drawn and the others are
    // given back (the leak checker watches).
    for (const int failAt : {1, 2, 3, 4}) {
        TestFrame frame(200, 100, 8);
        frame.snapshot();
        const radial_test::RecordingAllocHook failing(failAt);
        EXPECT_FALSE(drawStarCaustic(32, 30.0f, 0.0f, 100.0f, 50.0f, white, frame.context(), false)) << failAt;
        EXPECT_EQ(frame.changedBytes(), 0u) << failAt;
    }
}

} // namespace
