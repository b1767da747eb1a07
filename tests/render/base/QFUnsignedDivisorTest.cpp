/*
 * Compares the divisor's quotients with the processor's own 32-bit division. One test sweeps many
 * divisors over boundary and random dividends, the other runs through a whole range of small sums
 * for a few chosen divisors.
 */
#include "render/base/QFUnsignedDivisor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

/// Dividends where a multiply-and-shift division goes wrong first: around
/// every multiple of the divisor near zero and near the top of the range.
std::vector<std::uint32_t> edgeDividends(std::uint32_t d)
{
    std::vector<std::uint32_t> values{0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (std::uint32_t k = 0; k < 64; ++k) {
        const std::uint64_t low = std::uint64_t{d} * k;
        // The first term is the largest multiple of d that fits 32 bits; for d = 7 it is
        // 4294967292. Subtracting k × d walks down from there.
        const std::uint64_t high = 0xFFFFFFFFull / d * d - std::uint64_t{d} * k;
        for (const std::uint64_t m : {low, high}) {
            for (const std::int64_t step : {-1, 0, 1}) {
                const std::int64_t v = static_cast<std::int64_t>(m) + step;
                // Stepping can leave the range at both ends, to -1 below zero or to 2^32 when d is
                // 1, hence the signed 64-bit values.
                if (v >= 0 && v <= 0xFFFFFFFFll) {
                    values.push_back(static_cast<std::uint32_t>(v));
                }
            }
        }
    }
    return values;
}

TEST(UnsignedDivisor, QuotientsEqualDivisionForEveryDivisorAndDividendShape)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(20261217u);
    // Divisors up to 300 are tried one by one, larger ones in steps of 97.
    for (std::uint32_t d = 1; d <= 65535; d += (d < 300 ? 1 : 97)) {
        const QFUnsignedDivisor divisor(static_cast<std::uint16_t>(d));
        for (const std::uint32_t n : edgeDividends(d)) {
            ASSERT_EQ(divisor.divide(n), n / d) << n << " / " << d;
        }
        for (int k = 0; k < 200; ++k) {
            const auto n = static_cast<std::uint32_t>(random());
            ASSERT_EQ(divisor.divide(n), n / d) << n << " / " << d;
        }
    }
}

TEST(UnsignedDivisor, EveryEighteenBitSumOverTheUsualSampleCounts)
{
    // Motion blur divides sums of a few 16-bit sub-frame values.
    for (const std::uint32_t d : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 16u, 32767u, 65535u}) {
        const QFUnsignedDivisor divisor(static_cast<std::uint16_t>(d));
        // Four 16-bit values add up to at most 262140, just below 2^18.
        for (std::uint32_t n = 0; n < (1u << 18); ++n) {
            ASSERT_EQ(divisor.divide(n), n / d) << n << " / " << d;
        }
    }
}

} // namespace
