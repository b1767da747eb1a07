// Which way the caustics turn, and where the fans put the mirror images of
// their segments, against what the elements' own formulas say: a sign
// slipped in a rotation or a reflection moves light to a place named here.
#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace {

using radial_test::TestFrame;

constexpr double kPi = 3.14159265358979323846;

QFElementRecord defaults(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    return element;
}

/// A black float frame with the flare centre at (cx, cy) and the light at
/// (lx, ly).
std::unique_ptr<TestFrame> floatFrame(int width, int height, float cx, float cy, float lx, float ly)
{
    auto frame = std::make_unique<TestFrame>(width, height, 32);
    QFRenderContext& context = frame->context();
    context.centreX = cx;
    context.centreY = cy;
    context.lightX = lx;
    context.lightY = ly;
    return frame;
}

/// The light of a region of a frame, summed and placed: its total, its
/// centroid and the direction of its long axis (radians, x right, y down,
/// modulo π).
struct LightMoments {
    double total = 0.0;
    double x = 0.0;
    double y = 0.0;
    double axis = 0.0;
};

/// Moments of `weight(x, y)` over every pixel, each pixel's light at (x, y):
/// the engine's lines and sweeps put a pixel's centre on whole coordinates.
LightMoments momentsOf(const TestFrame& frame, const std::function<double(int, int)>& weight)
{
    double sum = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const double w = weight(x, y);
            const auto px = static_cast<double>(x);
            const auto py = static_cast<double>(y);
            sum += w;
            sx += w * px;
            sy += w * py;
            sxx += w * px * px;
            syy += w * py * py;
            sxy += w * px * py;
        }
    }
    LightMoments m;
    m.total = sum;
    if (sum <= 0.0) {
        return m;
    }
    m.x = sx / sum;
    m.y = sy / sum;
    const double cxx = sxx / sum - m.x * m.x;
    const double cyy = syy / sum - m.y * m.y;
    const double cxy = sxy / sum - m.x * m.y;
    m.axis = 0.5 * std::atan2(2.0 * cxy, cxx - cyy);
    return m;
}

/// How far apart two directions are, ignoring which way they point
/// (radians, 0 to π / 2).
double axisDifference(double a, double b)
{
    return std::fabs(std::remainder(a - b, kPi));
}

/// How far apart two directions are (radians, 0 to π).
double directionDifference(double a, double b)
{
    return std::fabs(std::remainder(a - b, 2.0 * kPi));
}

double degrees(double radians)
{
    return radians * 180.0 / kPi;
}

/// A 400 × 400 float frame with the flare centre in its middle and the
/// light, where the caustics below sit (position 1), (dx, dy) from it on
/// the way to the flare centre: atan2(dy, dx) is the direction the element
/// turns to. Whole coordinates keep the element's symmetric parts symmetric
/// on the pixel grid.
std::unique_ptr<TestFrame> causticFrame(int dx, int dy)
{
    return floatFrame(400, 400, 200.0f, 200.0f, static_cast<float>(200 - dx), static_cast<float>(200 - dy));
}

/// Directions to the flare centre, none along the frame's axes, where
/// turning the other way would look the same.
struct Towards {
    int dx;
    int dy;
};
constexpr Towards kTowards[] = {{100, 36}, {60, 104}, {-85, 85}, {-42, -115}, {110, -64}};

TEST(StarCausticTurn, ItsCoreLiesAcrossTheWayToTheFlareCentre)
{
    // The core is the flat polygon of the inner points (0.25 r sin³A,
    // 0.04 r cos³A), turned by φ = (θ × 57.2 + 90) / 57.29578 where θ =
    // atan2(dy, dx): its long axis, the local x axis, points along
    // (cos φ, sin φ) with y down.
    for (const Towards& t : kTowards) {
        const double theta = std::atan2(t.dy, t.dx);
        const auto frame = causticFrame(t.dx, t.dy);
        QFElementRecord element = defaults(kQFStarCaustic);
        element.position = 1.0f;
        element.scale = 2.0f; // r = 400 / 10 × 2 = 80: a core 40 × 6.4
        ASSERT_TRUE(renderStarCaustic(element, frame->context()));
        double peak = 0.0;
        for (int y = 0; y < frame->height(); ++y) {
            for (int x = 0; x < frame->width(); ++x) {
                peak = std::max(peak, frame->colour(x, y, 1));
            }
        }
        ASSERT_GT(peak, 0.0);
        const LightMoments core = momentsOf(
            *frame, [&](int x, int y) { return frame->colour(x, y, 1) >= 0.999 * peak ? 1.0 : 0.0; });
        const double phi = (theta * 57.2 + 90.0) / 57.29578;
        EXPECT_LT(degrees(axisDifference(core.axis, phi)), 1.0) << degrees(theta);
    }
}

TEST(EllipticalCausticTurn, ItsArchBulgesTowardsTheFlareCentreAndItsRimLiesAcross)
{
    // The caustic is swept with G = −(90 − θ × 57.2) / 57.2: its v axis,
    // along which the lift raises the arch, points along (−sin G, cos G),
    // θ itself give or take 0.2°. The rest of the caustic and the whole rim
    // are symmetric about the element's centre, so the light's centroid
    // lies off the centre towards the flare centre. The rim ellipse, of
    // aspect (3 − k) / 3 at θ × 57.2 + 90 degrees (turned by dividing by
    // 57.2), is narrow along θ: its long axis lies at θ + 90 / 57.2 radians.
    for (const Towards& t : kTowards) {
        const double theta = std::atan2(t.dy, t.dx);
        const auto frame = causticFrame(t.dx, t.dy);
        QFElementRecord element = defaults(kQFEllipticalCaustic);
        element.position = 1.0f;
        element.scale = 0.7f; // the rim, 1.2 × 400 × 0.125 × 0.7 = 42 out, stays in the frame
        ASSERT_TRUE(renderEllipticalCaustic(element, frame->context()));
        const LightMoments all = momentsOf(*frame, [&](int x, int y) {
            return frame->colour(x, y, 0) + frame->colour(x, y, 1) + frame->colour(x, y, 2);
        });
        const double offsetX = all.x - (200 - t.dx);
        const double offsetY = all.y - (200 - t.dy);
        const double g = -(90.0 - theta * 57.2) / 57.2;
        EXPECT_GT(std::hypot(offsetX, offsetY), 0.1) << degrees(theta);
        EXPECT_LT(degrees(directionDifference(std::atan2(offsetY, offsetX), std::atan2(std::cos(g), -std::sin(g)))),
                  2.0)
            << degrees(theta);
        EXPECT_LT(degrees(axisDifference(all.axis, theta + 90.0 / 57.2)), 0.5) << degrees(theta);
    }
}

/// The light of channel `c` on each side of the line through (x0, y0)
/// along the unit direction (ux, uy): on its right (with y down, the side
/// the direction turned by +90° points to) and on its left.
std::pair<LightMoments, LightMoments> sidesOf(const TestFrame& frame, int c, double x0, double y0, double ux,
                                              double uy)
{
    const auto side = [&](bool right) {
        return momentsOf(frame, [&](int x, int y) {
            const double across = (y - y0) * ux - (x - x0) * uy;
            return (right ? across > 0.0 : across < 0.0) ? frame.colour(x, y, c) : 0.0;
        });
    };
    return {side(true), side(false)};
}

TEST(ChromaFanMirror, EachSegmentsTwinLiesAtItsPointReflectionThroughTheElement)
{
    // One ray (density 0) of one segment, the element at the light P =
    // (260, 130), angle 30: the ray runs along (−sin O, cos O) with O = 30 /
    // −57.29578, i.e. (0.5, 0.866), from Hr = (201 − 1) / 2000 × 400 = 40 to
    // Hr + I = 40 + 400 × 0.15 = 100 pixels out. Its twin runs from −40 to
    // −100 along the same line. Softness 25 shifts red a quarter segment in
    // and blue a quarter out, on both halves.
    const auto frame = floatFrame(400, 300, 200.0f, 150.0f, 260.0f, 130.0f);
    QFElementRecord element = defaults(kQFChromaFan);
    element.position = 1.0f;
    element.sides = 0;
    element.count = 1;
    element.check2 = 0;
    element.seed1 = 0;
    element.seed2 = 201;
    element.angle = 30.0f;
    element.scale = 1.0f;
    element.softness = 25.0f;
    element.color1 = {255, 255, 255, 255};
    ASSERT_TRUE(renderChromaFan(element, frame->context()));

    const double ux = std::sin(30.0 / 57.29578);
    const double uy = std::cos(30.0 / 57.29578);
    const double shift[3] = {-15.0, 0.0, 15.0}; // red, green, blue: ∓ 25 % of 60
    for (int c = 0; c < 3; ++c) {
        // Split across the ray at P: the segment ahead, its twin behind.
        const auto [ahead, behind] = sidesOf(*frame, c, 260.0, 130.0, uy, -ux);
        const double middle = 70.0 + shift[c];
        ASSERT_GT(ahead.total, 0.0) << c;
        EXPECT_NEAR(ahead.x, 260.0 + middle * ux, 0.5) << c;
        EXPECT_NEAR(ahead.y, 130.0 + middle * uy, 0.5) << c;
        EXPECT_NEAR(behind.x, 260.0 - middle * ux, 0.5) << c;
        EXPECT_NEAR(behind.y, 130.0 - middle * uy, 0.5) << c;
        EXPECT_NEAR(behind.total / ahead.total, 1.0, 0.01) << c;
    }
}

TEST(ChromaHoopMirror, EachSpokesTwinLiesMirroredAcrossTheFlareAxis)
{
    // Noise 2 gives k = 0: the two spokes of a step turn by +K and −K about
    // P, mirror images across the line from the light through P and the
    // flare centre, and so are the hoop's two halves.
    const struct {
        const char* axis;
        float lightX;
        float lightY;
    } cases[] = {{"horizontal", 280.0f, 150.0f}, {"vertical", 200.0f, 70.0f}, {"diagonal", 260.0f, 210.0f}};
    for (const auto& c : cases) {
        const auto frame = floatFrame(400, 300, 200.0f, 150.0f, c.lightX, c.lightY);
        QFElementRecord element = defaults(kQFChromaHoop);
        element.sides = 2;
        element.color1 = {255, 255, 255, 255};
        ASSERT_TRUE(renderChromaHoop(element, frame->context()));
        const double length = std::hypot(c.lightX - 200.0, c.lightY - 150.0);
        const double ux = (c.lightX - 200.0) / length;
        const double uy = (c.lightY - 150.0) / length;
        for (int channel = 0; channel < 3; ++channel) {
            const auto [right, left] = sidesOf(*frame, channel, 200.0, 150.0, ux, uy);
            ASSERT_GT(right.total, 0.0) << c.axis;
            // Give or take the half pixel by which the line scan places its
            // rows: pixels on the axis itself belong to neither half.
            EXPECT_NEAR(left.total / right.total, 1.0, 0.04) << c.axis << ", channel " << channel;
            // The left half's centroid reflected across the axis is the
            // right half's; both lie well off the axis.
            const double along = (left.x - 200.0) * ux + (left.y - 150.0) * uy;
            const double across = (left.y - 150.0) * ux - (left.x - 200.0) * uy;
            EXPECT_LT(across, -5.0) << c.axis;
            EXPECT_NEAR(right.x, 200.0 + along * ux + across * uy, 1.0) << c.axis << ", channel " << channel;
            EXPECT_NEAR(right.y, 150.0 + along * uy - across * ux, 1.0) << c.axis << ", channel " << channel;
        }
    }
}

} // namespace
