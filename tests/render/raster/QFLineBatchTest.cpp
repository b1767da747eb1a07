// A line batch leaves out only what cannot change a pixel, so it must give
// the bytes of the polygon path line by line: over frames with white,
// nearly white, brighter than white and dark pixels, at every depth, with
// and without alpha, clipped to bands and tiles, for lines of every length,
// direction, fade and brightness (dark enough to change nothing at 8 bits,
// bright enough to turn the frame white as they go). The ray fans drawn
// through it give the bytes of each ray drawn alone.
#include "render/raster/QFLine.h"
#include "render/raster/QFLineBatch.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

using radial_test::TestFrame;

/// Channel c of pixel (x, y) in the depth's units, 1.0 for white; values
/// above 1 stay above white in float frames.
using Paint = std::function<double(int x, int y, int c)>;

/// Writes `paint` into every pixel of the frame (its clip is then the whole
/// frame).
void paintFrame(TestFrame& frame, const Paint& paint)
{
    frame.setClip(0, 0, frame.width(), frame.height());
    const QFRenderContext& context = frame.context();
    const int channelBytes = context.bitDepth / 8;
    const int firstColour = context.bytesPerPixel == 4 * channelBytes ? 1 : 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            std::uint8_t* const pixel = context.pixels + static_cast<std::ptrdiff_t>(y) * context.rowBytes +
                                        static_cast<std::ptrdiff_t>(x) * context.bytesPerPixel;
            for (int c = 0; c < 3; ++c) {
                std::uint8_t* const channel = pixel + (firstColour + c) * channelBytes;
                const double v = paint(x, y, c);
                if (context.bitDepth == 8) {
                    *channel = static_cast<std::uint8_t>(std::min(255.0, v * 255.0));
                } else if (context.bitDepth == 16) {
                    const auto value = static_cast<std::uint16_t>(std::min(65535.0, v * 65535.0));
                    std::memcpy(channel, &value, sizeof(value));
                } else {
                    const auto value = static_cast<float>(v);
                    std::memcpy(channel, &value, sizeof(value));
                }
            }
        }
    }
}

/// White columns and a white block, a channel or all three one step below
/// white, brighter than white (float only), and a dark pattern.
double background(int x, int y, int c, int depth)
{
    const double step = depth == 8 ? 1.0 / 255.0 : depth == 16 ? 1.0 / 65535.0 : 1.0e-7;
    if (x < 40 && y < 30) {
        return 1.0;
    }
    switch (x % 7) {
    case 0: return 1.0;
    case 1: return c == 2 ? 1.0 - step : 1.0;
    case 2: return 1.0 - step;
    case 3: return depth == 32 ? 1.5 : 1.0;
    default: return static_cast<double>((x * 37 + y * 11 + c * 5) % 97) / 96.0;
    }
}

/// Lines of every kind, the same list for every frame.
std::vector<QFLine> lines(int width, int height)
{
    std::vector<QFLine> all;
    std::uint32_t state = 12345;
    const auto next = [&state](float low, float high) {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    };
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const float brightness[] = {0.0f, 0.004f, 0.05f, 0.5f, 1.0f, 3.0f};
    for (int i = 0; i < 120; ++i) {
        const float colour = brightness[i % 6];
        const auto fade = static_cast<std::int16_t>(1 + i % 2);
        all.push_back({next(-0.5f * w, 1.5f * w), next(-0.5f * h, 1.5f * h), next(-0.5f * w, 1.5f * w),
                       next(-0.5f * h, 1.5f * h), colour, 1.8f, colour * 0.7f, colour * 0.4f, fade});
    }
    // A bright fan through one point, which turns its middle white.
    for (int i = 0; i < 40; ++i) {
        const float turn = static_cast<float>(i) * 0.05f;
        all.push_back({w * 0.6f, h * 0.5f, w * 0.6f + std::sin(turn) * 20000.0f, h * 0.5f + std::cos(turn) * 20000.0f,
                       2.0f, 1.8f, 2.0f, 2.0f, 1});
    }
    // Level, upright, pointlike, far and broken lines.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    all.push_back({-10.0f, h * 0.3f, w + 10.0f, h * 0.3f, 1.0f, 1.8f, 1.0f, 1.0f, 2});
    all.push_back({w * 0.7f, -9000.0f, w * 0.7f, h + 9000.0f, 1.0f, 1.8f, 0.5f, 0.1f, 1});
    all.push_back({w * 0.5f, h * 0.5f, w * 0.5f, h * 0.5f, 1.0f, 1.8f, 1.0f, 1.0f, 1});
    all.push_back({-30000.0f, -30000.0f, 30000.0f, 30000.0f, 0.8f, 1.8f, 0.8f, 0.8f, 2});
    all.push_back({w + 50.0f, 0.0f, w + 900.0f, h, 1.0f, 1.8f, 1.0f, 1.0f, 1});
    all.push_back({nan, 0.0f, w, h, 1.0f, 1.8f, 1.0f, 1.0f, 1});
    return all;
}

struct Clip {
    const char* name;
    int left;
    int top;
    int right;
    int bottom;
};

TEST(LineBatch, GivesTheBytesOfThePolygonPathLineByLine)
{
    constexpr int kWidth = 131;
    constexpr int kHeight = 77;
    const Clip clips[] = {
        {"frame", 0, 0, kWidth, kHeight}, {"band", 0, 23, kWidth, 31}, {"tile", 17, 9, 88, 60}, {"one row", 0, 40, kWidth, 41}};
    for (const int depth : {8, 16, 32}) {
        for (const int channels : {4, 3}) {
            for (const Clip& clip : clips) {
                TestFrame batched(kWidth, kHeight, depth, channels);
                TestFrame alone(kWidth, kHeight, depth, channels);
                const Paint paint = [depth](int x, int y, int c) { return background(x, y, c, depth); };
                paintFrame(batched, paint);
                paintFrame(alone, paint);
                batched.setClip(clip.left, clip.top, clip.right, clip.bottom);
                alone.setClip(clip.left, clip.top, clip.right, clip.bottom);
                batched.snapshot();
                QFLineBatch batch(batched.context());
                for (const QFLine& line : lines(kWidth, kHeight)) {
                    batch.draw(line);
                    drawWideLine(line, alone.context());
                }
                EXPECT_TRUE(batched.samePixels(alone)) << depth << " bits, " << channels << " channels, " << clip.name;
                EXPECT_TRUE(batched.changesStayInClipColours()) << depth << " bits, " << clip.name;
                EXPECT_GT(batched.changedBytes(), 0u) << depth << " bits, " << clip.name;
            }
        }
    }
}

TEST(LineBatch, RayFansGiveTheBytesOfEachRayDrawnAlone)
{
    constexpr int kWidth = 140;
    constexpr int kHeight = 90;
    struct Fan {
        float length;
        int count;
        float gain;
        float turn;
        float colour;
    };
    // Dim to bright enough to turn the frame white; later fans meet white.
    const Fan fans[] = {{20.0f, 40, 0.2f, 0.0f, 0.5f}, {60.0f, 270, 40.0f, 0.3f, 1.0f}, {5.0f, 1, 1.0f, -2.0f, 0.9f},
                        {90.0f, 120, 8.0f, 1.7f, 0.7f}, {30.0f, 60, 0.001f, 0.5f, 0.2f}};
    for (const int depth : {8, 16, 32}) {
        TestFrame batched(kWidth, kHeight, depth);
        TestFrame alone(kWidth, kHeight, depth);
        for (const Fan& fan : fans) {
            EXPECT_TRUE(drawRayFan(fan.length, fan.count, fan.gain, 70.0f, 40.0f, fan.turn, batched.context(),
                                   fan.colour, fan.colour * 0.8f, fan.colour * 0.5f));
            // The fan's rule, each ray through the polygon path.
            const float reach = static_cast<float>(static_cast<int>(fan.length * fan.gain + fan.length * 10.0f) / 2);
            const float half = static_cast<float>(fan.count) / 2.0f;
            for (int i = 0; i < fan.count; ++i) {
                const float angle = static_cast<float>(i) / 255.0f + fan.turn * 6.2831855f;
                const float tent = 1.0f - std::fabs(static_cast<float>(fan.count / 2 - i) / half);
                const float w = fan.gain * (tent * tent);
                const auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
                const float r = fan.colour;
                const float g = fan.colour * 0.8f;
                const float b = fan.colour * 0.5f;
                drawWideLine({70.0f, 40.0f, 70.0f + std::sin(angle) * reach, 40.0f + std::cos(angle) * reach,
                              unit(w * r * r), 1.8f, unit(w * g * g), unit(w * b * b), 1},
                             alone.context());
            }
        }
        EXPECT_TRUE(batched.samePixels(alone)) << depth << " bits";
    }
}

} // namespace
