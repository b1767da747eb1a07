#pragma once

#include <cstdint>

namespace platform {

/// The C runtime's `rand` sequence that presets and random seeds rely on:
/// state = state * 214013 + 2531011 (mod 2^32), result = (state >> 16) & 0x7FFF.
/// Kept per thread, as the runtime the system was written for keeps it, and
/// independent of glibc's own `rand`.
class CRand {
public:
    static constexpr int kRandMax = 0x7FFF;

    /// Seeds the calling thread's sequence (`srand`).
    static void seed(std::uint32_t value) noexcept { state() = value; }

    /// Next value of the calling thread's sequence, 0 to kRandMax (`rand`).
    static int next() noexcept
    {
        std::uint32_t& s = state();
        s = s * 214013u + 2531011u;
        return static_cast<int>((s >> 16) & 0x7FFFu);
    }

private:
    static std::uint32_t& state() noexcept
    {
        // The runtime starts every thread's sequence as if seeded with 1.
        thread_local std::uint32_t s = 1;
        return s;
    }
};

} // namespace platform
