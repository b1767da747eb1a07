#include "render/radial/QFEllipseDraw.h"

#include "render/base/QFApproxLength.h"
#include "render/base/QFHookArray.h"
#include "render/gl/OGLFlag.h"
#include "render/radial/QFSweep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

/// The rotated pixel grid of an ellipse sweep: for each clipped column its
/// horizontal distance h from the centre in entries (4 per pixel, 2 when
/// wide) times cos b and sin b, for each clipped row its vertical distance v
/// times cos b and sin b (b = −angle / 57.2), so that the rotated
/// coordinates of a pixel are u = h cos b − v sin b and
/// y' = v cos b + h sin b. The tables span the clipped rectangle only.
class EllipseGrid {
public:
    EllipseGrid(const QFRenderContext& context, float x, float y, float radius, float angle, bool wide) noexcept
    {
        const float r = std::max(radius, 4.0f);
        // Limited to 32 bits: far beyond any frame, and 4 × reach stays exact.
        reach_ = truncClamped<std::int32_t>(1.5f * r);
        const std::int64_t horizontalReach = wide ? 2 * reach_ : reach_;
        columns_ = clippedOffsetSpan(truncToInt(x), horizontalReach, context.clipLeft, context.clipRight);
        rows_ = clippedOffsetSpan(truncToInt(y), reach_, context.clipTop, context.clipBottom);
        if (columns_.size() == 0 || rows_.size() == 0) {
            return;
        }
        const std::size_t columns = static_cast<std::size_t>(columns_.size());
        const std::size_t rows = static_cast<std::size_t>(rows_.size());
        tables_ = QFHookArray<float>(2 * columns + 2 * rows);
        if (!tables_) {
            return;
        }
        hCos_ = tables_.get();
        hSin_ = hCos_ + columns;
        vCos_ = hSin_ + columns;
        vSin_ = vCos_ + rows;
        const float b = -angle / 57.2f;
        const float cosB = std::cos(b);
        const float sinB = std::sin(b);
        const float horizontalScale = wide ? 2.0f : 4.0f;
        for (std::size_t i = 0; i < columns; ++i) {
            const float h = (static_cast<float>(columns_.begin + static_cast<int>(i)) - x) * horizontalScale;
            hCos_[i] = h * cosB;
            hSin_[i] = h * sinB;
        }
        for (std::size_t k = 0; k < rows; ++k) {
            const float v = (static_cast<float>(rows_.begin + static_cast<int>(k)) - y) * 4.0f;
            vCos_[k] = v * cosB;
            vSin_[k] = v * sinB;
        }
    }

    /// False when the tables could not be allocated.
    bool allocated() const noexcept { return empty() || static_cast<bool>(tables_); }
    bool empty() const noexcept { return columns_.size() == 0 || rows_.size() == 0; }
    std::int64_t reach() const noexcept { return reach_; }
    const QFPixelSpan& columns() const noexcept { return columns_; }
    const QFPixelSpan& rows() const noexcept { return rows_; }

    float u(int column, int row) const noexcept { return hCos_[column] - vSin_[row]; }
    float minorCoordinate(int column, int row) const noexcept { return vCos_[row] + hSin_[column]; }

    /// The least and greatest y' over the grid (float addition is monotone,
    /// so the extreme sums bound every pixel's value).
    float lowestMinor() const noexcept { return lowest(vCos_, rows_) + lowest(hSin_, columns_); }
    float highestMinor() const noexcept { return highest(vCos_, rows_) + highest(hSin_, columns_); }

private:
    static float lowest(const float* table, const QFPixelSpan& span) noexcept
    {
        return *std::min_element(table, table + span.size());
    }
    static float highest(const float* table, const QFPixelSpan& span) noexcept
    {
        return *std::max_element(table, table + span.size());
    }

    std::int64_t reach_ = 0;
    QFPixelSpan columns_;
    QFPixelSpan rows_;
    QFHookArray<float> tables_{0};
    float* hCos_ = nullptr;
    float* hSin_ = nullptr;
    float* vCos_ = nullptr;
    float* vSin_ = nullptr;
};

template <typename T>
bool sweepRotatedAt(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                    bool wide) noexcept
{
    QFSweepTarget<T> target;
    if (!sweepTarget(context, target)) {
        return false;
    }
    if (!allFinite(x, y, radius, aspect, angle)) {
        return true;
    }
    aspect = limitAspect(aspect);
    const EllipseGrid grid(context, x, y, radius, angle, wide);
    if (!grid.allocated()) {
        return false;
    }
    for (int k = 0; k < grid.rows().size(); ++k) {
        T* pixel = target.output.colourAt(grid.columns().begin, grid.rows().begin + k);
        for (int i = 0; i < grid.columns().size(); ++i, pixel = nextPixel(pixel, target.output.bytesPerPixel)) {
            const float p = grid.minorCoordinate(i, k) / aspect;
            const int index = approxLength(truncToInt(grid.u(i, k)), truncToInt(p));
            target.screenEntry(pixel, static_cast<std::size_t>(index));
        }
    }
    return true;
}

/// The taper levels of the tapered ellipse for the table indices the grid
/// can reach. The system's table runs over −2D .. 2D − 1 (D = trunc(1.5 R));
/// an index below it reads −2D, one at 2D or more reads 2D − 2. Only the
/// part that the clipped grid's y' values reach is built.
class TaperTable {
public:
    TaperTable(const EllipseGrid& grid, float taper, float offset, float white) noexcept
    {
        const std::int64_t half = 2 * grid.reach();
        half_ = half;
        first_ = std::clamp(truncClamped<std::int64_t>(grid.lowestMinor()), -half, half - 2);
        const std::int64_t last = std::clamp(truncClamped<std::int64_t>(grid.highestMinor()), -half, half - 1);
        const std::size_t count = static_cast<std::size_t>(std::max<std::int64_t>(last - first_ + 1, 1));
        levels_ = QFHookArray<std::int32_t>(count);
        if (!levels_) {
            return;
        }
        const float span = static_cast<float>(4 * grid.reach());
        const float strength = std::fabs(taper);
        for (std::size_t n = 0; n < count; ++n) {
            const std::int64_t k = first_ + static_cast<std::int64_t>(n) + half;
            float c = static_cast<float>(k) / span;
            if (taper < 0.0f) {
                c = 1.0f - c;
            }
            const float level = white - (c - offset) / (1.0f - offset) * strength * white;
            levels_.get()[n] = std::clamp(truncToInt(level), 0, static_cast<int>(white));
        }
    }

    bool allocated() const noexcept { return static_cast<bool>(levels_); }

    /// The level at minor coordinate y' (in entries).
    std::int32_t at(float minor) const noexcept
    {
        std::int64_t index = truncClamped<std::int64_t>(minor);
        if (index < -half_) {
            index = -half_;
        } else if (index >= half_) {
            index = half_ - 2;
        }
        return levels_.get()[index - first_];
    }

private:
    std::int64_t half_ = 0;
    std::int64_t first_ = 0;
    QFHookArray<std::int32_t> levels_{0};
};

/// A profile value scaled by a taper level: 8 bits × T / 256, 16 bits
/// × T / 65536 (exact integers), float × T / 255.
template <typename T>
T taperedValue(T profile, std::int32_t level) noexcept
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return static_cast<T>(profile * level / 256);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return static_cast<T>(std::uint64_t{profile} * static_cast<std::uint32_t>(level) / 65536u);
    } else {
        return profile * static_cast<float>(level) / 255.0f;
    }
}

template <typename T>
bool sweepTaperedAt(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                    float taper, float offset, bool wide) noexcept
{
    QFSweepTarget<T> target;
    if (!sweepTarget(context, target)) {
        return false;
    }
    if (!allFinite(x, y, radius, aspect, angle, taper, offset)) {
        return true;
    }
    aspect = limitAspect(aspect);
    if (offset == 1.0f) {
        offset = 0.0f;
    }
    const EllipseGrid grid(context, x, y, radius, angle, wide);
    if (!grid.allocated()) {
        return false;
    }
    if (grid.empty()) {
        return true;
    }
    // 8 bits and float share the 0..255 levels; 16 bits use 0..65535.
    const TaperTable levels(grid, taper, offset, QFPixelTraits<T>::kBitDepth == 16 ? 65535.0f : 255.0f);
    if (!levels.allocated()) {
        return false;
    }
    QFTextureSampler<T> texture;
    const bool textured = textureSampler(context, texture);
    const float amount = context.noiseAmount;
    const float length = static_cast<float>(target.profile.length);
    const QFProfileView<T>& profile = target.profile;
    for (int k = 0; k < grid.rows().size(); ++k) {
        const int row = grid.rows().begin + k;
        T* pixel = target.output.colourAt(grid.columns().begin, row);
        for (int i = 0; i < grid.columns().size(); ++i, pixel = nextPixel(pixel, target.output.bytesPerPixel)) {
            const float u = grid.u(i, k);
            const float minor = grid.minorCoordinate(i, k);
            const float across = minor / aspect;
            const float distance = std::sqrt(u * u + across * across);
            // Beyond the profile the pixel is skipped (so is an undefined
            // distance, which only absurd centres produce).
            if (!(distance <= length)) {
                continue;
            }
            const std::size_t index = static_cast<std::size_t>(distance);
            const std::int32_t level = levels.at(minor);
            const T noise = textured ? texture.sample(std::int64_t{row} - context.textureY,
                                                      std::int64_t{grid.columns().begin} + i - context.textureX)
                                     : T{};
            for (int c = 0; c < 3; ++c) {
                T value = taperedValue(profile.at(profile.channel(c), index), level);
                if (textured) {
                    value = mixNoise<T>(value, noise, amount);
                }
                pixel[c] = QFPixelTraits<T>::screen(pixel[c], value, target.table);
            }
        }
    }
    return true;
}

} // namespace

bool drawRotatedEllipseGL(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                          bool wide, QFGpuProfileRow row)
{
    const bool drawn = !oglIsEnabled(kOglGpu) || drawRotatedEllipseOnGpu(context, x, y, radius, aspect, angle, wide, row);
    return (!oglIsEnabled(kOglSoftwareFallback) || sweepRotatedEllipse(context, x, y, radius, aspect, angle, wide)) &&
           drawn;
}

bool drawEllipseElementGL(QFRenderContext& context, const QFElementRecord& element, float x, float y, float radius,
                          float aspect, float angle, float taper, float offset, bool wide, QFGpuProfileRow row)
{
    const bool drawn = !oglIsEnabled(kOglGpu) ||
                       drawEllipseElementOnGpu(context, element, x, y, radius, aspect, angle, taper, offset, wide, row);
    return (!oglIsEnabled(kOglSoftwareFallback) ||
            sweepEllipseElement(context, x, y, radius, aspect, angle, taper, offset, wide)) &&
           drawn;
}

bool sweepRotatedEllipse(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                         bool wide) noexcept
{
    return visitDepth(context, false, [&](auto channel) {
        return sweepRotatedAt<decltype(channel)>(context, x, y, radius, aspect, angle, wide);
    });
}

bool sweepEllipseElement(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                         float taper, float offset, bool wide) noexcept
{
    return visitDepth(context, false, [&](auto channel) {
        return sweepTaperedAt<decltype(channel)>(context, x, y, radius, aspect, angle, taper, offset, wide);
    });
}
