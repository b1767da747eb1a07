#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

/// A 128-bit digest of a stream of bytes (MurmurHash3, its x64 128-bit
/// form, seed 0), for the keys of set-ups made from large inputs such as a
/// sprite's picture: two inputs that differ meet the same digest by chance
/// with odds of about 2^-128, and the key no longer keeps a copy of the
/// input. Not a cryptographic hash. Bytes may come in pieces of any size:
/// the digest is that of all of them in order.
class QFContentDigest {
public:
    QFContentDigest& add(std::span<const std::uint8_t> bytes) noexcept;
    /// The digest of the bytes added so far.
    std::array<std::uint64_t, 2> value() const noexcept;

private:
    void mixBlock(const std::uint8_t* block) noexcept;

    std::uint64_t h1_ = 0;
    std::uint64_t h2_ = 0;
    std::uint64_t length_ = 0;
    std::array<std::uint8_t, 16> pending_{};
    std::size_t pendingBytes_ = 0;
};
