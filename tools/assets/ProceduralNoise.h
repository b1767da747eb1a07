#pragma once

#include <cstdint>

/// Deterministic pseudo-random numbers (splitmix64): the same seed gives the
/// same pictures on every machine.
class TextureRandom {
public:
    explicit TextureRandom(std::uint64_t seed) noexcept : state_(seed) {}

    std::uint64_t next() noexcept;
    /// Uniform in [0, 1).
    float uniform() noexcept;
    /// Uniform in [low, high).
    float range(float low, float high) noexcept { return low + (high - low) * uniform(); }
    /// Uniform integer in [0, count).
    int below(int count) noexcept;

private:
    std::uint64_t state_;
};

/// `i` wrapped into 0..period - 1 (period > 0), also for negative `i`.
int wrapIndex(int i, int period) noexcept;

/// The cubic 3t² − 2t³: 0 at 0, 1 at 1, flat at both ends (t in 0..1).
float smooth(float t) noexcept;

/// Smoothly interpolated lattice noise in 0..1 at lattice coordinates (u, v).
/// The lattice repeats every `periodU` × `periodV` cells, so an image that
/// spans whole periods tiles.
float valueNoise(float u, float v, int periodU, int periodV, std::uint32_t seed) noexcept;

/// Sum of `octaves` value noises, each of twice the frequency and half the
/// weight of the one before, normalised to 0..1; repeats like its first
/// octave.
float fractalNoise(float u, float v, int periodU, int periodV, int octaves, std::uint32_t seed) noexcept;
