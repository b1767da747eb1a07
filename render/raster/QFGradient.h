#pragma once

#include <array>
#include <cstdint>
#include <span>

/// A gradient between two colours (bytes R, G, B and a fourth byte) that
/// the engine's filled shapes ask for the colour at each pixel. Subclasses
/// replace colourAt; the objects own nothing.
class QFGradient {
public:
    using Colour = std::array<std::uint8_t, 4>;

    QFGradient() = default;
    QFGradient(const Colour& start, const Colour& end) noexcept : colour0(start), colour1(end) {}
    virtual ~QFGradient() = default;

    /// Writes the colour at parameter t into `out` and returns the parameter
    /// used: t ≤ 0 gives all four bytes of colour0, t ≥ 1 those of colour1,
    /// otherwise channel i (R, G, B) is trunc((colour1[i] − colour0[i]) × t
    /// + colour0[i]) and the fourth byte is left alone. The base ignores the
    /// pixel position (x, y).
    virtual float colourAt(float t, float x, float y, std::span<std::uint8_t, 4> out) const noexcept;

    Colour colour0{};
    Colour colour1{};
};

/// Shaping of the inverse fall-off gradient's parameter.
enum QFFallOffShape : std::int32_t { kFallOffLinear = 0, kFallOffSquare = 1, kFallOffCube = 2, kFallOffExponential = 3 };

/// A gradient along a direction from an origin, with a shaped fall-off and
/// an intensity. The parameter is the pixel's projection on the direction,
/// s = |(x − originX) × directionX + (y − originY) × directionY| /
/// squaredLength, computed in double; t is not used.
class QFInverseFallOffGradient : public QFGradient {
public:
    /// s ≤ 0 (or undefined) gives colour0 and s ≥ 1 colour1, all four bytes
    /// and without the intensity. Otherwise s is shaped (square s², cube
    /// s³, exponential e^((s − 1) × fallOff), linear and any other shape s)
    /// and channel i becomes trunc(((colour1[i] − colour0[i]) × s +
    /// colour0[i]) × intensity limited to 0..255). Returns the shaped s.
    float colourAt(float t, float x, float y, std::span<std::uint8_t, 4> out) const noexcept override;

    float directionX = 0.0f;
    float directionY = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float squaredLength = 0.0f; ///< of the direction
    float fallOff = 0.0f;       ///< k of the exponential shape
    float intensity = 0.0f;
    std::int32_t shape = kFallOffLinear;
};
