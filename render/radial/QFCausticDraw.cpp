/*
 * Screens a radial profile, warped and shaded by curve tables, over the clipped part of the frame.
 * The entry point runs the GPU path, the CPU sweep, both or neither by flag. The sweep picks the
 * channel type from the context's depth, builds its tables once, then for each pixel adds a column
 * term to a row term, turns the result into a profile index and a weight, and screens the shaded
 * entry into the output.
 */
#include "render/radial/QFCausticDraw.h"

#include "render/base/QFApproxLength.h"
#include "render/base/QFHookArray.h"
#include "render/gl/OGLFlag.h"
#include "render/radial/QFCausticCurves.h"
#include "render/radial/QFSweep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

/// The per-call tables: the curves and, for the clipped columns and rows
/// only, the rotated coordinate terms.
class CausticTables {
public:
    // Cuts one float block into seven consecutive tables: three curves, two column terms and two
    // row terms. If either allocation fails the pointers stay null, so allocated() must be checked
    // before the tables are filled.
    CausticTables(std::size_t columns, std::size_t rows) noexcept
        : floats_(3 * kCausticCurveCount + 2 * columns + 2 * rows), weights_(kCausticCurveCount)
    {
        if (!floats_ || !weights_) {
            return;
        }
        curves.lift = floats_.get();
        curves.bend = curves.lift + kCausticCurveCount;
        curves.stretch = curves.bend + kCausticCurveCount;
        columnSin = curves.stretch + kCausticCurveCount;
        columnCos = columnSin + columns;
        rowSin = columnCos + columns;
        rowCos = rowSin + rows;
        curves.weight = weights_.get();
    }

    bool allocated() const noexcept { return static_cast<bool>(floats_) && static_cast<bool>(weights_); }

    QFCausticCurves curves;
    float* columnSin = nullptr;
    float* columnCos = nullptr;
    float* rowSin = nullptr;
    float* rowCos = nullptr;

private:
    QFHookArray<float> floats_;
    QFHookArray<std::uint8_t> weights_;
};

/// A profile value shaded by a curve weight w (0..255): 8 bits p × w / 256,
/// 16 bits p × w / 255 (exact integers), float w × p / 255.
template <typename T>
T shadedValue(T profile, std::uint8_t weight) noexcept
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        // Full weight still darkens slightly here: 200 × 255 / 256 gives 199, while the other
        // depths keep their value at 255.
        return static_cast<T>(profile * weight / 256);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return static_cast<T>(static_cast<std::uint32_t>(profile) * weight / 255u);
    } else {
        return static_cast<float>(weight) * profile / 255.0f;
    }
}

template <typename T>
bool sweepCausticAt(QFRenderContext& context, float x, float y, float radius, float bend, float lift, float angle,
                    float shading, float stretch, bool wide) noexcept
{
    QFSweepTarget<T> target;
    if (!sweepTarget(context, target)) {
        return false;
    }
    if (!allFinite(x, y, radius, bend, lift, angle, shading, stretch)) {
        return true;
    }
    // The floor also keeps the divisions by size below away from zero.
    const float size = std::max(radius, 4.0f);
    shading = std::min(shading, 1.0f);
    // 32 bits are far beyond any frame; the range is cut to the clip anyway.
    const std::int64_t reach = truncClamped<std::int32_t>(1.5f * size);
    // Radius 100 reaches 150 pixels to either side, or 300 horizontally when wide.
    const QFPixelSpan columns =
        clippedOffsetSpan(truncToInt(x), wide ? 2 * reach : reach, context.clipLeft, context.clipRight);
    const QFPixelSpan rows = clippedOffsetSpan(truncToInt(y), reach, context.clipTop, context.clipBottom);
    // Nothing visible counts as success and returns before any allocation.
    if (columns.size() == 0 || rows.size() == 0) {
        return true;
    }
    CausticTables tables(static_cast<std::size_t>(columns.size()), static_cast<std::size_t>(rows.size()));
    if (!tables.allocated()) {
        return false;
    }
    fillCausticCurves(tables.curves, bend, lift, shading, stretch);
    const float g = -angle / 57.2f;
    const float sinG = std::sin(g);
    const float cosG = std::cos(g);
    for (int j = 0; j < columns.size(); ++j) {
        const float offset = static_cast<float>(columns.begin + j) - x;
        // The rotation is split into per-column and per-row products, so each pixel needs only one
        // addition and one subtraction.
        tables.columnSin[j] = sinG * offset / size;
        tables.columnCos[j] = cosG * offset / size;
        // Halving the column terms matches the doubled reach: a column 200 pixels out reads like
        // one at 100. The rows stay unscaled.
        if (wide) {
            tables.columnSin[j] *= 0.5f;
            tables.columnCos[j] *= 0.5f;
        }
    }
    for (int j = 0; j < rows.size(); ++j) {
        const float offset = static_cast<float>(rows.begin + j) - y;
        tables.rowSin[j] = sinG * offset / size;
        tables.rowCos[j] = cosG * offset / size;
    }

    const int last = target.profile.length - 1;
    const QFProfileView<T>& profile = target.profile;
    for (int r = 0; r < rows.size(); ++r) {
        T* pixel = target.output.colourAt(columns.begin, rows.begin + r);
        for (int c = 0; c < columns.size(); ++c, pixel = nextPixel(pixel, target.output.bytesPerPixel)) {
            // Both coordinates are in units of size. A corner can reach about 1.5 × √2 = 2.12,
            // past the tables' end at 1.996, where causticSample clamps the table index.
            const float u = tables.columnCos[c] + tables.rowSin[r];
            const float v = tables.rowCos[r] - tables.columnSin[c];
            const QFCausticSample sample = causticSample(tables.curves, u, v);
            // Past its end the caustic reads the profile's last entry.
            const std::size_t index = static_cast<std::size_t>(std::min(sample.index, last));
            const std::uint8_t weight = sample.weight;
            for (int channel = 0; channel < 3; ++channel) {
                const T value = shadedValue(profile.channel(channel)[index], weight);
                // The blend reads the pixel's present value, so the caustic adds to what was drawn
                // before.
                pixel[channel] = QFPixelTraits<T>::screen(pixel[channel], value, target.table);
            }
        }
    }
    return true;
}

} // namespace


bool drawCausticGL(QFRenderContext& context, float x, float y, float radius, float bend, float lift, float angle,
                   float shading, float stretch, bool wide, QFGpuProfileRow row)
{
    // With the GPU flag off this is true, so a disabled path never counts as a failure.
    const bool drawn = !oglIsEnabled(kOglGpu) ||
                       drawCausticOnGpu(context, x, y, radius, bend, lift, angle, shading, stretch, wide, row);
    // The sweep stands before drawn in the condition so that it still runs after the GPU path has
    // failed; the result is then false all the same.
    return (!oglIsEnabled(kOglSoftwareFallback) ||
            sweepCaustic(context, x, y, radius, bend, lift, angle, shading, stretch, wide)) &&
           drawn;
}

bool sweepCaustic(QFRenderContext& context, float x, float y, float radius, float bend, float lift, float angle,
                  float shading, float stretch, bool wide) noexcept
{
    // Only the type of the lambda's argument matters: it selects the sweep's instantiation.
    return visitDepth(context, false, [&](auto channel) {
        return sweepCausticAt<decltype(channel)>(context, x, y, radius, bend, lift, angle, shading, stretch, wide);
    });
}
