#include "render/radial/QFRadialDraw.h"

#include "flare/QFElementRecord.h"
#include "render/base/QFApproxLength.h"
#include "render/gl/OGLFlag.h"
#include "render/pixels/QFScreen8.h"
#include "render/radial/QFSweep.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <emmintrin.h>

namespace {

/// Distances (in profile entries) below this in size: each one and the
/// product of one with a slope-table entry fit 32 bits, and the slope's
/// division is exact in single precision (below).
constexpr float kNearDistance = 65536.0f;

bool isNearDistance(int distance) noexcept
{
    return distance > -65536 && distance < 65536;
}

/// The rectangle a disc sweep covers and the distances of its first pixel,
/// in profile entries: 4 per pixel, 2 per pixel horizontally when wide.
struct DiscGeometry {
    QFPixelSpan columns;
    QFPixelSpan rows;
    float columnScale = 4.0f;
    float columnBase = 0.0f; ///< columnScale × (x − first column)
    float rowBase = 0.0f;    ///< 4 × (y − first row)

    /// Horizontal and vertical distance of the j-th pixel of row i, each
    /// truncated toward zero.
    int columnDistance(int j) const noexcept { return truncToInt(columnBase - columnScale * static_cast<float>(j)); }
    int rowDistance(int i) const noexcept { return truncToInt(rowBase - 4.0f * static_cast<float>(i)); }
    /// Whether every column's distance is a near one (isNearDistance). The
    /// distances fall steadily along the row, so its two ends settle it.
    bool nearColumns() const noexcept
    {
        const float last = columnBase - columnScale * static_cast<float>(std::max(columns.size() - 1, 0));
        return columnBase > -kNearDistance && columnBase < kNearDistance && last > -kNearDistance &&
               last < kNearDistance;
    }
};

/// Pixels whose profile indices nearRowIndices finds at once.
constexpr int kIndexChunk = 64;

/// approxLength(columnDistance(first + k), rowDistance) into indices[k]
/// for k below count (at most kIndexChunk), four pixels at a time, for a
/// row whose distances are all near. The slope ⌊256 b / a⌋ is taken in
/// single precision: with a below 2^16 a quotient that is not whole lies at
/// least 1/a ≥ 2^-16 from the next whole number, more than the rounding of
/// a quotient below 256 can move it (2^-17), so truncating it gives the
/// integer division's result.
void nearRowIndices(const DiscGeometry& geometry, int first, int count, int rowDistance,
                    std::uint32_t* indices) noexcept
{
    alignas(16) std::int32_t slopes[kIndexChunk];
    alignas(16) std::int32_t longer[kIndexChunk];
    const __m128 base = _mm_set1_ps(geometry.columnBase);
    const __m128 scale = _mm_set1_ps(geometry.columnScale);
    const __m128 row = _mm_set1_ps(static_cast<float>(rowDistance < 0 ? -rowDistance : rowDistance));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 slopeScale = _mm_set1_ps(256.0f);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    for (int k = 0; k < count; k += 4) {
        const __m128 j = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first + k), lanes));
        const __m128i column = _mm_cvttps_epi32(_mm_sub_ps(base, _mm_mul_ps(scale, j)));
        const __m128i sign = _mm_srai_epi32(column, 31);
        const __m128 size = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_xor_si128(column, sign), sign));
        const __m128 a = _mm_max_ps(size, row);
        const __m128 b = _mm_min_ps(size, row);
        // a = 0 gives slope 0 and, through a, length 0, as approxLength.
        const __m128 slope = _mm_div_ps(_mm_mul_ps(b, slopeScale), _mm_max_ps(a, one));
        _mm_store_si128(reinterpret_cast<__m128i*>(slopes + k), _mm_cvttps_epi32(slope));
        _mm_store_si128(reinterpret_cast<__m128i*>(longer + k), _mm_cvttps_epi32(a));
    }
    for (int k = 0; k < count; ++k) {
        indices[k] = (static_cast<std::uint32_t>(longer[k]) *
                      kApproxLengthTable[static_cast<std::size_t>(slopes[k])]) >> 14;
    }
}

/// Sweeps of at least this many pixels check whether the 8-bit screen table
/// is the formula's (which reads the whole table).
constexpr std::int64_t kFormulaCheckPixels = 4096;

/// Whether the sweep screens by the formula, four pixels at a time: 8 bits,
/// pixels of alpha and three colours, enough of them, and the formula's own
/// table.
template <typename T>
bool screensByFormula(const QFSweepTarget<T>& target, std::int64_t pixels) noexcept
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return target.output.bytesPerPixel == 4 && target.output.firstChannel == 1 && pixels >= kFormulaCheckPixels &&
               isFormulaScreenTable(target.table);
    } else {
        return false;
    }
}

/// Screens entries indices[0 .. count) onto `count` pixels from the colour
/// channels at `pixel` on (alpha before them) by the formula: the profile's
/// three values of each laid out as the pixels are, then screened together.
void screenEntriesByFormula(const QFSweepTarget<std::uint8_t>& target, const std::uint32_t* indices, int count,
                            std::uint8_t* pixel) noexcept
{
    alignas(16) std::uint8_t values[kIndexChunk * 4];
    const QFProfileView<std::uint8_t>& profile = target.profile;
    for (int k = 0; k < count; ++k) {
        const std::size_t index = indices[k];
        std::uint8_t* const value = values + static_cast<std::ptrdiff_t>(k) * 4;
        value[0] = 0;
        value[1] = profile.at(profile.red, index);
        value[2] = profile.at(profile.green, index);
        value[3] = profile.at(profile.blue, index);
    }
    screenPixelsByFormula<4>(values, count, pixel - 1);
}

DiscGeometry discGeometry(float x, float y, float radius, bool wide, const QFRenderContext& context) noexcept
{
    DiscGeometry geometry;
    const float reach = radius + 2.0f;
    geometry.columns = clippedSpan(x, wide ? 2.0f * reach : reach, context.clipLeft, context.clipRight);
    // Rows are measured from the pass's first row, whichever band draws
    // them: the distances and the texture row depend on it.
    geometry.rows = clippedSpan(y, reach, passClipTop(context), passClipBottom(context));
    geometry.columnScale = wide ? 2.0f : 4.0f;
    geometry.columnBase = geometry.columnScale * (x - static_cast<float>(geometry.columns.begin));
    geometry.rowBase = 4.0f * (y - static_cast<float>(geometry.rows.begin));
    return geometry;
}

template <typename T>
bool sweepDiscAt(float x, float y, float radius, bool wide, const QFRenderContext& context) noexcept
{
    QFSweepTarget<T> target;
    if (!sweepTarget(context, target)) {
        return false;
    }
    if (!allFinite(x, y, radius)) {
        return true;
    }
    const DiscGeometry geometry = discGeometry(x, y, radius, wide, context);
    const int columns = geometry.columns.size();
    const bool nearColumns = geometry.nearColumns();
    const QFPixelSpan band = bandPart(geometry.rows, context);
    const bool byFormula = screensByFormula(target, static_cast<std::int64_t>(columns) * band.size());
    for (int i = band.begin; i < band.end; ++i) {
        const int rowDistance = geometry.rowDistance(i);
        T* pixel = target.output.colourAt(geometry.columns.begin, geometry.rows.begin + i);
        if (nearColumns && isNearDistance(rowDistance)) {
            std::uint32_t indices[kIndexChunk];
            for (int first = 0; first < columns; first += kIndexChunk) {
                const int count = std::min(kIndexChunk, columns - first);
                nearRowIndices(geometry, first, count, rowDistance, indices);
                if constexpr (std::is_same_v<T, std::uint8_t>) {
                    if (byFormula) {
                        screenEntriesByFormula(target, indices, count, pixel);
                        pixel += static_cast<std::ptrdiff_t>(count) * 4;
                        continue;
                    }
                }
                for (int k = 0; k < count; ++k, pixel = nextPixel(pixel, target.output.bytesPerPixel)) {
                    target.screenEntry(pixel, indices[k]);
                }
            }
            continue;
        }
        for (int j = 0; j < columns; ++j, pixel = nextPixel(pixel, target.output.bytesPerPixel)) {
            const int index = approxLength(geometry.columnDistance(j), rowDistance);
            target.screenEntry(pixel, static_cast<std::size_t>(index));
        }
    }
    return true;
}

/// The disc sweep with each profile value first mixed with the texel the
/// system pairs with the pixel: row i + G − textureY and column
/// j + K − textureX, G and K being the pixel's distances in entries, so
/// the noise is tied to the element's centre.
template <typename T>
bool sweepTexturedAt(float x, float y, float radius, bool wide, const QFRenderContext& context,
                     const QFTextureSampler<T>& texture) noexcept
{
    QFSweepTarget<T> target;
    if (!sweepTarget(context, target)) {
        return false;
    }
    if (!allFinite(x, y, radius)) {
        return true;
    }
    const DiscGeometry geometry = discGeometry(x, y, radius, wide, context);
    const float amount = context.noiseAmount;
    const QFProfileView<T>& profile = target.profile;
    const QFPixelSpan band = bandPart(geometry.rows, context);
    for (int i = band.begin; i < band.end; ++i) {
        const int rowDistance = geometry.rowDistance(i);
        const std::int64_t textureRow = std::int64_t{i} + rowDistance - context.textureY;
        T* pixel = target.output.colourAt(geometry.columns.begin, geometry.rows.begin + i);
        for (int j = 0; j < geometry.columns.size(); ++j, pixel = nextPixel(pixel, target.output.bytesPerPixel)) {
            const int columnDistance = geometry.columnDistance(j);
            const std::size_t index = static_cast<std::size_t>(approxLength(columnDistance, rowDistance));
            const T noise = texture.sample(textureRow, std::int64_t{j} + columnDistance - context.textureX);
            for (int c = 0; c < 3; ++c) {
                const T value = mixNoise<T>(profile.at(profile.channel(c), index), noise, amount);
                pixel[c] = QFPixelTraits<T>::screen(pixel[c], value, target.table);
            }
        }
    }
    return true;
}

template <typename T>
bool drawTextured(float x, float y, float radius, bool wide, QFRenderContext& context, bool& usable) noexcept
{
    QFTextureSampler<T> texture;
    usable = textureSampler(context, texture);
    return usable && sweepTexturedAt<T>(x, y, radius, wide, context, texture);
}

} // namespace

bool drawRadial(float x, float y, float radius, bool wide, QFRenderContext& context, const QFElementRecord* texture)
{
    const QFGpuProfileRow row = kUnkeyedProfileRow;
    if (texture != nullptr && context.texturePixels != nullptr && texture->textureId != 0) {
        // A texture that does not fit the output's depth or is malformed
        // draws as no texture.
        bool usable = false;
        const bool drawn = visitDepth(context, false, [&](auto channel) {
            return drawTextured<decltype(channel)>(x, y, radius, wide, context, usable);
        });
        if (usable) {
            return drawn;
        }
    }
    return wide ? drawWideDiscGL(x, y, radius, context, row) : drawDiscGL(x, y, radius, context, row);
}

bool drawDiscGL(float x, float y, float radius, QFRenderContext& context, QFGpuProfileRow row)
{
    const bool drawn = !oglIsEnabled(kOglGpu) || drawDiscOnGpu(x, y, radius, false, context, row);
    return (!oglIsEnabled(kOglSoftwareFallback) || sweepDisc(x, y, radius, false, context)) && drawn;
}

bool drawWideDiscGL(float x, float y, float radius, QFRenderContext& context, QFGpuProfileRow row)
{
    const bool drawn = !oglIsEnabled(kOglGpu) || drawDiscOnGpu(x, y, radius, true, context, row);
    return (!oglIsEnabled(kOglSoftwareFallback) || sweepDisc(x, y, radius, true, context)) && drawn;
}

bool sweepDisc(float x, float y, float radius, bool wide, QFRenderContext& context) noexcept
{
    return visitDepth(context, false,
                      [&](auto channel) { return sweepDiscAt<decltype(channel)>(x, y, radius, wide, context); });
}
