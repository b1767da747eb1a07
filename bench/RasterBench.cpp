// The shape primitives over a full HD frame: the stack blur at three radii
// and every depth, the polygon rasterizer filling a large star and a large
// ellipse at every quality, and the 8-bit dither of a fan of triangles with
// 1, 2 and 4 triangles dithered side by side.

#include "render/base/QFRenderContext.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFStackBlur.h"
#include "render/raster/QFPath.h"
#include "render/raster/QFDitheredFill.h"
#include "render/raster/QFPolygon.h"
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

/// A grey fan of 222 triangles round the middle of the frame, winding
/// about nine times round, their rim points at irregular reaches up to 700
/// pixels: the shape of a large spike.
std::vector<QFPolygon> fan()
{
    constexpr int kCount = 222;
    std::vector<QFPolygon> triangles(kCount);
    const auto rim = [](int h, float& x, float& y) {
        const float reach = 60.0f + static_cast<float>((h * 7919) % 640);
        const float angle = static_cast<float>(h) * 0.27f;
        x = 960.0f + reach * std::sin(angle);
        y = 540.0f + reach * std::cos(angle);
    };
    for (int h = 0; h < kCount; ++h) {
        QFPolygon& triangle = triangles[static_cast<std::size_t>(h)];
        triangle.count = 3;
        triangle.vertices[0].x = 960.0f;
        triangle.vertices[0].y = 540.0f;
        rim(h, triangle.vertices[1].x, triangle.vertices[1].y);
        rim((h + 1) % kCount, triangle.vertices[2].x, triangle.vertices[2].y);
        for (int k = 0; k < 3; ++k) {
            const float level = k == 0 ? 0.8f : 0.0f;
            for (int c = 0; c < 4; ++c) {
                triangle.vertices[k].rgbaF[c] = level;
            }
            triangle.edgeFrom[k] = static_cast<std::int16_t>(k);
            triangle.edgeTo[k] = static_cast<std::int16_t>((k + 1) % 3);
        }
        preparePolygon(triangle);
    }
    return triangles;
}

void ditherFan(benchmark::State& state)
{
    Frame frame;
    const std::vector<QFPolygon> triangles = fan();
    const QFSmoothFillRows rows(frame.context, static_cast<int>(state.range(0)));
    std::vector<QFDitheredFill> fills(triangles.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ditherPolygonsSmoothF(triangles, frame.context, &rows, fills));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ditherFan)->ArgName("lanes")->Arg(1)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
