// The shape primitives over a full HD frame: the stack blur at three radii
// and every depth, and the polygon rasterizer filling a large star and a
// large ellipse at every quality.

#include "render/base/QFRenderContext.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFStackBlur.h"
#include "render/raster/QFPath.h"
#include "render/raster/QFRasterizer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::size_t kValues = static_cast<std::size_t>(kWidth) * kHeight * 3;

/// A three-channel frame of a varied picture, so that the sums are not
/// trivially constant.
template <typename T>
std::vector<T> pattern(double white)
{
    std::vector<T> frame(kValues);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<T>(white * static_cast<double>((i * 2654435761u) % 1000u) / 1000.0);
    }
    return frame;
}

template <typename T, void (*Blur)(T*, int, int, int)>
void stackBlur(benchmark::State& state, double white)
{
    const std::vector<T> source = pattern<T>(white);
    std::vector<T> frame = source;
    const int radius = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Blur(frame.data(), kWidth, kHeight, radius);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void stackBlur8Bench(benchmark::State& state)
{
    stackBlur<std::uint8_t, stackBlur8>(state, 255.0);
}
void stackBlur16Bench(benchmark::State& state)
{
    stackBlur<std::uint16_t, stackBlur16>(state, 65535.0);
}
void stackBlurFloatBench(benchmark::State& state)
{
    stackBlur<float, stackBlurFloat>(state, 1.0);
}
BENCHMARK(stackBlur8Bench)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(stackBlur16Bench)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(stackBlurFloatBench)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

/// An 8-bit four-channel full HD output with its screen table.
struct Frame {
    Frame() : pixels(static_cast<std::size_t>(kWidth) * kHeight * 4)
    {
        buildScreenTable(screen);
        initRenderContext(context);
        context.pixels = pixels.data();
        context.rowBytes = kWidth * 4;
        context.width = kWidth;
        context.height = kHeight;
        context.bytesPerPixel = 4;
        context.bitDepth = 8;
        context.clipBottom = kHeight;
        context.clipRight = kWidth;
        context.globalTables = screen.data();
    }
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, kScreenTableSize> screen{};
    QFRenderContext context{};
};

/// A twelve-pointed star of outer radius 500 and inner radius 200.
QFPath star()
{
    QFPath path;
    const int points = 24;
    for (int k = 0; k <= points; ++k) {
        const double radius = k % 2 == 0 ? 500.0 : 200.0;
        const double angle = 6.283184 * k / points;
        const QFPoint3 p{960.0 + radius * std::cos(angle), 540.0 + radius * std::sin(angle), 0.0};
        if (k == 0) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
    }
    path.close();
    return path;
}

QFPath ellipse()
{
    QFPath path;
    path.setEllipse({960.0, 540.0, 0.0}, 800.0, 450.0);
    return path;
}

void fillShape(benchmark::State& state, const QFPath& path)
{
    Frame frame;
    QF_Rasterizer rasterizer(static_cast<int>(state.range(0)));
    const std::array<std::uint8_t, 4> colour{200, 120, 40, 255};
    for (auto _ : state) {
        rasterizer.fillPath(frame.context, path, colour, 256, nullptr, 0.0);
        benchmark::ClobberMemory();
    }
}

void rasterizeStar(benchmark::State& state)
{
    fillShape(state, star());
}
void rasterizeEllipse(benchmark::State& state)
{
    fillShape(state, ellipse());
}
BENCHMARK(rasterizeStar)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(rasterizeEllipse)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
