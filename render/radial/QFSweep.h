#pragma once

#include "render/base/QFFloatToInt.h"
#include "render/base/QFPass.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/pixels/QFTextureSampler.h"
#include "render/radial/QFProfileBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// What the sweeps of the radial draw routines share: the output and profile
// of the context's depth, the screening of a profile entry onto a pixel, the
// clipped pixel ranges and the noise texture.

/// The output, profile and screen table a sweep of channel type T draws with.
template <typename T>
struct QFSweepTarget {
    QFOutputPixels<T> output;
    QFProfileView<T> profile;
    const std::uint8_t* table = nullptr;

    /// Screens profile entry `index` (0 at or past the profile's end) onto
    /// the colour channels of `pixel`.
    void screenEntry(T* pixel, std::size_t index) const noexcept
    {
        pixel[0] = QFPixelTraits<T>::screen(pixel[0], profile.at(profile.red, index), table);
        pixel[1] = QFPixelTraits<T>::screen(pixel[1], profile.at(profile.green, index), table);
        pixel[2] = QFPixelTraits<T>::screen(pixel[2], profile.at(profile.blue, index), table);
    }
};

/// The sweep target of `context`, or false when the context cannot be drawn
/// into at depth T: no pixels, a pixel layout that does not fit the depth,
/// no profile arrays, or no screen table at 8 bits.
template <typename T>
bool sweepTarget(const QFRenderContext& context, QFSweepTarget<T>& target) noexcept
{
    if (!outputPixels(context, target.output)) {
        return false;
    }
    target.profile = profileView<T>(context);
    target.table = context.globalTables;
    return target.profile.length > 0 && (QFPixelTraits<T>::kBitDepth != 8 || target.table != nullptr);
}

/// A half-open range of pixel columns or rows.
struct QFPixelSpan {
    int begin = 0;
    int end = 0;
    int size() const noexcept { return end > begin ? end - begin : 0; }
};

/// The pixels from trunc(centre − reach) to trunc(centre + reach),
/// exclusive, cut to [low, high).
inline QFPixelSpan clippedSpan(float centre, float reach, int low, int high) noexcept
{
    return {std::max(truncToInt(centre - reach), low), std::min(high, truncToInt(centre + reach))};
}

/// Offsets k from trunc(centre) with −reach ≤ k < reach whose pixel
/// trunc(centre) + k lies in [low, high), returned as pixels. The range is
/// taken from the clip rectangle, so a far-off centre or a huge radius
/// never makes it larger than the clip.
inline QFPixelSpan clippedOffsetSpan(int centre, std::int64_t reach, int low, int high) noexcept
{
    const std::int64_t first = std::max<std::int64_t>(-reach, std::int64_t{low} - centre);
    const std::int64_t last = std::min<std::int64_t>(reach, std::int64_t{high} - centre);
    if (first >= last) {
        return {};
    }
    return {static_cast<int>(centre + first), static_cast<int>(centre + last)};
}

/// The indices i of `span` (rows of the whole pass, from which a sweep's
/// row arithmetic is measured) whose row span.begin + i lies in the
/// context's own clip rows: the part of the span one band draws.
inline QFPixelSpan bandPart(const QFPixelSpan& span, const QFRenderContext& context) noexcept
{
    return {std::clamp(context.clipTop - span.begin, 0, span.size()),
            std::clamp(context.clipBottom - span.begin, 0, span.size())};
}
