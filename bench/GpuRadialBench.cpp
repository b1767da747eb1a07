// The radial elements on the GPU path against the CPU path over a
// 1920 × 1080 frame, 8 and 16 bits, one element per iteration, without
// noise textures (they act on the CPU drawing only). GPU times include
// glFinish. "miss" builds and uploads the profile every time, "hit" finds
// its row from an earlier frame. The frame transfers a GPU pass adds
// (upload, front end and read-back) are measured on their own. Under
// LIBGL_ALWAYS_SOFTWARE=1 the GPU is Mesa's llvmpipe, which rasterises on
// the CPU's cores.
#include "bench/BenchFrame.h"
#include "flare/QFElementType.h"
#include "render/QFRenderer.h"
#include "render/elements/QFElementRenderers.h"
#include "render/gl/OGLContext.h"
#include "render/gl/OGLElementCache.h"
#include "render/gl/OGLFrame.h"
#include "render/gl/QFRendererGpu.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using Renderer = bool (*)(QFElementRecord&, QFRenderContext&);

enum class Path { cpu, gpuMiss, gpuHit };

/// The GPU path set up for frames of one depth, once per depth.
bool gpuReady(int depth)
{
    static QFRenderer renderer;
    static int readyDepth = 0;
    if (readyDepth != depth) {
        readyDepth = setupGpuForHost(renderer, depth == 16) ? depth : 0;
    }
    return readyDepth == depth;
}

void switchToCpu()
{
    static QFRenderer renderer;
    disableGpu(renderer);
}

void element(benchmark::State& state, std::int16_t type, Renderer render, Path path)
{
    const int depth = static_cast<int>(state.range(0));
    BenchFrame frame(kWidth, kHeight, depth);
    QFElementRecord record;
    setElementDefaults(type, record);
    record.textureId = 0;
    if (path == Path::cpu) {
        switchToCpu();
    } else if (!gpuReady(depth)) {
        state.SkipWithError(("no GPU path: " + gpuFailure()).c_str());
        return;
    }
    for (auto _ : state) {
        if (path == Path::gpuHit) {
            ageElementCaches(); // the row made in the last iteration is found
        }
        benchmark::DoNotOptimize(render(record, frame.context()));
        if (path != Path::cpu) {
            glFinish();
        }
        benchmark::ClobberMemory();
    }
    frame.reportRate(state);
}

/// Upload, front end and read-back of a whole frame: what a GPU pass adds
/// around its elements.
void frameTransfers(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    BenchFrame frame(kWidth, kHeight, depth);
    if (!gpuReady(depth)) {
        state.SkipWithError(("no GPU path: " + gpuFailure()).c_str());
        return;
    }
    QFRenderContext& context = frame.context();
    const std::int32_t rowPixels = context.rowBytes / context.bytesPerPixel;
    oglSetFrameWidth(kWidth);
    oglSetFrameHeight(kHeight);
    oglSetUploadRowLength(rowPixels);
    oglSetReadbackRowLength(rowPixels);
    oglSetFrameBuffer(context.pixels);
    oglSetViewport();
    for (auto _ : state) {
        const bool moved = uploadFrame() && drawFrontEnd() && readBackFrame(0, 0, kWidth, kHeight, context.pixels);
        if (!moved) {
            state.SkipWithError(gpuFailure().c_str());
            break;
        }
    }
    frame.reportRate(state);
}

#define RADIAL_PATHS(name, type, call)                                                                             \
    BENCHMARK_CAPTURE(element, name##Cpu, type,                                                                    \
                      [](QFElementRecord& e, QFRenderContext& c) { return call(e, c); }, Path::cpu)              \
        ->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);                                                          \
    BENCHMARK_CAPTURE(element, name##GpuMiss, type,                                                                \
                      [](QFElementRecord& e, QFRenderContext& c) { return call(e, c); }, Path::gpuMiss)          \
        ->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);                                                          \
    BENCHMARK_CAPTURE(element, name##GpuHit, type,                                                                 \
                      [](QFElementRecord& e, QFRenderContext& c) { return call(e, c); }, Path::gpuHit)           \
        ->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)

RADIAL_PATHS(GlowBall, kQFGlowBall, renderGlowBall);
RADIAL_PATHS(CircleSpread, kQFCircleSpread, renderCircleSpread);
RADIAL_PATHS(EllipticalCaustic, kQFEllipticalCaustic, renderEllipticalCaustic);
RADIAL_PATHS(FadedRing, kQFFadedRing, renderFadedRing);
RADIAL_PATHS(Disc, kQFDisc, renderDisc);
RADIAL_PATHS(Ellipse, kQFEllipse, renderEllipse);
BENCHMARK(frameTransfers)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
