// Obscuration of a light by the obscuration layer and by 3D layers.

#include "host/frame/CompositionFixture.h"
#include "host/frame/Obscuration3D.h"
#include "host/frame/ObscurationSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hosttest {
namespace {

/// An 8-bit layer world over `pixels` (alpha, red, green, blue).
struct Layer8 {
    Layer8(std::int32_t width, std::int32_t height)
        : pixels(static_cast<std::size_t>(width * height * 4), 0)
    {
        world.width = width;
        world.height = height;
        world.rowBytes = width * 4;
        world.data = pixels.data();
    }
    void set(std::int32_t x, std::int32_t y, std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        std::uint8_t* p = pixels.data() + (y * world.width + x) * 4;
        p[0] = a;
        p[1] = r;
        p[2] = g;
        p[3] = b;
    }
    std::vector<std::uint8_t> pixels;
    hostapi::World world{};
};

TEST(ObscurationSample, SourceSizeZeroSamplesThePixelUnderThePoint)
{
    Layer8 layer(5, 5);
    layer.set(2, 3, 200, 10, 20, 30);
    ObscurationSample sample = sampleObscuration(layer.world, FrameDepth::Bits8, 0.0, 2.7, 3.2, 0.0);
    EXPECT_EQ(200, sample.bits8[0]);
    EXPECT_EQ(30, sample.bits8[3]);
    // A point beside the layer samples the nearest edge pixel.
    layer.set(4, 0, 90, 0, 0, 0);
    sample = sampleObscuration(layer.world, FrameDepth::Bits8, 0.0, 40.0, -7.0, 0.0);
    EXPECT_EQ(90, sample.bits8[0]);
}

TEST(ObscurationSample, ThresholdZeroesAveragesBelowIt)
{
    // Threshold 50 % is 127.5 at 8 bits: 127 goes, 128 stays.
    Layer8 layer(2, 1);
    layer.set(0, 0, 127, 128, 255, 0);
    const ObscurationSample sample = sampleObscuration(layer.world, FrameDepth::Bits8, 0.0, 0.0, 0.0, 50.0);
    EXPECT_EQ(0, sample.bits8[0]);
    EXPECT_EQ(128, sample.bits8[1]);
    EXPECT_EQ(255, sample.bits8[2]);
}

TEST(ObscurationSample, LargeBoxesSumWithoutOverflow)
{
    // 301 × 301 values of 0xFFFF sum beyond 32 bits.
    constexpr std::int32_t kSide = 301;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kSide * kSide * 4), 0xFFFF);
    hostapi::World world{};
    world.flags = hostapi::kWorldDeep;
    world.width = kSide;
    world.height = kSide;
    world.rowBytes = kSide * 8;
    world.data = reinterpret_cast<std::uint8_t*>(pixels.data());
    const ObscurationSample sample = sampleObscuration(world, FrameDepth::Bits16, 150.0, 150.0, 150.0, 0.0);
    EXPECT_EQ(0xFFFF, sample.bits16[0]);
}

TEST(Obscuration3D, TheLineOfSightMeetsAPlaneOnlyBetweenItsEnds)
{
    const double a[3] = {0, 0, 10};
    const double b[3] = {5, 0, 10};
    const double c[3] = {0, 5, 10};
    struct Case {
        double from[3];
        double to[3];
        bool meets;
        double hit[3];
    };
    for (const Case& k : {Case{{1, 2, 0}, {1, 2, 20}, true, {1, 2, 10}}, Case{{0, 0, 0}, {4, 8, 40}, true, {1, 2, 10}},
                          Case{{0, 0, 0}, {0, 0, 5}, false, {}}, Case{{0, 0, 20}, {0, 0, 30}, false, {}},
                          Case{{0, 0, 0}, {10, 0, 0}, false, {}}, Case{{0, 0, 10}, {10, 0, 10}, false, {}},
                          Case{{0, 0, 0}, {0, 0, 10}, true, {0, 0, 10}}}) {
        double hit[3] = {-1, -1, -1};
        EXPECT_EQ(k.meets, segmentMeetsPlane(k.from, k.to, a, b, c, hit)) << k.to[0] << " " << k.to[2];
        if (k.meets) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_DOUBLE_EQ(k.hit[i], hit[i]) << i;
            }
        }
    }
}

class Obscuration3DTest : public CompositionTest {
protected:
    /// The light at (960, 540, 1000): 3000 in front of the default camera.
    LightRecord light()
    {
        addLight("Light", {960, 540, 1000});
        std::vector<LightRecord> lights;
        EXPECT_EQ(hostapi::kErrNone, enumerateLights(in(), *suites, in().currentTime, "Light", lights));
        EXPECT_EQ(1u, lights.size());
        return lights.empty() ? LightRecord{} : lights.front();
    }

    Obscuration3D measure(const LightRecord& light, double halfSize = 0.0, double threshold = 0.0)
    {
        Obscuration3D result{};
        EXPECT_EQ(hostapi::kErrNone,
                  measureObscuration(*host, in(), *suites, in().currentTime, light, halfSize, threshold, result));
        return result;
    }
};

TEST_F(Obscuration3DTest, TwoHalfTransparentLayersLetAQuarterThrough)
{
    addSolid("Pane A", {960, 540, 0}, 200, 200, 0.5);
    addSolid("Pane B", {960, 540, 500}, 200, 200, 0.5);
    const Obscuration3D result = measure(light());
    EXPECT_EQ(2, result.count);
    // Each pane's alpha is 128 of 255.
    EXPECT_DOUBLE_EQ((127.0 / 255.0) * (127.0 / 255.0), result.transmittance);
    EXPECT_NEAR(0.2480, result.transmittance, 5e-5);
    EXPECT_EQ(128, result.sample[0]);
    EXPECT_EQ(255, result.sample[1]);
}

TEST_F(Obscuration3DTest, OpacityScalesTheLayerAndIsReadInPercent)
{
    addSolid("Pane", {960, 540, 0}, 200, 200, 1.0).opacity = std::array<double, 1>{50.0};
    const LightRecord target = light();
    Obscuration3D result = measure(target);
    ASSERT_EQ(1, result.count);
    EXPECT_EQ(127, result.sample[0]);
    EXPECT_DOUBLE_EQ(128.0 / 255.0, result.transmittance);
    // Beyond 100 % a layer is still only opaque.
    scene().layers[0].opacity = std::array<double, 1>{250.0};
    result = measure(target);
    EXPECT_EQ(255, result.sample[0]);
    EXPECT_EQ(0.0, result.transmittance);
}

TEST_F(Obscuration3DTest, OnlyLayersTheLineOfSightCrossesInsideTheirFrameCount)
{
    // Its plane is crossed 390 pixels to the left of its frame: sampling
    // there would read its edge column.
    addSolid("Beside", {1400, 540, 500}, 100, 100, 1.0);
    // Beyond the light, and behind the camera.
    addSolid("Far", {960, 540, 1500}, 200, 200, 1.0);
    addSolid("Behind", {960, 540, -2500}, 200, 200, 1.0);
    // Not in 3D, video off.
    addSolid("Flat", {960, 540, 0}, 200, 200, 1.0).threeD = false;
    addSolid("Off", {960, 540, 0}, 200, 200, 1.0).videoOn = false;
    const Obscuration3D result = measure(light());
    EXPECT_EQ(0, result.count);
    EXPECT_EQ(1.0, result.transmittance);
}

TEST_F(Obscuration3DTest, ATurnedLayerIsCrossedAtItsOwnPixel)
{
    const LightRecord target = light();
    // 400 × 400 pixels, transparent but for a disc around its pixel
    // (200, 200), standing in the plane x = 960 with that pixel on the
    // line of sight, which runs inside the plane: no crossing.
    standin::SceneLayer turned{"Turned", "", 200, 200, 5, 400, 400};
    turned.threeD = true;
    turned.matrix = hostapi::Matrix4{{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 960, 340, 0, 1}};
    scene().layers.push_back(turned);
    EXPECT_EQ(0, measure(target).count);

    // Turned 45° towards the camera about the same pixel, it is crossed
    // there, on the disc.
    const double c = std::sqrt(0.5);
    scene().layers[1].matrix =
        hostapi::Matrix4{{c, 0, c, 0, 0, 1, 0, 0, -c, 0, c, 0, 960 - 200 * c, 340, 200 - 200 * c, 1}};
    const Obscuration3D result = measure(target);
    EXPECT_EQ(1, result.count);
    EXPECT_EQ(255, result.sample[0]);
}

} // namespace
} // namespace hosttest
