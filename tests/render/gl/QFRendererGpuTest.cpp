// Host and preview passes on the GPU path: the frame brackets, elements
// drawn on the CPU in between, refusals and failures.

#include "GlTestSupport.h"
#include "flare/DefaultFlareData.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "render/HostProgress.h"
#include "render/base/QFAllocHooks.h"
#include "render/gl/OGLContext.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/QFRendererGpu.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace {

using gl_test::HostGpu;
using radial_test::TestFrame;

/// A progress object that answers `stopAt`'s report with 1 and counts the
/// reports.
struct StoppingProgress {
    explicit StoppingProgress(int stop) : stopAt(stop)
    {
        progress.host = this;
        progress.callback = [](void* host, std::int32_t done, std::int32_t) -> std::int32_t {
            auto* self = static_cast<StoppingProgress*>(host);
            ++self->reports;
            return done == self->stopAt ? 1 : 0;
        };
    }
    int stopAt;
    int reports = 0;
    HostProgress progress;
};

std::unique_ptr<QFFlareRecord> defaultFlare()
{
    auto flare = std::make_unique<QFFlareRecord>();
    const auto data = defaultFlareData();
    EXPECT_TRUE(readFlattenedFlare(*flare, data.data(), data.size(), false));
    return flare;
}

class MixedFlare : public ::testing::TestWithParam<int> {};

TEST_P(MixedFlare, ElementsDrawnOnTheCpuBetweenGpuElementsStayInTheFrame)
{
    // The default flare: a Glow Ball and two Discs on the GPU, then spikes,
    // a stripe, sprites and star filters on the CPU; the edge band first.
    const int depth = GetParam();
    auto flare = defaultFlare();
    // A CPU element between the GPU ones as well.
    std::swap(flare->elements[1], flare->elements[3]);
    TestFrame cpu(640, 360, depth);
    TestFrame gpuFrame(640, 360, depth);
    for (TestFrame* frame : {&cpu, &gpuFrame}) {
        frame->context().edgeWidth = 0.05f;
        frame->context().edgeVisualize = 1;
    }
    QFRenderer cpuRenderer;
    ASSERT_TRUE(gl_test::renderPass(cpuRenderer, *flare, cpu));
    HostGpu gpu(depth == 16);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    ASSERT_TRUE(gl_test::renderPass(gpu.renderer(), *flare, gpuFrame)) << gpuFailure();
    const gl_test::Difference d = gl_test::colourDifference(cpu, gpuFrame);
    std::cout << depth << "-bit default flare: mean " << d.mean << ", p99 " << d.p99 << ", max " << d.max << '\n';
    EXPECT_LE(d.mean, 1.0);
    EXPECT_LE(d.p99, 8.0);
    EXPECT_EQ(gpuFrame.colour(2, 180, 0), cpu.colour(2, 180, 0)); // the red edge band
}

INSTANTIATE_TEST_SUITE_P(Depths, MixedFlare, ::testing::Values(8, 16));

TEST(GpuHostPass, AnOutputWiderThan2048FailsAtOnce)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    TestFrame wide(2049, 4, 8);
    EXPECT_STREQ(gpuFrameRefusal(wide.context()), "frame wider than 2048");
    StoppingProgress progress(-1);
    gpu.renderer().progress = &progress.progress;
    auto flare = gl_test::flareOf({kQFGlowBall});
    wide.snapshot();
    EXPECT_FALSE(gl_test::renderPass(gpu.renderer(), *flare, wide));
    EXPECT_EQ(progress.reports, 0);
    EXPECT_EQ(wide.changedBytes(), 0u);
    TestFrame tall(4, 2049, 8);
    EXPECT_STREQ(gpuFrameRefusal(tall.context()), "frame taller than 2048");
    TestFrame floats(4, 4, 32);
    EXPECT_NE(gpuFrameRefusal(floats.context()), nullptr);
}

TEST(GpuHostPass, AFailedSetUpFailsTheBracketInTheHostsLayout)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    oglShutdown(); // as if the host set-up had failed: GPU on, no target
    TestFrame frame(64, 36, 8);
    frame.snapshot();
    auto flare = gl_test::flareOf({kQFGlowBall});
    EXPECT_FALSE(gl_test::renderPass(gpu.renderer(), *flare, frame));
    EXPECT_EQ(frame.changedBytes(), 0u);
    EXPECT_EQ(oglCurrentContext(), nullptr); // no other set-up was put in its place
    EXPECT_TRUE(oglIsEnabled(kOglHostFourChannels));
    EXPECT_TRUE(oglIsEnabled(kOglHostAlphaFirst));
}

std::atomic<int> liveScratch{0};

void* countingZeroAlloc(std::size_t size) noexcept
{
    ++liveScratch;
    return zeroAllocHook(size);
}

void countingFree(void* block) noexcept
{
    if (block != nullptr) {
        --liveScratch;
    }
    delete[] static_cast<std::uint8_t*>(block);
}

TEST(GpuHostPass, TheScratchIsReleasedHoweverThePassEnds)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    gpu.renderer().zeroAllocHook = &countingZeroAlloc;
    gpu.renderer().freeHook = &countingFree;
    auto flare = gl_test::flareOf({kQFGlowBall, kQFSpikeBall, kQFDisc});
    for (const int stopAt : {-1, 0, 1, 2}) {
        StoppingProgress progress(stopAt);
        gpu.renderer().progress = &progress.progress;
        TestFrame frame(64, 36, 8);
        EXPECT_EQ(gl_test::renderPass(gpu.renderer(), *flare, frame), stopAt < 0) << stopAt;
        EXPECT_EQ(frame.context().gpuScratch, nullptr) << stopAt;
        EXPECT_EQ(liveScratch.load(), 0) << stopAt;
    }
}

TEST(GpuHostPass, AFailedSixteenBitPassLeavesEngineValuesNeverHalfFloatCodes)
{
    HostGpu gpu(true);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    auto flare = gl_test::flareOf({kQFGlowBall, kQFSpikeBall, kQFDisc});
    flare->elements[0].textureId = 0;
    // Stopped before the Spike Ball: the Glow Ball went to the GPU only.
    {
        StoppingProgress progress(1);
        gpu.renderer().progress = &progress.progress;
        TestFrame frame(640, 360, 16);
        frame.snapshot();
        EXPECT_FALSE(gl_test::renderPass(gpu.renderer(), *flare, frame));
        EXPECT_EQ(frame.changedBytes(), 0u);
    }
    // Stopped after the Spike Ball: the frame holds both elements as the
    // CPU would draw them, in the engine's 16-bit values.
    StoppingProgress progress(2);
    gpu.renderer().progress = &progress.progress;
    TestFrame stopped(640, 360, 16);
    EXPECT_FALSE(gl_test::renderPass(gpu.renderer(), *flare, stopped));
    auto firstTwo = gl_test::flareOf({kQFGlowBall, kQFSpikeBall});
    firstTwo->elements[0].textureId = 0;
    TestFrame cpu(640, 360, 16);
    QFRenderer cpuRenderer;
    gl_test::restoreStartupFlags();
    ASSERT_TRUE(gl_test::renderPass(cpuRenderer, *firstTwo, cpu));
    const gl_test::Difference d = gl_test::colourDifference(cpu, stopped);
    std::cout << "stopped 16-bit pass: mean " << d.mean << ", p99 " << d.p99 << ", max " << d.max << '\n';
    // Half-float codes read as engine values would be far off everywhere.
    EXPECT_LE(d.mean, 0.5);
    EXPECT_LE(d.p99, 4.0);
}

/// Colour channels under a pattern, as the editor's preview buffer holds
/// its background (8-bit A, R, G, B; alpha is left alone).
void paintBackground(TestFrame& frame)
{
    QFRenderContext& context = frame.context();
    for (int y = 0; y < frame.height(); ++y) {
        std::uint8_t* pixel = static_cast<std::uint8_t*>(context.pixels) + y * context.rowBytes;
        for (int x = 0; x < frame.width(); ++x, pixel += 4) {
            pixel[1] = static_cast<std::uint8_t>(x * 200 / frame.width());
            pixel[2] = static_cast<std::uint8_t>(y * 180 / frame.height());
            pixel[3] = static_cast<std::uint8_t>((x * 3 + y * 5) & 127);
        }
    }
}

/// One pass of the editor's preview of `flare` over `frame`.
bool previewPass(QFRenderer& renderer, QFFlareRecord& flare, TestFrame& frame)
{
    setFlare(renderer, &flare);
    setRenderContext(renderer, &frame.context());
    return renderFlarePreview(renderer);
}

/// Sum of the colour channels of the GL frame's first `width` × `height`
/// pixels.
std::int64_t glFrameColourSum(int width, int height)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
    }
    return sum;
}

TEST(GpuPreviewPass, DrawsOverItsBackgroundAsTheCpuDoesPassAfterPass)
{
    // Glow Ball and Disc on the GPU, the Spike Ball between them on the CPU.
    auto flare = gl_test::flareOf({kQFGlowBall, kQFSpikeBall, kQFDisc});
    flare->elements[0].textureId = 0;
    TestFrame cpu(320, 180, 8);
    paintBackground(cpu);
    QFRenderer cpuRenderer;
    ASSERT_TRUE(previewPass(cpuRenderer, *flare, cpu));

    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    // The preview's pixels have the layout of the set-up in force: every
    // pass moves them in it, the second as the first.
    for (int pass = 0; pass < 2; ++pass) {
        TestFrame frame(320, 180, 8);
        paintBackground(frame);
        ASSERT_TRUE(previewPass(gpu.renderer(), *flare, frame)) << gpuFailure();
        EXPECT_TRUE(oglIsEnabled(kOglHostFourChannels));
        const gl_test::Difference d = gl_test::colourDifference(cpu, frame);
        EXPECT_LE(d.mean, 1.0) << pass;
        EXPECT_LE(d.p99, 8.0) << pass;
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 170}, std::pair{319, 179}}) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(frame.colour(x, y, c), cpu.colour(x, y, c)) << pass << ": " << x << "," << y;
            }
        }
    }
}

TEST(GpuPreviewPass, ClearsTheGlColourBufferBeforeItsFrame)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    auto glow = gl_test::flareOf({kQFGlowBall});
    glow->elements[0].textureId = 0;
    TestFrame hostFrame(160, 90, 8);
    ASSERT_TRUE(gl_test::renderPass(gpu.renderer(), *glow, hostFrame)) << gpuFailure();
    ASSERT_GT(glFrameColourSum(160, 90), 0); // the host pass left its glow there

    TestFrame preview(160, 90, 8);
    preview.snapshot();
    setRenderContext(gpu.renderer(), &preview.context());
    ASSERT_TRUE(beginPreviewFrame(gpu.renderer()));
    EXPECT_EQ(glFrameColourSum(160, 90), 0);
    // Nothing was drawn: the preview buffer is neither read back nor changed.
    EXPECT_TRUE(endPreviewFrame(gpu.renderer()));
    EXPECT_EQ(preview.changedBytes(), 0u);
}

TEST(GpuPreviewPass, WithoutAGlContextCpuElementsDrawAndAGpuDrawFails)
{
    auto spikes = gl_test::flareOf({kQFSpikeBall});
    TestFrame cpu(160, 90, 8);
    paintBackground(cpu);
    QFRenderer cpuRenderer;
    ASSERT_TRUE(previewPass(cpuRenderer, *spikes, cpu));

    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    oglShutdown(); // the GPU path on, and no GL context
    TestFrame frame(160, 90, 8);
    paintBackground(frame);
    EXPECT_TRUE(previewPass(gpu.renderer(), *spikes, frame));
    EXPECT_TRUE(frame.samePixels(cpu));

    auto glow = gl_test::flareOf({kQFGlowBall});
    glow->elements[0].textureId = 0;
    TestFrame failed(160, 90, 8);
    EXPECT_FALSE(previewPass(gpu.renderer(), *glow, failed));
}

} // namespace
