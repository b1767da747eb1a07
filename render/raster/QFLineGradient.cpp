/*
 * Draws fading lines as filled hexagons. Each line is first checked, cut to a band around the clip
 * rectangle and turned into six points; a gradient built from the uncut line then supplies the
 * colours while the convex filler covers the shape. Cutting therefore never shifts the fade. The
 * polygon must be accepted before its gradient is used, because the fade divides by the line's
 * length and the polygon step is what rejects a length of zero.
 */
#include "render/raster/QFLineGradient.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFPoint3.h"
#include "render/base/QFRenderContext.h"
#include "render/raster/QFConvexFiller.h"
#include "render/raster/QFLine.h"
#include "render/raster/QFSegmentClip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <emmintrin.h>

namespace {

/// The hexagon is built from the line cut to this far around the clip
/// rectangle: the cut keeps the line's direction, so the visible band is the
/// same, and the filler never walks edges millions of pixels long.
constexpr double kPolygonBandMargin = 4096.0;

// QFLine allows channels above 1.0, but here 3.0 becomes 1.0, so the brightest byte a line can
// give is trunc(0.45 × 255) = 114.
float unitClamp(float v) noexcept
{
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

// Keeps the addresses of the line and the context, so both must outlive any use of those pointers.
// The length is computed from the members dx and dy, which must therefore be declared before it.
QFLineGradient::QFLineGradient(const QFLine& lineToDraw, QFRenderContext& target) noexcept
    : line(&lineToDraw), context(&target), dx(lineToDraw.endX - lineToDraw.startX),
      dy(lineToDraw.endY - lineToDraw.startY), fadeCentreX(lineToDraw.startX), fadeCentreY(lineToDraw.startY),
      red(unitClamp(lineToDraw.red)), green(unitClamp(lineToDraw.green)), blue(unitClamp(lineToDraw.blue)),
      length(std::hypot(dx, dy))
{
    // Halving the length makes the fade reach 0 at both ends: a line from (0, 0) to (6, 8) has
    // length 10, so the centre is (3, 4) and the fade length 5, exactly the distance to either
    // end.
    if (lineToDraw.fadeMode == 2) {
        fadeCentreX = (lineToDraw.startX + lineToDraw.endX) * 0.5f;
        fadeCentreY = (lineToDraw.startY + lineToDraw.endY) * 0.5f;
        length *= 0.5f;
    }
}

// Fills one row, four pixels at a time, with colourAt finishing the rest. The output holds four
// bytes per pixel, of which the fourth is never written here.
void QFLineGradient::rowColours(int first, int count, float y, std::uint8_t* out) const noexcept
{
    // As colourAt: the distance rounded once from double, the fade, and each
    // channel max(0, f × c) × 0.45 × 255 truncated (it lies in 0 .. 115).
    const __m128 centreX = _mm_set1_ps(fadeCentreX);
    const __m128d dy = _mm_set1_pd(static_cast<double>(fadeCentreY - y));
    const __m128d dy2 = _mm_mul_pd(dy, dy);
    const __m128 lengths = _mm_set1_ps(length);
    const __m128 channels[3] = {_mm_set1_ps(red), _mm_set1_ps(green), _mm_set1_ps(blue)};
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128 x = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first + k), _mm_setr_epi32(0, 1, 2, 3)));
        const __m128 dx = _mm_sub_ps(centreX, x);
        const __m128d low = _mm_cvtps_pd(dx);
        // The widening to double reads just the two lower floats, so pixels 2 and 3 are moved down
        // first; the join below restores pixel order.
        const __m128d high = _mm_cvtps_pd(_mm_movehl_ps(dx, dx));
        const __m128 d = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(low, low), dy2))),
                                       _mm_cvtpd_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(high, high), dy2))));
        // With length 100 and distance 25 the fade is 0.75, and a channel of 1.0 becomes 0.75 ×
        // 0.45 × 255 = 86.06, stored as 86. Past the fade length it turns negative and the maximum
        // below makes it 0.
        const __m128 f = _mm_div_ps(_mm_sub_ps(lengths, d), lengths);
        __m128i bytes[3];
        for (int c = 0; c < 3; ++c) {
            // maxps gives its second operand, 0, where the product is NaN.
            const __m128 v = _mm_mul_ps(_mm_mul_ps(_mm_max_ps(_mm_mul_ps(f, channels[c]), _mm_setzero_ps()),
                                                   _mm_set1_ps(0.45f)),
                                        _mm_set1_ps(255.0f));
            bytes[c] = _mm_cvttps_epi32(v);
        }
        alignas(16) std::int32_t values[3][4];
        for (int c = 0; c < 3; ++c) {
            _mm_store_si128(reinterpret_cast<__m128i*>(values[c]), bytes[c]);
        }
        for (int i = 0; i < 4; ++i) {
            for (int c = 0; c < 3; ++c) {
                out[(k + i) * 4 + c] = static_cast<std::uint8_t>(std::clamp(values[c][i], 0, 255));
            }
        }
    }
    std::array<std::uint8_t, 4> colour{};
    // For a count of 10 the loop above covers pixels 0 to 7 and this one 8 and 9. Both must round
    // alike, or the last pixels of a row would differ from the others.
    for (; k < count; ++k) {
        colourAt(0.0f, static_cast<float>(first + k), y, colour);
        std::copy_n(colour.begin(), 3, out + k * 4);
    }
}

bool linePolygon(const QFRenderContext& context, const QFLine& line, std::array<QFPoint3, 6>& hexagon) noexcept
{
    if (!allFinite(line.startX, line.startY, line.endX, line.endY, line.red, line.green, line.blue, line.lineWidth)) {
        return false;
    }
    const float length = std::hypot(line.endX - line.startX, line.endY - line.startY);
    // Finite end points can still be so far apart that the length overflows to infinity, and a
    // zero length has no direction to divide out.
    if (length == 0.0f || !std::isfinite(length)) {
        return false;
    }
    // A step of 2 pixels along the line, taken before the cut so that rounding of the cut points
    // cannot turn it.
    const float ux = (line.endX - line.startX) / length * 2.0f;
    const float uy = (line.endY - line.startY) / length * 2.0f;
    float sx = line.startX;
    float sy = line.startY;
    float ex = line.endX;
    float ey = line.endY;
    const QFBand band = bandAround(context.clipLeft, context.clipTop, context.clipRight, context.clipBottom,
                                   kPolygonBandMargin);
    if (!clipSegmentToBand(sx, sy, ex, ey, band)) {
        return false;
    }
    // A line from (0, 0) to (10, 0) gives (2, 2), (0, 0), (2, -2), (8, -2), (10, 0), (8, 2): a
    // body 4 pixels wide with pointed ends, whatever lineWidth says. Points 1 and 4 must stay the
    // line's ends, since RowReach in QFLineBatch.cpp reads them as the spine.
    hexagon = {{
        {sx + ux - uy, sy + uy + ux, 0.0},
        {sx, sy, 0.0},
        {sx + ux + uy, sy + uy - ux, 0.0},
        {ex - ux + uy, ey - uy - ux, 0.0},
        {ex, ey, 0.0},
        {ex - ux - uy, ey - uy + ux, 0.0},
    }};
    return true;
}

void drawLineAsPolygon(QFRenderContext& context, const QFLine& line)
{
    std::array<QFPoint3, 6> hexagon;
    if (!linePolygon(context, line, hexagon)) {
        return;
    }
    const QFLineGradient gradient(line, context);
    constexpr std::array<std::uint8_t, 4> kStart{0, 0, 0, 255};
    QFConvexFiller filler;
    filler.fillGradient(hexagon, kStart, context, gradient);
}

void drawLinesAsPolygons(std::span<const QFLine> lines, QFRenderContext& context)
{
    // Sized in full now, so no hexagon moves while the polygons are collected. This array is
    // indexed by line, the other two by accepted line.
    std::vector<std::array<QFPoint3, 6>> hexagons(lines.size());
    std::vector<QFLineGradient> gradients;
    gradients.reserve(lines.size());
    std::vector<QFConvexFiller::LinePolygon> polygons;
    polygons.reserve(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (linePolygon(context, lines[k], hexagons[k])) {
            gradients.emplace_back(lines[k], context);
            polygons.push_back({hexagons[k], nullptr});
        }
    }
    // Gradients and polygons grew together, so equal indices match even after a rejected line: if
    // the second of three is dropped, index 1 is the third line in both. Addresses are taken once
    // the vector has stopped growing.
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        polygons[k].gradient = &gradients[k];
    }
    QFConvexFiller filler;
    filler.fillLineGradients(polygons, context);
}
