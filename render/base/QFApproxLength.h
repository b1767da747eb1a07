#pragma once

#include <array>
#include <climits>
#include <cstdint>

namespace approx_length_detail {

/// ⌊√n⌋ for the table below.
constexpr std::uint64_t integerSqrt(std::uint64_t n) noexcept
{
    std::uint64_t root = 0;
    for (std::uint64_t bit = std::uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

/// T[k] = 16384 × √(1 + (k / 256)²) rounded to nearest, that is the nearest
/// integer to √(4096 × (65536 + k²)).
constexpr std::array<std::uint16_t, 257> makeLengthTable() noexcept
{
    std::array<std::uint16_t, 257> table{};
    for (std::uint64_t k = 0; k <= 256; ++k) {
        const std::uint64_t square = 4096 * (65536 + k * k);
        const std::uint64_t root = integerSqrt(square);
        // √n ≥ root + ½ exactly when n − root² > root.
        table[k] = static_cast<std::uint16_t>(square - root * root > root ? root + 1 : root);
    }
    return table;
}

} // namespace approx_length_detail

/// The slope table of approxLength: 257 entries, T[0] = 16384,
/// T[128] = 18318, T[256] = 23170.
inline constexpr std::array<std::uint16_t, 257> kApproxLengthTable = approx_length_detail::makeLengthTable();

/// Table-driven integer approximation of √(x² + y²), used per pixel for
/// distances in profile entries: with a the larger and b the smaller of
/// |x| and |y|, (a × T[⌊256 b / a⌋]) >> 14, and 0 when a = 0. Works on the
/// whole int range (results past INT_MAX saturate), so far-off pixels never
/// wrap back onto the middle of a profile.
inline int approxLength(int x, int y) noexcept
{
    const std::uint32_t ux = x < 0 ? 0u - static_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(x);
    const std::uint32_t uy = y < 0 ? 0u - static_cast<std::uint32_t>(y) : static_cast<std::uint32_t>(y);
    const std::uint32_t a = ux > uy ? ux : uy;
    const std::uint32_t b = ux > uy ? uy : ux;
    if (a == 0) {
        return 0;
    }
    // b × 256 fits 32 bits below 2^24; only far larger distances need the
    // slower 64-bit division.
    const std::uint32_t slope = b < (1u << 24) ? (b * 256u) / a
                                               : static_cast<std::uint32_t>((std::uint64_t{b} * 256u) / a);
    const std::uint64_t length = (std::uint64_t{a} * kApproxLengthTable[slope]) >> 14;
    return length > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}
