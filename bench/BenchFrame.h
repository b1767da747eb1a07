#pragma once

#include "render/base/QFRenderContext.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFTextureCache.h"
#include "render/radial/QFProfileBlock.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

/// A black four-channel frame at one depth for the element benchmarks, with
/// its render context: screen table, a profile block for its width at scale
/// 1, a texture cache, the flare centre in the middle and the light up and
/// to the right of it, as a flare usually sits.
class BenchFrame {
public:
    BenchFrame(int width, int height, int depth)
        : width_(width), height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(depth / 2))
    {
        buildScreenTable(screen_);
        initRenderContext(context_);
        context_.width = static_cast<std::int16_t>(width);
        context_.height = static_cast<std::int16_t>(height);
        context_.bitDepth = static_cast<std::int16_t>(depth);
        context_.bytesPerPixel = static_cast<std::int16_t>(depth / 2);
        context_.rowBytes = width * depth / 2;
        context_.clipRight = static_cast<std::int16_t>(width);
        context_.clipBottom = static_cast<std::int16_t>(height);
        context_.pixels = pixels_.data();
        context_.globalTables = screen_.data();
        context_.centreX = static_cast<float>(width) * 0.5f;
        context_.centreY = static_cast<float>(height) * 0.5f;
        context_.textureCache = &cache_;
        placeLight(0.75f, 0.3f);
        if (!profiles_.attach(context_, width, 1.0f)) {
            throw std::bad_alloc();
        }
    }
    BenchFrame(const BenchFrame&) = delete;
    BenchFrame& operator=(const BenchFrame&) = delete;

    /// Puts the light at (x × width, y × height).
    void placeLight(float x, float y) noexcept
    {
        context_.lightX = static_cast<float>(width_) * x;
        context_.lightY = static_cast<float>(height_) * y;
    }

    QFRenderContext& context() noexcept { return context_; }
    QFTextureCache& textureCache() noexcept { return cache_; }
    std::uint8_t* pixels() noexcept { return pixels_.data(); }
    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }

    /// Reports the frame's megapixels per second for each iteration.
    void reportRate(benchmark::State& state) const
    {
        state.counters["MP/s"] = benchmark::Counter(static_cast<double>(width_) * height_ / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::array<std::uint8_t, kScreenTableSize> screen_{};
    QFProfileBlock profiles_;
    QFTextureCache cache_;
    QFRenderContext context_{};
};
