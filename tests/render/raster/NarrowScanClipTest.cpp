// The narrow scan visits only the steps of a line that can reach the clip
// rectangle: inside a band or a tile every line must still give the bytes
// it gives there in the whole frame, and nothing outside it. Lines of every
// slope, some grazing the clip's edges, some crossing far beyond the frame.
// Its work is bounded by the clip: a line never costs more steps than the
// clip is wide or high.
#include "render/raster/QFLine.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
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

QFLine whiteLine(float x0, float y0, float x1, float y1, std::int16_t fadeMode = 1)
{
    return {x0, y0, x1, y1, 1.0f, 1.8f, 1.0f, 1.0f, fadeMode};
}

/// The frame sizes at which a Stripe turned upright beside the frame, or a
/// Star Filter ray lying level below it, once took minutes: the frames
/// that still take the narrow scan, at the editor's preview size among
/// them.
struct FrameSize {
    int width;
    int height;
};
constexpr FrameSize kNarrowScanFrames[] = {{720, 480}, {800, 600}, {960, 540}, {1000, 560}, {1024, 768}};

/// `v` moved by one float step up (+1) or down (−1), or left as it is (0):
/// the drift of a line turned by a float angle of 90°.
float drifted(float v, int direction)
{
    if (direction == 0) {
        return v;
    }
    return std::nextafter(v, direction > 0 ? std::numeric_limits<float>::infinity()
                                           : -std::numeric_limits<float>::infinity());
}

TEST(QFLineNarrowScan, NearlyUprightOrLevelLinesBesideTheFrameTakeNoSteps)
{
    for (const FrameSize size : kNarrowScanFrames) {
        TestFrame frame(size.width, size.height, 8);
        const auto w = static_cast<float>(size.width);
        const auto h = static_cast<float>(size.height);
        for (const int direction : {-1, 0, 1}) {
            // Upright lines right and left of the frame, several frames long,
            // their lower end one float step aside; level lines below and
            // above it.
            for (const float x : {w + 4.0f, 1.65f * w, 2.0f * w + 0.25f, -5.0f, -0.35f * w}) {
                const QFLine upright = whiteLine(x, -2.0f * h, drifted(x, direction), 3.0f * h, 2);
                EXPECT_EQ(narrowScanSteps(upright, frame.context()), 0)
                    << size.width << "x" << size.height << " x " << x << " drift " << direction;
            }
            for (const float y : {h + 4.0f, 3.0f * h + 0.25f, -5.0f, -2.0f * h}) {
                const QFLine level = whiteLine(3.0f * w, y, -2.0f * w, drifted(y, direction));
                EXPECT_EQ(narrowScanSteps(level, frame.context()), 0)
                    << size.width << "x" << size.height << " y " << y << " drift " << direction;
            }
        }
    }
}

TEST(QFLineNarrowScan, LinesAcrossTheFrameTakeAtMostOneStepPerRowOrColumn)
{
    for (const FrameSize size : kNarrowScanFrames) {
        TestFrame frame(size.width, size.height, 8);
        const auto w = static_cast<float>(size.width);
        const auto h = static_cast<float>(size.height);
        const struct {
            QFLine line;
            int most;
        } cases[] = {
            {whiteLine(w * 0.5f, -2.0f * h, drifted(w * 0.5f, -1), 3.0f * h), size.height + 1},
            {whiteLine(-3.0f * w, h * 0.5f, 4.0f * w, drifted(h * 0.5f, 1)), size.width + 1},
            {whiteLine(-1e6f, -1e6f, 1e6f, 1e6f), size.height + 1},
            {whiteLine(-1e9f, 10.0f, 1e9f, 12.0f), size.width + 1},
        };
        for (const auto& c : cases) {
            const std::int64_t steps = narrowScanSteps(c.line, frame.context());
            EXPECT_GT(steps, 0) << size.width << "x" << size.height;
            EXPECT_LE(steps, c.most) << size.width << "x" << size.height;
        }
        // A band of the frame bounds it the same way.
        frame.setClip(0, 100, size.width, 140);
        EXPECT_LE(narrowScanSteps(cases[0].line, frame.context()), 41);
    }
}

} // namespace
