// The Random Fan's rays go through a line batch where they take the polygon
// path; whatever the batch leaves out, every fan must give the bytes of its
// rays drawn one by one as the element's rule says.
#include "render/base/QFNoise.h"
#include "render/elements/QFFanElements.h"
#include "render/raster/QFLine.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using radial_test::TestFrame;

/// The Random Fan's fan as its rule draws it: each ray with drawLine.
void raysAlone(QFRenderContext& context, float length, std::int16_t count, float strength, float x, float y,
               float angle, float phase)
{
    const int rays = 4 * std::max<int>(count, 1);
    const int middle = rays / 2;
    const float halfWidth = static_cast<float>(rays) * 0.5f;
    const auto reach = static_cast<float>(static_cast<int>(length * strength + length * 10.0f) / 2);
    const float base = angle * 0.0174407958984375f;
    for (int k = 0; k < rays; ++k) {
        const float theta = static_cast<float>(k - middle) * 0.0043487548828125f + base;
        const float tent = std::fabs(1.0f - std::fabs(static_cast<float>(middle - k) / halfWidth));
        const float twinkle = triangleWave(hashNoise(k + 100) + context.angle * 2.0f) + 0.1f;
        const float pick = static_cast<float>(k + 800) + phase * 100.0f + angle;
        const float weight = twinkle * hashNoiseAbs(static_cast<int>(pick)) * strength * (tent * tent);
        drawLine({x, y, x + std::sin(theta) * reach, y + std::cos(theta) * reach, weight * context.baseR, 1.8f,
                  weight * context.baseG, weight * context.baseB, 1},
                 context);
    }
}

TEST(RandomFanRays, GiveTheBytesOfEachRayDrawnAlone)
{
    // Wider than 1024 pixels, where the rays take the polygon path; a few
    // rows, as a band of a pass has.
    constexpr int kWidth = 1100;
    constexpr int kHeight = 48;
    struct Fan {
        float length;
        std::int16_t count;
        float strength;
        float angle;
        float phase;
    };
    // From dim to bright enough to turn the rows white, several fans on one
    // frame so that later ones meet white.
    const Fan fans[] = {{40.0f, 20, 0.2f, 30.0f, 0.0f},   {300.0f, 96, 30.0f, 95.0f, 0.0f},
                        {90.0f, 1, 3.0f, -60.0f, 0.5f},   {2000.0f, 60, 12.0f, 270.0f, 0.0f},
                        {15.0f, 40, 0.01f, 180.0f, 0.0f}, {500.0f, 80, 37.5f, 85.0f, 1.0f}};
    for (const int depth : {8, 16, 32}) {
        TestFrame batched(kWidth, kHeight, depth);
        TestFrame alone(kWidth, kHeight, depth);
        for (TestFrame* frame : {&batched, &alone}) {
            frame->context().baseR = 0.9f;
            frame->context().baseG = 0.6f;
            frame->context().baseB = 0.3f;
            frame->context().angle = 0.7f;
        }
        for (const Fan& fan : fans) {
            EXPECT_TRUE(drawRandomFanRays(batched.context(), fan.length, fan.count, fan.strength, 520.0f, 20.0f,
                                          fan.angle, fan.phase));
            raysAlone(alone.context(), fan.length, fan.count, fan.strength, 520.0f, 20.0f, fan.angle, fan.phase);
        }
        EXPECT_TRUE(batched.samePixels(alone)) << depth << " bits";
    }
}

} // namespace
