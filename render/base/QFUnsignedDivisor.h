#pragma once

#include <algorithm>
#include <cstdint>

/// Truncating division of unsigned 32-bit values by a divisor known before
/// a loop, done with a multiply and two shifts instead of a division for
/// every value, and exact for every dividend: with l = ceil(log2 d) and
/// m = floor(2^32 × (2^l − d) / d) + 1, n / d = (t + ((n − t) >> min(l, 1)))
/// >> max(l − 1, 0) where t = (m × n) >> 32 (Granlund and Montgomery's
/// division by invariant integers).
class QFUnsignedDivisor {
public:
    /// Divisors from 1 to 65535.
    explicit constexpr QFUnsignedDivisor(std::uint16_t divisor) noexcept
    {
        const std::uint32_t d = std::max<std::uint32_t>(divisor, 1u);
        int l = 0;
        while ((std::uint32_t{1} << l) < d) {
            ++l;
        }
        const std::uint64_t excess = (std::uint64_t{1} << l) - d;
        multiplier_ = static_cast<std::uint32_t>((excess << 32) / d + 1u);
        firstShift_ = std::min(l, 1);
        secondShift_ = std::max(l - 1, 0);
    }

    constexpr std::uint32_t divide(std::uint32_t n) const noexcept
    {
        const auto t = static_cast<std::uint32_t>((std::uint64_t{multiplier_} * n) >> 32);
        return (t + ((n - t) >> firstShift_)) >> secondShift_;
    }

private:
    std::uint32_t multiplier_ = 1;
    int firstShift_ = 0;
    int secondShift_ = 0;
};
