/*
 * Draws discs, ellipses, textured radials and caustics into small frames and checks the pixels,
 * the return values and the memory asked for. A test makes a TestFrame, fills or builds the
 * profile in its context, then calls a sweep directly or through an entry point that follows the
 * GPU flags. It reads colours back, compares two frames, or compares against a snapshot, which has
 * to be taken after the set-up and before the draw. Flags and allocation hooks are held by scoped
 * objects, so a block decides how long they apply.
 */
#include "render/radial/QFCausticDraw.h"
#include "render/radial/QFEllipseDraw.h"
#include "render/radial/QFRadialDraw.h"

#include "flare/QFElementRecord.h"
#include "render/radial/QFProfiles.h"

#include "render/RadialTestFrame.h"
#include "render/RadialTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using radial_test::fillProfile;
using radial_test::RecordingAllocHook;
using radial_test::ScopedGpuFlags;
using radial_test::setProfileEntry;
using radial_test::TestFrame;

constexpr QFGpuProfileRow kNoRow = kUnkeyedProfileRow;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/// Counts the pixels whose red channel is `value`, and checks that they
/// fill exactly the rectangle [left, right) × [top, bottom).
void expectLitRectangle(const TestFrame& frame, int left, int top, int right, int bottom, double value)
{
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            // A fatal assertion ends this helper at the first wrong pixel, but not the test that
            // called it.
            ASSERT_EQ(frame.colour(x, y, 0), inside ? value : 0.0) << x << ", " << y;
        }
    }
}

TEST(DiscSweep, RadiusTenTouchesA24By24SquareAndTheWideOneTwiceAsWide)
{
    // R = 12: columns trunc(38) .. trunc(62), exclusive.
    TestFrame round(100, 100, 8);
    // A flat profile lights the corners as well, so the lit area shows the bounds of the sweep and
    // not the outline of a disc.
    fillProfile(round.context(), 255);
    EXPECT_TRUE(drawDiscGL(50.0f, 50.0f, 10.0f, round.context(), kNoRow));
    expectLitRectangle(round, 38, 38, 62, 62, 255.0);

    TestFrame wide(100, 100, 8);
    fillProfile(wide.context(), 255);
    // Only the columns double: 50 ± 24 gives 26 to 74, while the rows stay at 38 to 62.
    EXPECT_TRUE(drawWideDiscGL(50.0f, 50.0f, 10.0f, wide.context(), kNoRow));
    expectLitRectangle(wide, 26, 38, 74, 62, 255.0);
}

TEST(DiscSweep, StaysInTheClipRectangleAndLeavesAlpha)
{
    for (const int depth : {8, 16, 32}) {
        for (const int channels : {3, 4}) {
            TestFrame frame(60, 40, depth, channels);
            buildGlowProfile(30.0f, {255, 128, 40}, QFProfileMode::replace, frame.context());
            // The centre (8, 33) lies outside this rectangle, so the sweep has to cut its square
            // and still measure distances from the true centre.
            frame.setClip(10, 5, 35, 30);
            frame.snapshot();
            EXPECT_TRUE(drawDiscGL(8.0f, 33.0f, 30.0f, frame.context(), kNoRow));
            EXPECT_TRUE(frame.changesStayInClipColours()) << depth << " " << channels;
            EXPECT_GT(frame.changedBytes(), 0u);
            // Pixel (10, 29) is about 4.5 pixels from the centre; (34, 5) is about 38 away, beyond
            // the 30-pixel glow.
            EXPECT_GT(frame.colour(10, 29, 0), frame.colour(34, 5, 0));
        }
    }
}

TEST(DiscSweep, FarEntriesReadZeroAndSixteenBitsStillLiftByOne)
{
    // The square's corners lie past a 64-entry profile: they read 0, which
    // screens to nothing at 8 bits and to +1 at 16 bits.
    for (const int depth : {8, 16}) {
        TestFrame frame(80, 80, depth);
        // Enough for 16 pixels at four entries each. Pixel (12, 12) is 28 × √2 = 39.6 pixels from
        // the centre, near entry 158.
        frame.context().profileLength = 64;
        fillProfile(frame.context(), 200);
        EXPECT_TRUE(drawDiscGL(40.0f, 40.0f, 30.0f, frame.context(), kNoRow));
        // 16 bits: 65535 − ((14135 × 65535) >> 16) = 51400 + 1.
        EXPECT_EQ(frame.colour(40, 40, 1), depth == 8 ? 200.0 : 51401.0);
        // At 16 bits a 0 over black gives 65535 − ((65535 × 65535) >> 16) = 65535 − 65534 = 1.
        EXPECT_EQ(frame.colour(12, 12, 1), depth == 8 ? 0.0 : 1.0);
        EXPECT_EQ(frame.colour(5, 5, 1), 0.0); // outside the square
    }
}

TEST(DrawRadial, WithoutATextureDrawsTheDisc)
{
    QFElementRecord noId;
    noId.textureId = 0;
    QFElementRecord noise;
    noise.textureId = 3;
    const std::vector<std::uint8_t> texels(16, 0);
    // No block; a block with id 0 while the context has texture pixels; a
    // block with an id while the context has none.
    const struct {
        const QFElementRecord* block;
        const std::uint8_t* pixels;
    } cases[] = {{nullptr, texels.data()}, {&noId, texels.data()}, {&noise, nullptr}};
    for (const bool wide : {false, true}) {
        for (const int depth : {8, 16, 32}) {
            TestFrame disc(90, 70, depth);
            buildGlowProfile(25.0f, {255, 180, 90}, QFProfileMode::replace, disc.context());
            // The reference for this shape and depth. The fractional centre would also bring out a
            // difference in rounding between the two routes.
            ASSERT_TRUE(wide ? drawWideDiscGL(33.3f, 41.7f, 25.0f, disc.context(), kNoRow)
                             : drawDiscGL(33.3f, 41.7f, 25.0f, disc.context(), kNoRow));
            for (const auto& c : cases) {
                TestFrame radial(90, 70, depth);
                buildGlowProfile(25.0f, {255, 180, 90}, QFProfileMode::replace, radial.context());
                // The other texture fields are set in each case, so the choice of the plain disc
                // rests on the missing block, the zero id or the missing pixels.
                radial.context().texturePixels = c.pixels;
                radial.context().textureWidth = 4;
                radial.context().textureHeight = 4;
                radial.context().textureRowBytes = 4;
                radial.context().textureDepth = static_cast<std::int16_t>(depth);
                ASSERT_TRUE(drawRadial(33.3f, 41.7f, 25.0f, wide, radial.context(), c.block));
                EXPECT_TRUE(disc.samePixels(radial)) << wide << " " << depth;
            }
        }
    }
}

TEST(DrawRadial, ATextureOneTexelWideRepeatsIt)
{
    // Texel 0 at full noise: hard light of a profile value a over 0 is 0
    // for a ≤ 127 and 2a − 255 above, so 255 stays and 100 goes dark.
    QFElementRecord element;
    element.textureId = 3;
    // One texel across, down, or both: along such a side, each position has to come back to texel
    // 0.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}}) {
        TestFrame frame(60, 60, 8);
        QFRenderContext& context = frame.context();
        fillProfile(context, 100);
        // Entries 0 to 39 cover the inner 10 pixels; those beyond keep 100.
        for (int i = 0; i < 40; ++i) {
            setProfileEntry(context, i, 255);
        }
        const std::vector<std::uint8_t> texels(static_cast<std::size_t>(width * height), 0);
        context.texturePixels = texels.data();
        context.textureWidth = width;
        context.textureHeight = height;
        context.textureRowBytes = width;
        context.textureDepth = 8;
        context.noiseAmount = 1.0f;
        EXPECT_TRUE(drawRadial(30.0f, 30.0f, 20.0f, false, context, &element));
        EXPECT_EQ(frame.colour(30, 30, 0), 255);
        EXPECT_EQ(frame.colour(30, 17, 0), 0); // 13 pixels out: entry 52
    }
}

TEST(DrawRadial, NoiseAmountsOutsideTheUnitRangeStayInTheTable)
{
    QFElementRecord element;
    element.textureId = 1;
    for (const int depth : {8, 16, 32}) {
        // 1e30 does not fit an integer and NaN has no order, so an amount used as a table index
        // without a limit could land anywhere.
        for (const float amount : {5.0f, -3.0f, 1e30f, -1e30f, kNaN, kInf}) {
            TestFrame frame(40, 40, depth);
            QFRenderContext& context = frame.context();
            buildGlowProfile(15.0f, {255, 200, 100}, QFProfileMode::replace, context);
            // Four bytes a texel are enough for the float depth; the narrower depths use only the
            // front of the buffer.
            std::vector<std::uint8_t> texels(17 * 13 * 4, 0x7F);
            context.texturePixels = texels.data();
            context.textureWidth = 17;
            context.textureHeight = 13;
            context.textureRowBytes = 17 * depth / 8;
            context.textureDepth = static_cast<std::int16_t>(depth);
            // Both offsets lie outside the 17 × 13 texture, one of them negative, so the lookup
            // has to bring them back into range.
            context.textureX = -7;
            context.textureY = 1000;
            context.noiseAmount = amount;
            frame.snapshot();
            EXPECT_TRUE(drawRadial(20.0f, 20.0f, 15.0f, true, context, &element));
            // No colours are compared: the draw only has to succeed and keep its writes to the
            // colours inside the clip.
            EXPECT_TRUE(frame.changesStayInClipColours());
        }
    }
}

TEST(EllipseSweeps, AspectsNearZeroAreHeldAtOneTenth)
{
    // The limit keeps the sign and counts 0 as positive; magnitudes of 0.1 and more pass through.
    EXPECT_EQ(limitAspect(0.0f), 0.1f);
    EXPECT_EQ(limitAspect(0.05f), 0.1f);
    EXPECT_EQ(limitAspect(-0.05f), -0.1f);
    EXPECT_EQ(limitAspect(0.1f), 0.1f);
    EXPECT_EQ(limitAspect(-2.0f), -2.0f);

    TestFrame zero(80, 60, 16);
    TestFrame tenth(80, 60, 16);
    for (TestFrame* frame : {&zero, &tenth}) {
        buildRingProfile(20.0f, {255, 255, 255}, QFProfileMode::replace, 20, frame->context());
    }
    // The sweep applies the limit itself, so a raw aspect of 0 gives the same pixels as 0.1.
    EXPECT_TRUE(sweepRotatedEllipse(zero.context(), 40.0f, 30.0f, 20.0f, 0.0f, 30.0f, false));
    EXPECT_TRUE(sweepRotatedEllipse(tenth.context(), 40.0f, 30.0f, 20.0f, 0.1f, 30.0f, false));
    EXPECT_TRUE(zero.samePixels(tenth));
}

TEST(EllipseSweeps, TaperDarkensOneSideOfTheMinorAxis)
{
    // Angle 0: y' is the vertical distance, so with a positive taper the
    // rows above the centre keep more light than those below.
    TestFrame frame(80, 80, 8);
    fillProfile(frame.context(), 255);
    EXPECT_TRUE(sweepEllipseElement(frame.context(), 40.0f, 40.0f, 20.0f, 1.0f, 0.0f, 1.0f, 0.0f, false));
    // Both pixels are 10 rows from the centre and the profile is flat, so only the taper can tell
    // them apart.
    EXPECT_GT(frame.colour(40, 30, 0), frame.colour(40, 50, 0));

    // No taper: every level is 255, so a full profile gives 255 × 255 / 256.
    TestFrame flat(80, 80, 8);
    fillProfile(flat.context(), 255);
    EXPECT_TRUE(sweepEllipseElement(flat.context(), 40.0f, 40.0f, 20.0f, 1.0f, 0.0f, 0.0f, 1.0f, false));
    EXPECT_EQ(flat.colour(40, 40, 0), 254);
    EXPECT_EQ(flat.colour(40, 30, 2), 254);
}

TEST(EllipseAndCausticSweeps, FarCentresAllocateOnlyForTheClip)
{
    RecordingAllocHook hook;
    for (const int depth : {8, 16, 32}) {
        TestFrame frame(64, 48, depth);
        buildGlowProfile(40.0f, {255, 255, 255}, QFProfileMode::replace, frame.context());
        QFRenderContext& context = frame.context();
        frame.snapshot();
        // Centres and radii run from tens of millions of pixels up to 1e30, which no int holds.
        // Bounds must be limited before they become integers, and tables sized by the clip instead
        // of the shape. A shape that misses the frame still counts as a success.
        EXPECT_TRUE(sweepRotatedEllipse(context, 3e7f, -2e7f, 4e7f, 0.5f, 10.0f, true));
        EXPECT_TRUE(sweepEllipseElement(context, -3e7f, 20.0f, 4e7f, 0.5f, 10.0f, 0.7f, 0.0f, true));
        EXPECT_TRUE(sweepCaustic(context, 30.0f, 9e8f, 2e9f, 1.0f, 0.5f, 20.0f, 0.3f, 0.8f, true));
        EXPECT_TRUE(sweepRotatedEllipse(context, 1e30f, 1e30f, 1e30f, 0.5f, 10.0f, false));
        EXPECT_TRUE(sweepEllipseElement(context, 3.0f, 3.0f, 1e30f, 1e-30f, 1e30f, -1e30f, 0.5f, false));
        EXPECT_TRUE(sweepCaustic(context, -1e30f, 5.0f, 1e30f, 1e30f, -1e30f, 1e30f, 1e30f, -1e30f, false));
        EXPECT_TRUE(frame.changesStayInClipColours());
    }
    // The tables of a 64 × 48 clip: a few kilobytes (the unclipped ones
    // would have been gigabytes).
    EXPECT_LT(hook.largestRequest(), 1u << 20);
    // Without a request seen by the hook, the size limit above would hold for no reason.
    EXPECT_GT(hook.requests(), 0);
}

TEST(EllipseAndCausticSweeps, UndefinedDistancesAreSkipped)
{
    // 4 × (x − 1e38) overflows to −∞, and at angle 0 its product with
    // sin(−0) is NaN: every distance is undefined, so no pixel is touched
    // (not even by the 16-bit screen's lift of one).
    TestFrame frame(40, 30, 16);
    fillProfile(frame.context(), 100);
    frame.snapshot();
    // The arguments are all finite, so a check at the start of the call cannot catch this; the NaN
    // has to be met in the distances.
    EXPECT_TRUE(sweepEllipseElement(frame.context(), 1e38f, 20.0f, 1e38f, 0.5f, 0.0f, 0.5f, 0.0f, false));
    EXPECT_EQ(frame.changedBytes(), 0u);
}

TEST(EllipseAndCausticSweeps, NonFiniteArgumentsDrawNothing)
{
    // Already live when the frame is made, so the count of 0 below covers the frame as well as the
    // draws.
    RecordingAllocHook hook;
    TestFrame frame(40, 40, 16);
    fillProfile(frame.context(), 100);
    frame.snapshot();
    QFRenderContext& context = frame.context();
    // The bad value takes the place of a centre, a radius, an aspect, a taper and a caustic
    // parameter in turn. Such a call reports success with nothing drawn, and must stop before it
    // asks for its tables. At 16 bits even a profile value of 0 would leave a mark.
    for (const float bad : {kNaN, kInf, -kInf}) {
        EXPECT_TRUE(sweepDisc(bad, 20.0f, 10.0f, false, context));
        EXPECT_TRUE(sweepDisc(20.0f, 20.0f, bad, true, context));
        EXPECT_TRUE(sweepRotatedEllipse(context, 20.0f, 20.0f, 10.0f, bad, 0.0f, false));
        EXPECT_TRUE(sweepEllipseElement(context, 20.0f, 20.0f, 10.0f, 1.0f, 0.0f, bad, 0.0f, false));
        EXPECT_TRUE(sweepCaustic(context, 20.0f, 20.0f, 10.0f, 0.0f, bad, 0.0f, 0.0f, 1.0f, false));
    }
    EXPECT_EQ(frame.changedBytes(), 0u);
    EXPECT_EQ(hook.requests(), 0);
}

TEST(EllipseAndCausticSweeps, FailedTablesFailTheDraw)
{
    // These two sweeps make at least two requests, and the failure of either must reach the caller
    // as false.
    for (const int failAt : {1, 2}) {
        TestFrame frame(40, 40, 8);
        fillProfile(frame.context(), 100);
        QFRenderContext& context = frame.context();
        {
            // Each hook sits in its own block, so the next draw meets a hook with a count of its
            // own.
            RecordingAllocHook hook(failAt);
            EXPECT_FALSE(sweepCaustic(context, 20.0f, 20.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, false));
        }
        {
            RecordingAllocHook hook(failAt);
            EXPECT_FALSE(sweepEllipseElement(context, 20.0f, 20.0f, 10.0f, 1.0f, 0.0f, 0.0f, 0.0f, false));
        }
    }
    TestFrame frame(40, 40, 8);
    RecordingAllocHook hook(1);
    EXPECT_FALSE(sweepRotatedEllipse(frame.context(), 20.0f, 20.0f, 10.0f, 1.0f, 0.0f, false));
}

TEST(CausticSweep, IndicesPastTheProfileReadItsLastEntry)
{
    // No bend, lift, stretch or shading: the index is the rotated distance
    // × 255 / radius and the weight 255. 15 pixels right of the centre at
    // radius 20: trunc(0.75 × 255) = 191, past a 64-entry profile, so the
    // last entry: trunc(200 × 255 / 256) = 199. 2 pixels out: entry 25 = 0.
    TestFrame frame(100, 100, 8);
    QFRenderContext& context = frame.context();
    // The caustic holds an index past the end at the last entry, where the disc sweep reads 0
    // instead. Lighting entry 63 alone tells the two rules apart.
    context.profileLength = 64;
    fillProfile(context, 0);
    setProfileEntry(context, 63, 200);
    EXPECT_TRUE(drawCausticGL(context, 50.0f, 50.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, kNoRow));
    EXPECT_EQ(frame.colour(65, 50, 0), 199);
    EXPECT_EQ(frame.colour(52, 50, 0), 0);
    EXPECT_EQ(frame.colour(50, 50, 0), 0);
}

TEST(GpuFlags, EachFlagRunsItsPathAndNoFlagDrawsNothing)
{
    TestFrame cpu(50, 50, 16);
    TestFrame both(50, 50, 16);
    TestFrame gpuOnly(50, 50, 16);
    TestFrame none(50, 50, 16);
    for (TestFrame* frame : {&cpu, &both, &gpuOnly, &none}) {
        buildGlowProfile(20.0f, {255, 90, 30}, QFProfileMode::replace, frame->context());
    }
    // With the flags as they stand by default, the CPU sweep runs and gives the reference pixels.
    EXPECT_TRUE(drawDiscGL(20.0f, 25.0f, 20.0f, cpu.context(), kNoRow));
    {
        // No GL context here: the GPU path fails, and the CPU sweep still
        // runs while the software fall-back is on.
        ScopedGpuFlags flags(true, true);
        // The false reports the failed GPU path, although the CPU sweep has drawn the full disc. A
        // caller must not take false to mean an unchanged frame.
        EXPECT_FALSE(drawDiscGL(20.0f, 25.0f, 20.0f, both.context(), kNoRow));
    }
    EXPECT_TRUE(cpu.samePixels(both));
    {
        // With the fall-back off nothing replaces the failed GPU path, so the frame keeps its
        // pixels.
        ScopedGpuFlags flags(true, false);
        gpuOnly.snapshot();
        EXPECT_FALSE(drawDiscGL(20.0f, 25.0f, 20.0f, gpuOnly.context(), kNoRow));
        EXPECT_EQ(gpuOnly.changedBytes(), 0u);
    }
    {
        // With neither path chosen, doing nothing counts as success.
        ScopedGpuFlags flags(false, false);
        none.snapshot();
        EXPECT_TRUE(drawDiscGL(20.0f, 25.0f, 20.0f, none.context(), kNoRow));
        EXPECT_TRUE(sweepDisc(20.0f, 25.0f, 20.0f, false, none.context()));
        // Taken again so that only the ellipse call is measured, whatever the direct sweep above
        // has written.
        none.snapshot();
        EXPECT_TRUE(drawRotatedEllipseGL(none.context(), 20.0f, 25.0f, 20.0f, 1.0f, 0.0f, false, kNoRow));
        EXPECT_EQ(none.changedBytes(), 0u);
    }
}

TEST(RadialSweeps, ContextsThatCannotBeDrawnIntoFail)
{
    TestFrame frame(20, 20, 8);
    QFRenderContext& context = frame.context();
    // Each context here is spoiled in a single way, so each false has one cause.
    context.globalTables = nullptr;
    EXPECT_FALSE(drawDiscGL(5.0f, 5.0f, 3.0f, context, kNoRow));
    TestFrame odd(20, 20, 16);
    // Four bytes cannot hold three 16-bit colours, which take six.
    odd.context().bytesPerPixel = 4;
    EXPECT_FALSE(sweepRotatedEllipse(odd.context(), 5.0f, 5.0f, 3.0f, 1.0f, 0.0f, false));
    TestFrame noProfile(20, 20, 32);
    // Index 3 is the scratch array, not a colour; its absence alone is enough to refuse the draw.
    noProfile.context().profileF[3] = nullptr;
    EXPECT_FALSE(sweepCaustic(noProfile.context(), 5.0f, 5.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, false));
    TestFrame depth(20, 20, 8);
    // A depth other than 8, 16 or 32 must be refused, not taken for float.
    depth.context().bitDepth = 24;
    EXPECT_FALSE(sweepDisc(5.0f, 5.0f, 3.0f, false, depth.context()));
}

} // namespace
