// Chroma Fan, Chroma Hoop, Aperture Reflection and Random Fan: the values
// that switch them off, the geometry that the element's values choose, and
// the fans and the value noise they are built from.
#include "flare/QFElementType.h"
#include "render/base/QFNoise.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFFanElements.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using radial_test::TestFrame;

QFElementRecord defaults(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    return element;
}

/// A black frame with the flare centre at (cx, cy) and the light at (lx, ly).
std::unique_ptr<TestFrame> frameWith(int width, int height, int depth, float cx, float cy, float lx, float ly)
{
    auto frame = std::make_unique<TestFrame>(width, height, depth);
    QFRenderContext& context = frame->context();
    context.centreX = cx;
    context.centreY = cy;
    context.lightX = lx;
    context.lightY = ly;
    return frame;
}

struct Pixel {
    int x;
    int y;
};

/// Pixels with any colour.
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

/// The sum of every colour channel.
double totalLight(const TestFrame& frame)
{
    double sum = 0.0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            sum += frame.colour(x, y, 0) + frame.colour(x, y, 1) + frame.colour(x, y, 2);
        }
    }
    return sum;
}

/// True when red, green and blue are equal in every pixel.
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

/// Renders `render` with the element after `change` into a fresh frame.
using Renderer = bool (*)(const QFElementRecord&, QFRenderContext&);

std::unique_ptr<TestFrame> rendered(Renderer render, std::int16_t type,
                                    const std::function<void(QFElementRecord&)>& change, int depth = 8)
{
    auto frame = frameWith(400, 300, depth, 200.0f, 150.0f, 260.0f, 130.0f);
    QFElementRecord element = defaults(type);
    change(element);
    EXPECT_TRUE(render(element, frame->context()));
    return frame;
}

TEST(SmoothNoise, BlendsTheHashOfTheNeighbouringWholeNumbers)
{
    // hashNoise(1) + (hashNoise(2) − hashNoise(1)) × 0.5, by hand.
    EXPECT_FLOAT_EQ(smoothNoise(1.5f), 0.03362992f);
    for (const int n : {0, 1, 7, 800, 12345}) {
        const auto x = static_cast<float>(n);
        EXPECT_EQ(smoothNoise(x), hashNoise(n)) << n;
        const float low = std::min(hashNoise(n), hashNoise(n + 1));
        const float high = std::max(hashNoise(n), hashNoise(n + 1));
        for (const float part : {0.25f, 0.5f, 0.75f}) {
            EXPECT_GE(smoothNoise(x + part), low);
            EXPECT_LE(smoothNoise(x + part), high);
        }
        // Continuous at the whole number from below.
        EXPECT_NEAR(smoothNoise(x + 1.0f - 1e-3f), hashNoise(n + 1), 3e-3f) << n;
    }
}

TEST(ChromaFan, NoCyclesDrawNothingAndNoDensityDrawsOneRay)
{
    for (const int count : {0, -3}) {
        const auto frame = rendered(&renderChromaFan, kQFChromaFan, [count](QFElementRecord& e) {
            e.count = static_cast<std::int16_t>(count);
        });
        EXPECT_TRUE(litPixels(*frame).empty()) << count;
    }

    // sides 0: one ray and its mirror image, a straight line through P.
    const auto one = rendered(&renderChromaFan, kQFChromaFan, [](QFElementRecord& e) {
        e.sides = 0;
        e.check2 = 0;
        e.brightness = 5.0f;
    });
    const std::vector<Pixel> lit = litPixels(*one);
    ASSERT_FALSE(lit.empty());
    const Pixel far = *std::max_element(lit.begin(), lit.end(), [](const Pixel& a, const Pixel& b) {
        return std::hypot(a.x - 260, a.y - 130) < std::hypot(b.x - 260, b.y - 130);
    });
    const double dx = far.x - 260;
    const double dy = far.y - 130;
    const double length = std::hypot(dx, dy);
    ASSERT_GT(length, 20.0);
    int ahead = 0;
    int behind = 0;
    for (const Pixel& p : lit) {
        const double ox = p.x + 0.5 - 260.0;
        const double oy = p.y + 0.5 - 130.0;
        EXPECT_LT(std::fabs(ox * dy - oy * dx) / length, 3.5) << p.x << " " << p.y;
        (ox * dx + oy * dy > 0.0 ? ahead : behind) += 1;
    }
    EXPECT_GT(ahead, 20);
    EXPECT_GT(behind, 20);

    // sides 1 spreads 30 rays over the fan's angle: off any one line.
    const auto thirty = rendered(&renderChromaFan, kQFChromaFan, [](QFElementRecord& e) { e.sides = 1; });
    EXPECT_GT(litPixels(*thirty).size(), lit.size() * 3);
}

TEST(ChromaFan, SoftnessSeparatesTheColourFringes)
{
    // Without softness the red, green and blue lines of a segment fall on
    // one another: white elements stay grey everywhere.
    for (const int depth : {8, 32}) {
        const auto together = rendered(
            &renderChromaFan, kQFChromaFan, [](QFElementRecord& e) { e.softness = 0.0f; }, depth);
        EXPECT_GT(totalLight(*together), 0.0);
        EXPECT_TRUE(everyPixelGrey(*together)) << depth;
        const auto apart = rendered(&renderChromaFan, kQFChromaFan, [](QFElementRecord&) {}, depth);
        EXPECT_FALSE(everyPixelGrey(*apart)) << depth;
    }
}

/// Each channel's light-weighted mean distance from (x, y).
std::array<double, 3> channelDistances(const TestFrame& frame, double x, double y)
{
    std::array<double, 3> weighted{};
    std::array<double, 3> light{};
    for (int row = 0; row < frame.height(); ++row) {
        for (int column = 0; column < frame.width(); ++column) {
            const double distance = std::hypot(column + 0.5 - x, row + 0.5 - y);
            for (std::size_t c = 0; c < 3; ++c) {
                const double v = frame.colour(column, row, static_cast<int>(c));
                weighted[c] += v * distance;
                light[c] += v;
            }
        }
    }
    return {weighted[0] / light[0], weighted[1] / light[1], weighted[2] / light[2]};
}

TEST(ChromaFan, RedFringeLiesNearerTheElementAndBlueFarther)
{
    // One ray straight down from the element at the light (260, 130) and its
    // reflection up: segments of 20 pixels from 59.8 pixels out. Softness
    // 25 moves red a quarter segment back towards the element and blue a
    // quarter segment out, on both halves.
    const auto frame = rendered(
        &renderChromaFan, kQFChromaFan,
        [](QFElementRecord& e) {
            e.sides = 0;
            e.check2 = 0; // no taper: a single ray would have none left
            e.seed1 = 0;
            e.angle = 0.0f;
            e.color1 = {255, 255, 255, 255};
        },
        32);
    const auto distance = channelDistances(*frame, 260.5, 130.5);
    EXPECT_LT(distance[0] + 3.0, distance[1]);
    EXPECT_LT(distance[1] + 3.0, distance[2]);
}

TEST(ChromaHoop, ChromaSpreadScalesRedInwardsAndBlueOutwards)
{
    // Red runs from the light along u / Hs, blue along u × Hs, green along
    // u: with length ratio o = softness / 10 and A = (angle + 90) / 600,
    // Hs = A × o + 1 − A is above 1 for o > 1 and below it for o < 1.
    const struct {
        float softness;
        bool blueOutermost;
    } cases[] = {{12.0f, true}, {5.0f, false}};
    for (const auto& c : cases) {
        const auto frame = rendered(
            &renderChromaHoop, kQFChromaHoop,
            [&c](QFElementRecord& e) {
                e.softness = c.softness;
                e.angle = 30.0f;
                e.color1 = {255, 255, 255, 255};
            },
            32);
        const auto distance = channelDistances(*frame, 260.5, 130.5);
        if (c.blueOutermost) {
            EXPECT_LT(distance[0], distance[1]) << c.softness;
            EXPECT_LT(distance[1], distance[2]) << c.softness;
        } else {
            EXPECT_GT(distance[0], distance[1]) << c.softness;
            EXPECT_GT(distance[1], distance[2]) << c.softness;
        }
    }
}

TEST(ChromaHoop, ValuesThatDrawNothing)
{
    for (const int depth : {8, 16, 32}) {
        // No density; and softness 10, where every spoke has zero length.
        for (const auto& change : std::vector<std::function<void(QFElementRecord&)>>{
                 [](QFElementRecord& e) { e.count = 0; }, [](QFElementRecord& e) { e.count = -4; },
                 [](QFElementRecord& e) { e.softness = 10.0f; }}) {
            const auto frame = frameWith(400, 300, depth, 200.0f, 150.0f, 260.0f, 130.0f);
            frame->snapshot();
            QFElementRecord element = defaults(kQFChromaHoop);
            change(element);
            EXPECT_TRUE(renderChromaHoop(element, frame->context()));
            EXPECT_EQ(frame->changedBytes(), 0u) << depth;
        }
    }
    // With the light on the flare centre the hoop is black: nothing shows
    // under the screen blend.
    for (const int depth : {8, 32}) {
        const auto frame = frameWith(400, 300, depth, 200.0f, 150.0f, 200.0f, 150.0f);
        EXPECT_TRUE(renderChromaHoop(defaults(kQFChromaHoop), frame->context()));
        EXPECT_EQ(totalLight(*frame), 0.0) << depth;
    }
}

TEST(ChromaHoop, ChromaSpreadSeparatesTheColours)
{
    // Angle −90 gives a chroma spread of 0: red and blue lie on green.
    const auto together =
        rendered(&renderChromaHoop, kQFChromaHoop, [](QFElementRecord& e) { e.angle = -90.0f; }, 32);
    EXPECT_GT(totalLight(*together), 0.0);
    EXPECT_TRUE(everyPixelGrey(*together));
    const auto apart = rendered(&renderChromaHoop, kQFChromaHoop, [](QFElementRecord&) {}, 32);
    EXPECT_FALSE(everyPixelGrey(*apart));
}

/// Aperture Reflection at its defaults (reach 0.0609 W, edges moved out by
/// W / 20) with the light, and so the element, at (lightX, lightY) of a
/// 640 × 360 frame whose flare centre is in the middle.
std::unique_ptr<TestFrame> aperture(float lightX, float lightY, const std::function<void(QFElementRecord&)>& change,
                                    int depth = 8)
{
    auto frame = frameWith(640, 360, depth, 320.0f, 180.0f, lightX, lightY);
    QFElementRecord element = defaults(kQFApertureReflection);
    change(element);
    EXPECT_TRUE(renderApertureReflection(element, frame->context()));
    return frame;
}

TEST(ApertureReflection, SpokesGrowFromAnEdgeTheLightComesNear)
{
    // Far from every edge: nothing.
    EXPECT_TRUE(litPixels(*aperture(320.0f, 180.0f, [](QFElementRecord&) {})).empty());

    // On the left edge's line (x = −32) the spokes grow rightward from the
    // left edge, at most trunc(38.4 + 384) = 422 pixels long.
    const auto atLine = aperture(-32.0f, 180.0f, [](QFElementRecord&) {});
    const std::vector<Pixel> lit = litPixels(*atLine);
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(std::min_element(lit.begin(), lit.end(), [](auto& a, auto& b) { return a.x < b.x; })->x, 0);
    for (const Pixel& p : lit) {
        ASSERT_LT(p.x, 426);
    }

    // They are strongest there and weaken alike on both sides of the line.
    const auto inside = aperture(-17.0f, 180.0f, [](QFElementRecord&) {});
    const auto outside = aperture(-47.0f, 180.0f, [](QFElementRecord&) {});
    EXPECT_GT(totalLight(*atLine), totalLight(*inside) * 1.05);
    EXPECT_TRUE(inside->samePixels(*outside));
}

TEST(ApertureReflection, CoreSpokesOfTheLeftEdgeCarryNoJitter)
{
    // Black outer spokes leave only the core. Noise (sides) changes the
    // core of the right edge, not that of the left one.
    const auto coreOnly = [](std::int16_t sides) {
        return [sides](QFElementRecord& e) {
            e.color1 = {0, 0, 0, 255};
            e.sides = sides;
        };
    };
    const auto leftCalm = aperture(-32.0f, 180.0f, coreOnly(3));
    const auto leftNoisy = aperture(-32.0f, 180.0f, coreOnly(19));
    EXPECT_GT(totalLight(*leftCalm), 0.0);
    EXPECT_TRUE(leftCalm->samePixels(*leftNoisy));
    const auto rightCalm = aperture(672.0f, 180.0f, coreOnly(3));
    const auto rightNoisy = aperture(672.0f, 180.0f, coreOnly(19));
    EXPECT_GT(totalLight(*rightCalm), 0.0);
    EXPECT_FALSE(rightCalm->samePixels(*rightNoisy));
    // Without "Do Core" nothing is left.
    EXPECT_EQ(totalLight(*aperture(-32.0f, 180.0f,
                                   [&](QFElementRecord& e) {
                                       coreOnly(3)(e);
                                       e.check2 = 0;
                                   })),
              0.0);
}

TEST(ApertureReflection, SpokeFansWithoutSpokesDrawNothing)
{
    // A negative spread gives a negative spoke count, however large: −65535
    // spokes would be 1 in 16 bits.
    for (const float spread : {-5.0f, -13107.0f, -1e30f}) {
        EXPECT_TRUE(litPixels(*aperture(-32.0f, 180.0f, [spread](QFElementRecord& e) { e.softness = spread; }))
                        .empty())
            << spread;
    }

    for (const std::int16_t count : {std::int16_t{0}, std::int16_t{-7}}) {
        TestFrame frame(200, 100, 8);
        frame.snapshot();
        EXPECT_TRUE(drawApertureSpokes(40.0f, count, 1.0f, 0.0f, 50.0f, -90.0f, frame.context(), 1.0f, 1.0f, 1.0f,
                                       0.1f, 1.0f, 30.0f));
        EXPECT_EQ(frame.changedBytes(), 0u);
    }
}

TEST(RandomFan, NoCountDrawsOnePairAndTheCallersColourStays)
{
    for (const int depth : {8, 16, 32}) {
        const auto one = rendered(&renderRandomFan, kQFRandomFan, [](QFElementRecord& e) { e.count = 1; }, depth);
        EXPECT_GT(totalLight(*one), 0.0);
        for (const int count : {0, -5}) {
            const auto none = rendered(
                &renderRandomFan, kQFRandomFan,
                [count](QFElementRecord& e) { e.count = static_cast<std::int16_t>(count); }, depth);
            EXPECT_TRUE(none->samePixels(*one)) << count << " at " << depth;
        }
    }
    TestFrame frame(300, 200, 8);
    QFRenderContext& context = frame.context();
    context.baseR = 0.3f;
    context.baseG = 0.4f;
    context.baseB = 0.5f;
    EXPECT_TRUE(renderRandomFan(defaults(kQFRandomFan), context));
    EXPECT_EQ(context.baseR, 0.3f);
    EXPECT_EQ(context.baseG, 0.4f);
    EXPECT_EQ(context.baseB, 0.5f);
}

TEST(RandomFan, RaysReachTheirTruncatedLength)
{
    // Length 10 at strength 1: trunc(10 + 100) / 2 = 55 pixels.
    for (const int depth : {8, 16, 32}) {
        TestFrame frame(300, 200, depth);
        EXPECT_TRUE(drawRandomFanRays(frame.context(), 10.0f, 10, 1.0f, 150.0f, 100.0f, 30.0f, 0.0f));
        double farthest = 0.0;
        for (const Pixel& p : litPixels(frame)) {
            farthest = std::max(farthest, std::hypot(p.x + 0.5 - 150.0, p.y + 0.5 - 100.0));
        }
        EXPECT_GT(farthest, 45.0) << depth;
        EXPECT_LT(farthest, 58.0) << depth;
    }
}

TEST(RandomFan, RayCountsDoNotWrapAt16Bits)
{
    // 4 × 16384 rays are 0 in 16 bits; in full they circle the origin.
    TestFrame frame(300, 200, 8);
    EXPECT_TRUE(drawRandomFanRays(frame.context(), 10.0f, 16384, 1.0f, 150.0f, 100.0f, 0.0f, 0.0f));
    const std::vector<Pixel> lit = litPixels(frame);
    EXPECT_TRUE(std::any_of(lit.begin(), lit.end(), [](const Pixel& p) { return p.x < 130; }));
    EXPECT_TRUE(std::any_of(lit.begin(), lit.end(), [](const Pixel& p) { return p.x > 170; }));
}

} // namespace
