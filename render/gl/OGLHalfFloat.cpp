/*
 * Converts between floats, half-float codes and the engine's 16-bit scale using integer and double
 * arithmetic alone. A float is taken apart bit by bit on each call, while the 16-bit conversions
 * look up two tables filled from truncatedHalf and engineValue. The table accessors return
 * pointers into the same static storage, so the pointers stay valid for the rest of the program
 * and are read by all callers.
 */
#include "render/gl/OGLHalfFloat.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

namespace {

constexpr std::size_t kCodes = 65536;
using Table = std::array<std::uint16_t, kCodes>;

/// The largest half-float value not above x (0 ≤ x ≤ 1), as its code. The
/// exact quotient v / 65535 is a dyadic fraction only at 0 and 1, so a
/// double holds it far closer than the gap to any half value it could be
/// mistaken for.
std::uint16_t truncatedHalf(double x) noexcept
{
    if (!(x > 0.0)) {
        return 0;
    }
    int exponent = 0;
    const double fraction = std::frexp(x, &exponent); // x = fraction × 2^exponent, fraction in [0.5, 1)
    const int halfExponent = exponent - 1;            // x = (2 × fraction) × 2^halfExponent
    // Below 2^-14 a half has no implied leading bit, and its code is simply the number of 2^-24
    // steps. For v = 1, 1 / 65535 × 2^24 is about 256.004, so the code is 0x0100.
    if (halfExponent < -14) {
        return static_cast<std::uint16_t>(std::floor(std::ldexp(x, 24)));
    }
    const auto mantissa = static_cast<unsigned>(std::floor((2.0 * fraction - 1.0) * 1024.0));
    return static_cast<std::uint16_t>((static_cast<unsigned>(halfExponent + 15) << 10) | mantissa);
}

double halfValue(std::uint16_t code) noexcept
{
    const unsigned exponent = (code >> 10) & 0x1Fu;
    const unsigned mantissa = code & 0x3FFu;
    // The extra 25 is the exponent bias of 15 plus the 10 mantissa bits that 0x400 scales up.
    // 0x3C00 gives 1024 × 2^(15 - 25) = 1.
    const double magnitude = exponent == 0 ? std::ldexp(static_cast<double>(mantissa), -24)
                                           : std::ldexp(static_cast<double>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
    return (code & 0x8000u) != 0 ? -magnitude : magnitude;
}

// Undoes truncatedHalf: truncation leaves h × 65535 at or just below the original value and the
// ceiling lifts it back. Code 0x0100 is 2^-16, which gives 0.99998 - 0.25 = 0.74998 and so 1.
// Negative zero also takes the early return.
std::uint16_t engineValue(std::uint16_t code) noexcept
{
    const bool negative = (code & 0x8000u) != 0;
    const bool nan = (code & 0x7C00u) == 0x7C00u && (code & 0x3FFu) != 0;
    if (nan || negative) {
        return 0;
    }
    const double h = halfValue(code); // infinity reads as 65536 × ... above 1
    if ((code & 0x7C00u) == 0x7C00u || h >= 1.0) {
        return 65535;
    }
    // h × 65535 is exact in a double (11 by 16 significant bits).
    return static_cast<std::uint16_t>(std::ceil(h * 65535.0 - 0.25));
}

const Table& toHalf() noexcept
{
    static const Table table = [] {
        Table built{};
        for (std::size_t v = 0; v < kCodes; ++v) {
            built[v] = truncatedHalf(static_cast<double>(v) / 65535.0);
        }
        return built;
    }();
    return table;
}

const Table& toEngine() noexcept
{
    static const Table table = [] {
        Table built{};
        for (std::size_t code = 0; code < kCodes; ++code) {
            built[code] = engineValue(static_cast<std::uint16_t>(code));
        }
        return built;
    }();
    return table;
}

} // namespace

std::uint16_t floatToHalf(float value) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 255) {
        if (mantissa != 0) {
            // The low mantissa bit must stay set, since a zero mantissa here would mean infinity.
            return sign != 0 ? std::uint16_t{0xFC01} : std::uint16_t{0x7C01};
        }
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    if (exponent >= 143) {
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    if (exponent >= 113) {
        // Subtracting 112 changes the exponent bias from 127 to 15. For 1.0f, 0x3F800000 >> 13 is
        // 0x1FC00, and less 0x1C000 that is 0x3C00.
        return static_cast<std::uint16_t>(sign | ((((bits & 0x7FFFFFFFu) >> 13) - (112u << 10)) & 0x7FFFu));
    }
    if (exponent >= 103) {
        // The implied bit is made explicit and shifted into the subnormal range. Exponent 103
        // (2^-24) shifts by 23 and leaves code 1.
        return static_cast<std::uint16_t>(sign | ((0x800000u | mantissa) >> (126 - exponent)));
    }
    return sign;
}

std::uint16_t engine16ToHalf(std::uint16_t value) noexcept
{
    return toHalf()[value];
}

std::uint16_t halfToEngine16(std::uint16_t code) noexcept
{
    return toEngine()[code];
}

const std::uint16_t* engine16ToHalfTable() noexcept
{
    return toHalf().data();
}

const std::uint16_t* halfToEngine16Table() noexcept
{
    return toEngine().data();
}
