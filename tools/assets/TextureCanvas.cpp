/*
 * Draws soft shapes by adding light to a float buffer, then exports it as a TIFF. Each shape sizes
 * a box to hold its whole falloff, and forBox passes the box's pixels, with their offsets from the
 * shape's centre, to a lambda that adds through at. Overlapping shapes may push values above 1,
 * because clamping waits until saveTiff16. Lines and paths share addLineSegment, whose cap flags
 * decide which piece draws the pixels beyond an end.
 */
#include "tools/assets/TextureCanvas.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <memory>

TextureCanvas::TextureCanvas(int width, int height, bool tiling)
    : width_(width), height_(height), tiling_(tiling),
      values_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f)
{
}

void TextureCanvas::addDisc(float cx, float cy, float radius, float softness, float intensity)
{
    const float reach = radius + softness;
    forBox(cx, cy, reach, reach, [&](int x, int y, float dx, float dy) {
        const float d = std::hypot(dx, dy);
        // Fades from full at radius to nothing at reach: with radius 3 and softness 1, a pixel at
        // distance 3.5 gets t = 0.5 and half the intensity. The 0.5 minimum avoids dividing by a
        // zero softness.
        const float t = std::clamp((reach - d) / std::max(softness, 0.5f), 0.0f, 1.0f);
        at(x, y) += intensity * smooth(t);
    });
}

void TextureCanvas::addRing(float cx, float cy, float radius, float width, float intensity)
{
    const float reach = radius + 3.0f * width;
    forBox(cx, cy, reach, reach, [&](int x, int y, float dx, float dy) {
        const float off = (std::hypot(dx, dy) - radius) / width;
        // Three widths out the Gaussian is down to exp(-9), about 0.0001, so cutting it there
        // leaves no visible edge.
        if (off > -3.0f && off < 3.0f) {
            at(x, y) += intensity * std::exp(-off * off);
        }
    });
}

void TextureCanvas::addLine(float x0, float y0, float x1, float y1, float width, float intensity)
{
    constexpr float kLongestPiece = 48.0f;
    const float length = std::hypot(x1 - x0, y1 - y0);
    if (length > kLongestPiece) {
        // A length of 100 gives three pieces of about 33 pixels, each with a small box instead of
        // one large box around a diagonal.
        const int pieces = static_cast<int>(std::ceil(length / kLongestPiece));
        for (int i = 0; i < pieces; ++i) {
            const float t0 = static_cast<float>(i) / static_cast<float>(pieces);
            const float t1 = static_cast<float>(i + 1) / static_cast<float>(pieces);
            addLineSegment(x0 + (x1 - x0) * t0, y0 + (y1 - y0) * t0, x0 + (x1 - x0) * t1, y0 + (y1 - y0) * t1, width,
                           intensity, i == 0, i == pieces - 1);
        }
        return;
    }
    addLineSegment(x0, y0, x1, y1, width, intensity, true, true);
}

void TextureCanvas::addPath(std::span<const PathPoint> points, float width, bool closed)
{
    // Comparing i + 1 keeps an empty span from underflowing; fewer than two points draw nothing.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const bool first = i == 0;
        const bool last = i + 2 == points.size();
        addLineSegment(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, width, points[i].intensity,
                       first && !closed, last && !closed);
    }
}

void TextureCanvas::addLineSegment(float x0, float y0, float x1, float y1, float width, float intensity,
                                   bool capStart, bool capEnd)
{
    const float cx = 0.5f * (x0 + x1);
    const float cy = 0.5f * (y0 + y1);
    const float ex = x1 - cx;
    const float ey = y1 - cy;
    // The minimum keeps a zero-length segment from dividing by zero; along is then 0 and the
    // segment becomes a round dot.
    const float lengthSquared = std::max(4.0f * (ex * ex + ey * ey), 1e-6f);
    const float reach = 3.0f * width;
    forBox(cx, cy, std::abs(ex) + reach, std::abs(ey) + reach, [&](int x, int y, float dx, float dy) {
        // Distance from the pixel to the segment from (-ex, -ey) to (ex, ey).
        // Pieces of one line meet without a cap, so that no pixel near a
        // joint is counted by both.
        const float along = ((dx + ex) * 2.0f * ex + (dy + ey) * 2.0f * ey) / lengthSquared;
        // The range is half-open: on a straight line, a pixel level with a joint has along = 1 in
        // the earlier piece, which skips it, and 0 in the next, which draws it.
        if ((along < 0.0f && !capStart) || (along >= 1.0f && !capEnd)) {
            return;
        }
        const float t = std::clamp(along, 0.0f, 1.0f);
        const float px = dx + ex - t * 2.0f * ex;
        const float py = dy + ey - t * 2.0f * ey;
        const float off = std::hypot(px, py) / width;
        if (off < 3.0f) {
            at(x, y) += intensity * std::exp(-off * off);
        }
    });
}

bool TextureCanvas::saveTiff16(const std::filesystem::path& path) const
{
    struct Unload {
        void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
    };
    // The deleter releases the bitmap on every return path.
    const std::unique_ptr<FIBITMAP, Unload> bitmap(FreeImage_AllocateT(FIT_UINT16, width_, height_, 16));
    if (bitmap == nullptr) {
        return false;
    }
    for (int y = 0; y < height_; ++y) {
        // FreeImage keeps the bottom row first.
        auto* line = reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(bitmap.get(), height_ - 1 - y));
        for (int x = 0; x < width_; ++x) {
            const float value = std::clamp(values_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                                   static_cast<std::size_t>(x)],
                                           0.0f, 1.0f);
            // Adding 0.5 rounds to the nearest step: 0.5 becomes 32768, and 1 becomes 65535.5,
            // which truncates to 65535 and still fits 16 bits.
            line[x] = static_cast<std::uint16_t>(value * 65535.0f + 0.5f);
        }
    }
    return FreeImage_Save(FIF_TIFF, bitmap.get(), path.c_str(), TIFF_ADOBE_DEFLATE) != FALSE;
}
