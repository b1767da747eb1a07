#pragma once

#include "render/base/QFApproxLength.h"
#include "render/base/QFFloatToInt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The warped caustic's curves, shared by its CPU sweep and its GPU mesh:
// tabled over the rotated coordinate u × 250 in −495 .. 499, they bend,
// lift, stretch and shade the profile lookup of each sample.

inline constexpr int kCausticCurveFirst = -495;
inline constexpr int kCausticCurveLast = 499;
inline constexpr std::size_t kCausticCurveCount = kCausticCurveLast - kCausticCurveFirst + 1;

/// The four curve tables, each kCausticCurveCount entries (owned by the
/// caller).
struct QFCausticCurves {
    float* lift = nullptr;
    float* bend = nullptr;
    float* stretch = nullptr;
    std::uint8_t* weight = nullptr;
};

/// Fills the tables for the caustic's bend, lift, shading (at most 1) and
/// stretch.
void fillCausticCurves(const QFCausticCurves& curves, float bend, float lift, float shading, float stretch) noexcept;

/// The table index of a rotated coordinate.
inline int causticCurveIndex(float coordinate) noexcept
{
    return std::clamp(truncToInt(coordinate * 250.0f), kCausticCurveFirst, kCausticCurveLast) - kCausticCurveFirst;
}

/// Where the caustic reads its profile at rotated coordinates (u, v), and
/// the shading weight (0..255) it applies there.
struct QFCausticSample {
    int index;
    std::uint8_t weight;
};

inline QFCausticSample causticSample(const QFCausticCurves& curves, float u, float v) noexcept
{
    const int iu = causticCurveIndex(u);
    const int iv = causticCurveIndex(v);
    const int across = truncToInt((u + curves.bend[iu]) * 255.0f);
    const int along = truncToInt((v - curves.lift[iv]) * curves.stretch[iu] * 255.0f);
    return {approxLength(across, along), curves.weight[iu]};
}
