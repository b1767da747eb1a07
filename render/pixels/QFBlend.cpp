/*
 * Blends one source channel into one destination channel, with a function for each pairing of mode
 * and channel depth. An element's stored number first becomes a mode, and the mode then selects a
 * function pointer; the functions of one depth share a signature, so a pixel loop can call
 * whichever it was given. Coverage acts as a fraction between the destination and the blended
 * value. No state is kept between calls.
 */
#include "render/pixels/QFBlend.h"

namespace {

float coverage8(int coverage) noexcept
{
    return static_cast<float>(coverage) / 255.0f;
}

/// ⌊(1 − c) × d + c × s⌋, the opaque mix of both integer depths.
int opaqueMix(int destination, int source, float c) noexcept
{
    // Destination 100, source 200 and coverage 128 of 255 give 49.80 + 100.39, so 150.
    return truncToInt((1.0f - c) * static_cast<float>(destination) + c * static_cast<float>(source));
}

/// ⌊⌊m × c⌋ + (1 − c) × d⌋, the multiply mix of both integer depths.
int multiplyMix(int product, int destination, float c) noexcept
{
    // Truncating twice can change the result: product 79 over destination 100 at coverage 128 of
    // 255 gives 39 + 49.80, so 88, where a single truncation at the end would give 89.
    const float scaled = static_cast<float>(truncToInt(static_cast<float>(product) * c));
    return truncToInt(scaled + (1.0f - c) * static_cast<float>(destination));
}

} // namespace

QFBlendMode blendModeFromValue(float blend) noexcept
{
    // The comparisons are exact, so a value such as 1.5 falls through to screen.
    if (blend == 1.0f) {
        return QFBlendMode::overlay;
    }
    if (blend == 2.0f) {
        return QFBlendMode::opaque;
    }
    if (blend == 3.0f) {
        return QFBlendMode::multiply;
    }
    return QFBlendMode::screen;
}

int screenBlend8(int destination, int source, int, int coverage, float) noexcept
{
    // Coverage scales the source before the screen: destination 100, source 200 and coverage 128
    // give 100, index 25700, and the entry for (100, 100) is 161.
    const int scaled = truncToInt(coverage8(coverage) * static_cast<float>(source));
    // The index wraps modulo 65536 for sources beyond 255, as the table
    // index always has.
    const unsigned index = (static_cast<unsigned>(destination) * 256u + static_cast<unsigned>(scaled)) & 0xFFFFu;
    // The entry itself, rather than a table that would have to be shared
    // between the threads that render: every screen table holds these values.
    return screenTableEntry(index & 0xFFu, index >> 8);
}

int overlayBlend8(int destination, int source, int, int coverage, float) noexcept
{
    // The destination picks the hard-light branch: 200 is above 127, so source 100 at full
    // coverage gives 43.3 + 145, truncated to 188.
    return hardLightMix8(destination, source, coverage8(coverage));
}

int opaqueBlend8(int destination, int source, int, int coverage, float) noexcept
{
    return opaqueMix(destination, source, coverage8(coverage));
}

int multiplyBlend8(int destination, int source, int, int coverage, float) noexcept
{
    // The mask keeps the low byte when a source exceeds 255: source 510 over destination 200 makes
    // 400, which wraps to 144.
    const int product =
        truncToInt(static_cast<float>(source) / 255.0f * static_cast<float>(destination)) & 0xFF;
    return multiplyMix(product, destination, coverage8(coverage));
}

int overlayBlend16(int destination, int source, int, int coverage, float) noexcept
{
    return hardLightMix16(destination, source, blendCoverage16(coverage));
}

int opaqueBlend16(int destination, int source, int, int coverage, float) noexcept
{
    return opaqueMix(destination, source, blendCoverage16(coverage));
}

int multiplyBlend16(int destination, int source, int, int coverage, float) noexcept
{
    // With both operands in 0..65535 the product cannot exceed the destination, and no mask is
    // applied.
    const int product = truncToInt(static_cast<float>(source) / 65535.0f * static_cast<float>(destination));
    return multiplyMix(product, destination, blendCoverage16(coverage));
}

float overlayBlendF(float destination, float source, float, float coverage, float) noexcept
{
    return hardLightMixF(destination, source, coverage);
}

float opaqueBlendF(float destination, float source, float, float coverage, float) noexcept
{
    return (1.0f - coverage) * destination + coverage * source;
}

float multiplyBlendF(float destination, float source, float, float coverage, float) noexcept
{
    // Nothing is limited here: source 2 over destination 0.5 at full coverage gives 1.
    return source * destination * coverage + (1.0f - coverage) * destination;
}

QFBlendFunc8 blendFunc8(QFBlendMode mode) noexcept
{
    // Screen leaves the switch and shares the final return with values outside the enumerators, so
    // the result is never null.
    switch (mode) {
    case QFBlendMode::overlay:
        return overlayBlend8;
    case QFBlendMode::opaque:
        return opaqueBlend8;
    case QFBlendMode::multiply:
        return multiplyBlend8;
    case QFBlendMode::screen:
        break;
    }
    return screenBlend8;
}

QFBlendFunc16 blendFunc16(QFBlendMode mode) noexcept
{
    switch (mode) {
    case QFBlendMode::overlay:
        return overlayBlend16;
    case QFBlendMode::opaque:
        return opaqueBlend16;
    case QFBlendMode::multiply:
        return multiplyBlend16;
    case QFBlendMode::screen:
        break;
    }
    return screenBlend16;
}

QFBlendFuncF blendFuncF(QFBlendMode mode) noexcept
{
    switch (mode) {
    case QFBlendMode::overlay:
        return overlayBlendF;
    case QFBlendMode::opaque:
        return opaqueBlendF;
    case QFBlendMode::multiply:
        return multiplyBlendF;
    case QFBlendMode::screen:
        break;
    }
    return screenBlendF;
}
