// The radial elements on the GPU path against the CPU path, the profile
// rows they draw from, and the CPU sweep that runs beside the GPU when the
// software fall-back is on too.

#include "GlTestSupport.h"
#include "flare/QFElementType.h"
#include "render/RadialTestSupport.h"
#include "render/elements/QFElementRenderers.h"
#include "render/gl/OGLElementCache.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/OGLFrame.h"
#include "render/gl/QFRendererGpu.h"
#include "render/radial/QFRadialGpu.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

namespace {

using gl_test::HostGpu;
using radial_test::TestFrame;

struct RadialCase {
    const char* name;
    std::int16_t type;
    double meanBound; ///< 8-bit steps
    double p99Bound;
};

// The noise textures act on the CPU drawing only, so the elements are
// compared without them.
const RadialCase kCases[] = {
    {"Glow Ball", kQFGlowBall, 0.5, 3.0},         {"Circle Spread", kQFCircleSpread, 0.5, 3.0},
    {"Elliptical Caustic", kQFEllipticalCaustic, 0.5, 3.0}, {"Faded Ring", kQFFadedRing, 0.5, 3.0},
    // The GPU tapers the ellipse by vertex colours across the fan.
    {"Disc", kQFDisc, 0.5, 3.0},                   {"Ellipse", kQFEllipse, 0.5, 6.0},
};

std::unique_ptr<QFFlareRecord> plainFlare(std::int16_t type)
{
    auto flare = gl_test::flareOf({type});
    flare->elements[0].textureId = 0;
    return flare;
}

class GpuAgainstCpu : public ::testing::TestWithParam<int> {};

TEST_P(GpuAgainstCpu, EachRadialElementLandsCloseToTheCpuAndTheSameEveryTime)
{
    const int depth = GetParam();
    std::vector<std::unique_ptr<TestFrame>> cpu;
    for (const RadialCase& c : kCases) {
        cpu.push_back(std::make_unique<TestFrame>(640, 360, depth));
        QFRenderer renderer;
        auto flare = plainFlare(c.type);
        ASSERT_TRUE(gl_test::renderPass(renderer, *flare, *cpu.back())) << c.name;
    }
    HostGpu gpu(depth == 16);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const RadialCase& c = kCases[i];
        TestFrame first(640, 360, depth);
        TestFrame second(640, 360, depth);
        auto flare = plainFlare(c.type);
        ASSERT_TRUE(gl_test::renderPass(gpu.renderer(), *flare, first)) << c.name << ": " << gpuFailure();
        ASSERT_TRUE(gl_test::renderPass(gpu.renderer(), *flare, second)) << c.name << ": " << gpuFailure();
        const gl_test::Difference d = gl_test::colourDifference(*cpu[i], first);
        std::cout << depth << "-bit " << c.name << ": mean " << d.mean << ", p99 " << d.p99 << ", max " << d.max
                  << '\n';
        EXPECT_LE(d.mean, c.meanBound) << c.name;
        EXPECT_LE(d.p99, c.p99Bound) << c.name;
        EXPECT_TRUE(first.samePixels(second)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, GpuAgainstCpu, ::testing::Values(8, 16));

TEST(GpuProfileRows, AnIdenticalFrameUploadsNothingAndAKeyedChangeUploadsAgain)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    auto flare = plainFlare(kQFGlowBall);
    const auto uploadsOfAPass = [&] {
        TestFrame frame(320, 180, 8);
        const std::uint64_t before = profileUploadCount();
        EXPECT_TRUE(gl_test::renderPass(gpu.renderer(), *flare, frame)) << gpuFailure();
        return profileUploadCount() - before;
    };
    EXPECT_EQ(uploadsOfAPass(), 1u);
    EXPECT_EQ(uploadsOfAPass(), 0u);
    flare->elements[0].position = 0.5f; // not part of a Glow Ball's profile
    EXPECT_EQ(uploadsOfAPass(), 0u);
    flare->elements[0].ext[0] += 0.5f; // Total Scale: a new profile
    EXPECT_EQ(uploadsOfAPass(), 1u);
    flare->elements[0].softness += 1.0f;
    EXPECT_EQ(uploadsOfAPass(), 1u);
}

TEST(GpuProfileRows, DrawsWithoutARowNeverTakeAnotherElementsRow)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    // The Glow Ball keeps its row from frame to frame; the Disc draws from
    // the row kept for draws without a cache lookup.
    auto flare = gl_test::flareOf({kQFGlowBall, kQFDisc});
    flare->elements[0].textureId = 0;
    flare->elements[1].textureId = 0;
    TestFrame first(320, 180, 8);
    TestFrame second(320, 180, 8);
    ASSERT_TRUE(gl_test::renderPass(gpu.renderer(), *flare, first)) << gpuFailure();
    const std::uint64_t before = profileUploadCount();
    ASSERT_TRUE(gl_test::renderPass(gpu.renderer(), *flare, second)) << gpuFailure();
    EXPECT_EQ(profileUploadCount() - before, 1u); // the Disc only
    EXPECT_TRUE(first.samePixels(second));
}

TEST(GpuProfileRows, LengthsTexelsAndEdges)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    TestFrame frame(320, 180, 8);
    QFRenderContext& context = frame.context();
    radial_test::fillProfile(context, 0);
    float s = 0.0f;
    float t = 0.0f;
    std::int32_t length = 0;
    // An unlit profile still spans entry 2 + 4.
    ASSERT_TRUE(uploadProfileTexture(context, kUnkeyedProfileRow, s, t, length)) << gpuFailure();
    EXPECT_EQ(length, 6);
    EXPECT_FLOAT_EQ(s, 6.0f / 2048.0f);
    EXPECT_FLOAT_EQ(t, 65.0f / 66.0f); // the last of the large texture's 33 rows

    // A row found again draws with its stored length whatever the profile
    // arrays hold now.
    QFElementRecord element;
    setElementDefaults(kQFGlowBall, element);
    const QFGpuProfileRow miss = findGpuProfileRow(element, element.count, context, true);
    ASSERT_FALSE(miss.hit);
    radial_test::setProfileEntry(context, 40, 255);
    ASSERT_TRUE(uploadProfileTexture(context, miss, s, t, length));
    EXPECT_EQ(length, 44);
    EXPECT_FLOAT_EQ(t, static_cast<float>(2 * miss.slot + 1) / 66.0f);
    ageElementCaches();
    const QFGpuProfileRow hit = findGpuProfileRow(element, element.count, context, true);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.slot, miss.slot);
    radial_test::fillProfile(context, 255);
    const std::uint64_t before = profileUploadCount();
    ASSERT_TRUE(uploadProfileTexture(context, hit, s, t, length));
    EXPECT_EQ(length, 44);
    EXPECT_EQ(profileUploadCount(), before);

    // Rows never wrap round to their far end.
    for (const int index : {kOglSmallProfileTexture, kOglLargeProfileTexture}) {
        glBindTexture(GL_TEXTURE_2D, oglFrameTexture(index));
        GLint wrapS = 0;
        GLint wrapT = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
    }
}

TEST(GpuWithSoftwareFallback, TheCpuSweepStillDrawsAndAFoundRowIsBuiltForIt)
{
    QFElementRecord element;
    setElementDefaults(kQFGlowBall, element);
    element.textureId = 0;
    TestFrame cpu(320, 180, 8);
    ASSERT_TRUE(renderGlowBall(element, cpu.context()));

    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    oglEnable(kOglSoftwareFallback);
    TestFrame first(320, 180, 8);
    TestFrame second(320, 180, 8);
    ASSERT_TRUE(renderGlowBall(element, first.context())) << gpuFailure();
    ageElementCaches(); // the row is found on the next call...
    ASSERT_TRUE(renderGlowBall(element, second.context())) << gpuFailure();
    // ...and the CPU sweep still draws the whole glow from a built profile.
    EXPECT_TRUE(cpu.samePixels(first));
    EXPECT_TRUE(cpu.samePixels(second));
}

TEST(GpuRadialElements, WriteOnlyTheClipsColourChannels)
{
    for (const int depth : {8, 16}) {
        HostGpu gpu(depth == 16);
        ASSERT_TRUE(gpu.ready()) << gpuFailure();
        for (const RadialCase& c : kCases) {
            TestFrame frame(64, 48, depth);
            frame.setClip(4, 3, 58, 44);
            frame.snapshot();
            auto flare = plainFlare(c.type);
            flare->elements[0].check2 = 1;
            ASSERT_TRUE(gl_test::renderPass(gpu.renderer(), *flare, frame)) << c.name << ": " << gpuFailure();
            EXPECT_GT(frame.changedBytes(), 0u) << c.name << " " << depth;
            EXPECT_TRUE(frame.changesStayInClipColours()) << c.name << " " << depth;
        }
    }
}

} // namespace
