#pragma once

#include "tools/assets/ProceduralNoise.h"

#include <cstdint>
#include <filesystem>
#include <vector>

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
    void forBox(float cx, float cy, float reachX, float reachY, Plot plot);

    /// One piece of a line; without a cap the piece stops square at that end.
    void addLineSegment(float x0, float y0, float x1, float y1, float width, float intensity, bool capStart,
                        bool capEnd);

    int width_;
    int height_;
    bool tiling_;
    std::vector<float> values_;
};
