// The built-in default flare on a full HD frame, once through the effect
// module's whole render command (as orvane-host drives it) and once with
// the engine called directly on the same frame, at 8 and 16 bits: the
// difference is the cost of the host layer (input copy, parameter reads,
// context set-up, 16-bit widening and narrowing). Then the rendered frame
// encoded as orvane-host writes it: a PNG at levels 1 and 6, on every core.

#include "flare/DefaultFlareData.h"
#include "flare/FlareReader.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFTextureCache.h"
#include "render/radial/QFProfileBlock.h"
#include "tools/host/EffectModule.h"
#include "tools/host/HostSession.h"
#include "tools/host/ImageFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using standin::Depth;
using standin::Frame;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// This is the same point as the text "1200,380" that the two host-session functions set, so both
// paths draw the flare in the same place. Change the numbers and both strings together, or the
// timings no longer compare like with like.
constexpr float kLightX = 1200.0f;
constexpr float kLightY = 380.0f;

// Only 16 selects 16 bits and every other argument falls through to 8, so a further depth needs
// its own case here before it is registered below.
Depth depthOf(const benchmark::State& state)
{
    return state.range(0) == 16 ? Depth::Bits16 : Depth::Bits8;
}

// Every pixel gets the same four channel values whatever the depth, so the 8 and 16-bit cases
// start from the same picture. The caller owns the frame.
std::unique_ptr<Frame> background(Depth depth)
{
    auto frame = std::make_unique<Frame>(depth, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            frame->setChannel(x, y, 0, 1.0);
            frame->setChannel(x, y, 1, 0.05);
            frame->setChannel(x, y, 2, 0.05);
            frame->setChannel(x, y, 3, 0.1);
        }
    }
    return frame;
}

// Module loading, session set-up and both frames are done before the loop, so the time covers the
// render command alone.
void renderCommand(benchmark::State& state)
{
    std::string error;
    const auto module = standin::EffectModule::load(standin::defaultModulePath(), error);
    if (module == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    standin::HostSession session(module->entryPoint());
    // The steps run from left to right and stop at the first failure: the three set-up calls
    // report success as 0, setValue as true.
    if (session.globalSetup() != 0 || session.paramsSetup() != 0 || session.sequenceSetup() != 0 ||
        !session.setValue("Light Source Location", "1200,380", error)) {
        state.SkipWithError("the effect could not be set up");
        return;
    }
    const Depth depth = depthOf(state);
    const auto input = background(depth);
    Frame output(depth, kWidth, kHeight);
    for (auto _ : state) {
        if (session.render(input.get(), output) != 0) {
            state.SkipWithError("render failed");
            break;
        }
    }
    // One item is one pixel, 2,073,600 per iteration. The product starts from the 64-bit iteration
    // count, so long runs do not overflow an int.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(renderCommand)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

/// The default flare over the background at `depth`, as the host renders
/// it; null with the reason in `error`.
std::unique_ptr<Frame> renderedFrame(Depth depth, std::string& error)
{
    const auto module = standin::EffectModule::load(standin::defaultModulePath(), error);
    if (module == nullptr) {
        return nullptr;
    }
    // Declared after the module, so it is destroyed first, before the module that supplied its
    // entry point. The returned frame is separate from both.
    standin::HostSession session(module->entryPoint());
    if (session.globalSetup() != 0 || session.paramsSetup() != 0 || session.sequenceSetup() != 0 ||
        !session.setValue("Light Source Location", "1200,380", error)) {
        error = "the effect could not be set up";
        return nullptr;
    }
    const auto input = background(depth);
    auto output = std::make_unique<Frame>(depth, kWidth, kHeight);
    if (session.render(input.get(), *output) != 0) {
        error = "render failed";
        return nullptr;
    }
    return output;
}

/// Arguments: depth, PNG level.
void encodePng(benchmark::State& state)
{
    std::string error;
    // Rendered once outside the loop, so only the encoding is timed.
    const auto frame = renderedFrame(depthOf(state), error);
    if (frame == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Kept outside the loop because its size after the last pass gives the file_KB counter.
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        if (!standin::encodeImage(*frame, "out.png", bytes, error, static_cast<int>(state.range(1)))) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024.0;
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
// Real time is used because the encoding is spread over several threads, and the calling thread's
// CPU time would leave out the others' work.
BENCHMARK(encodePng)->Args({8, 1})->Args({8, 6})->Args({16, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// Sets up by hand what the engine needs for a render, then times renderFlare alone. The frame is
// filled once and not refilled, so each iteration draws over the result of the one before.
void engineDirect(benchmark::State& state)
{
    auto flare = std::make_unique<QFFlareRecord>();
    const auto data = defaultFlareData();
    readFlattenedFlare(*flare, data.data(), data.size(), false);
    // The context keeps a bare pointer to this table, so the vector has to outlive the render
    // loop.
    std::vector<std::uint8_t> screenTable(kScreenTableSize);
    buildScreenTable(std::span<std::uint8_t, kScreenTableSize>(screenTable.data(), kScreenTableSize));

    const Depth depth = depthOf(state);
    const auto frame = background(depth);
    QFRenderContext context{};
    context.pixels = frame->world().data;
    // The row stride comes from the frame itself instead of being worked out from the width, so it
    // stays right if rows carry padding.
    context.rowBytes = frame->world().rowBytes;
    context.width = kWidth;
    context.height = kHeight;
    context.bytesPerPixel = static_cast<std::int16_t>(standin::pixelBytes(depth));
    context.clipBottom = kHeight;
    context.clipRight = kWidth;
    context.bitDepth = depth == Depth::Bits16 ? 16 : 8;
    context.scale = 1.0f;
    context.lightX = kLightX;
    context.lightY = kLightY;
    context.globalTables = screenTable.data();
    QFProfileBlock profiles;
    // Attached once the context's size, depth and scale are set. An early return here needs no
    // clean-up by hand, because the texture cache is created only afterwards.
    if (!profiles.attach(context, kWidth, context.scale)) {
        state.SkipWithError("no profile block");
        return;
    }
    QFRenderer renderer;
    // Released by the destroyTextureCache call after the loop; any return added in between must
    // release it too.
    renderer.textureCache = createTextureCache();
    setFlare(renderer, flare.get());
    setRenderContext(renderer, &context);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    setLightColor8(renderer, white, nullptr, 0, 1.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderFlare(renderer, true, true));
    }
    destroyTextureCache(renderer.textureCache);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(engineDirect)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
