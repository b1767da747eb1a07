// The narrow scan visits only the steps of a line that can reach the clip
// rectangle: inside a band or a tile every line must still give the bytes
// it gives there in the whole frame, and nothing outside it. Lines of every
// slope, some grazing the clip's edges, some crossing far beyond the frame.
#include "render/raster/QFLine.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using radial_test::TestFrame;

std::vector<QFLine> lines(int width, int height)
{
    std::vector<QFLine> all;
    std::uint32_t state = 777;
    const auto next = [&state](float low, float high) {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    };
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    for (int i = 0; i < 300; ++i) {
        // Out to several frames away, where most steps miss a small clip.
        const float reach = i % 3 == 0 ? 20.0f : 3.0f;
        all.push_back({next(-reach * w, (reach + 1.0f) * w), next(-reach * h, (reach + 1.0f) * h),
                       next(-reach * w, (reach + 1.0f) * w), next(-reach * h, (reach + 1.0f) * h), 0.6f, 1.8f, 0.5f,
                       0.4f, static_cast<std::int16_t>(1 + i % 2)});
    }
    // Level and upright lines through, along and just outside the clips.
    for (const float y : {40.0f, 44.0f, 45.5f, 47.0f, 90.0f}) {
        all.push_back({-5000.0f, y, w + 5000.0f, y + 0.3f, 1.0f, 1.8f, 1.0f, 1.0f, 2});
    }
    for (const float x : {30.0f, 33.5f, 121.0f, 124.0f}) {
        all.push_back({x, -5000.0f, x - 0.2f, h + 5000.0f, 1.0f, 1.8f, 1.0f, 1.0f, 1});
    }
    return all;
}

TEST(QFLineNarrowScan, AClipRectangleGetsTheBytesOfTheWholeFrameThere)
{
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    struct Clip {
        int left;
        int top;
        int right;
        int bottom;
    };
    const Clip clips[] = {{0, 45, kWidth, 68}, {34, 20, 121, 90}, {0, 0, kWidth, 1}, {159, 0, 160, kHeight}};
    for (const int depth : {8, 16, 32}) {
        TestFrame whole(kWidth, kHeight, depth);
        for (const QFLine& line : lines(kWidth, kHeight)) {
            drawLine(line, whole.context());
        }
        for (const Clip& clip : clips) {
            TestFrame part(kWidth, kHeight, depth);
            part.setClip(clip.left, clip.top, clip.right, clip.bottom);
            part.snapshot();
            for (const QFLine& line : lines(kWidth, kHeight)) {
                drawLine(line, part.context());
            }
            EXPECT_TRUE(part.changesStayInClipColours()) << depth;
            int differing = 0;
            for (int y = clip.top; y < clip.bottom; ++y) {
                for (int x = clip.left; x < clip.right; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        differing += part.colour(x, y, c) != whole.colour(x, y, c) ? 1 : 0;
                    }
                }
            }
            EXPECT_EQ(differing, 0) << depth << " bits, clip " << clip.left << "," << clip.top;
        }
    }
}

} // namespace
