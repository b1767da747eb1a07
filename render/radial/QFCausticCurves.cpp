/*
 * Tabulates the caustic's four curves over t = i / 250, so that drawing a pixel needs table reads
 * instead of sines.
 */
#include "render/radial/QFCausticCurves.h"

#include <cmath>

void fillCausticCurves(const QFCausticCurves& curves, float bend, float lift, float shading, float stretch) noexcept
{
    for (int i = kCausticCurveFirst; i <= kCausticCurveLast; ++i) {
        const std::size_t n = static_cast<std::size_t>(i - kCausticCurveFirst);
        const float t = static_cast<float>(i) / 250.0f;
        const float angle = (t + 1.0f) * 0.5f * 3.141592f;
        const float sinN = std::sin(angle);
        const float cosN = std::cos(angle);
        curves.lift[n] = sinN * lift;
        curves.bend[n] = -(cosN * (sinN * sinN) * bend);
        const float spread = t * t + 1.2f;
        // Stretch 0 gives the factor 1 everywhere; stretch 1 gives 1.44 at t = 0.
        curves.stretch[n] = spread * spread * stretch + (1.0f - stretch);
        const float sin2N = std::sin(2.0f * angle);
        // Negative shading can exceed 255, hence the clamp before narrowing.
        const float weight = 255.0f * (1.0f - shading) + 255.0f * shading * (sin2N * sin2N);
        curves.weight[n] = static_cast<std::uint8_t>(std::clamp(truncToInt(weight), 0, 255));
    }
}
