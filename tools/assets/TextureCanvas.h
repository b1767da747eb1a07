#pragma once

#include "tools/assets/ProceduralNoise.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

/// One point of a path drawn on a canvas, with the path's strength there.
struct PathPoint {
    float x;
    float y;
    float intensity;
};

/// A greyscale image of float light values, drawn on additively and written
/// as a 16-bit greyscale TIFF (values clamped to 0..1). A tiling canvas wraps
/// every shape around its edges.
class TextureCanvas {
public:
    TextureCanvas(int width, int height, bool tiling);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    float& at(int x, int y) noexcept { return values_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]; }

    /// A disc of `radius` with a soft edge of `softness` pixels, adding
    /// `intensity` inside.
    void addDisc(float cx, float cy, float radius, float softness, float intensity);
    /// A ring of `radius` whose cross-section is a Gaussian of `width`.
    void addRing(float cx, float cy, float radius, float width, float intensity);
    /// A line segment whose cross-section is a Gaussian of `width` (long
    /// segments are drawn in short pieces, so that only pixels near the line
    /// are visited).
    void addLine(float x0, float y0, float x1, float y1, float width, float intensity);
    /// A path through `points` whose cross-section is a Gaussian of `width`;
    /// each piece has the intensity of the point it starts at. No joint is
    /// drawn twice: only the two ends are rounded, and a closed path (whose
    /// last point is its first) has none.
    void addPath(std::span<const PathPoint> points, float width, bool closed);
    /// Adds fn(dx, dy) to every pixel of the box reaching `reachX` and
    /// `reachY` pixels around (cx, cy), (dx, dy) being the pixel centre's
    /// offset from (cx, cy).
    template <typename Fn>
    void addAround(float cx, float cy, float reachX, float reachY, Fn fn)
    {
        forBox(cx, cy, reachX, reachY, [&](int x, int y, float dx, float dy) { at(x, y) += fn(dx, dy); });
    }
    /// Adds fn(x, y, current value) to every pixel.
    template <typename Fn>
    void addEverywhere(Fn fn)
    {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                float& value = at(x, y);
                value += fn(x, y, value);
            }
        }
    }
    /// Replaces every value v by fn(x, y, v).
    template <typename Fn>
    void mapEverywhere(Fn fn)
    {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                float& value = at(x, y);
                value = fn(x, y, value);
            }
        }
    }

    /// Writes the canvas, top row first, as a deflate-compressed 16-bit
    /// greyscale TIFF. False when FreeImage cannot write it.
    bool saveTiff16(const std::filesystem::path& path) const;

private:
    /// Calls plot(x, y, dx, dy) for every pixel of the box around (cx, cy)
    /// reaching `reach` pixels, with (dx, dy) the pixel centre relative to
    /// the centre; tiling canvases wrap the box around.
    template <typename Plot>
    void forBox(float cx, float cy, float reachX, float reachY, Plot plot)
    {
        const int left = static_cast<int>(std::floor(cx - reachX));
        const int right = static_cast<int>(std::ceil(cx + reachX));
        const int top = static_cast<int>(std::floor(cy - reachY));
        const int bottom = static_cast<int>(std::ceil(cy + reachY));
        for (int y = top; y <= bottom; ++y) {
            int py = y;
            if (tiling_) {
                py = wrapIndex(y, height_);
            } else if (y < 0 || y >= height_) {
                continue;
            }
            for (int x = left; x <= right; ++x) {
                int px = x;
                if (tiling_) {
                    px = wrapIndex(x, width_);
                } else if (x < 0 || x >= width_) {
                    continue;
                }
                plot(px, py, static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            }
        }
    }

    /// One piece of a line; without a cap the piece stops square at that end.
    void addLineSegment(float x0, float y0, float x1, float y1, float width, float intensity, bool capStart,
                        bool capEnd);

    int width_;
    int height_;
    bool tiling_;
    std::vector<float> values_;
};
