/*
 * Folds a byte stream into two 64-bit halves, 16 bytes at a time. An incomplete block waits in
 * pending_, so the result does not depend on how callers cut the stream. Finishing works on copies
 * of the state, so more bytes may be added after reading a digest.
 */
#include "render/base/QFContentDigest.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint64_t kC1 = 0x87c37b91114253d5ull;
constexpr std::uint64_t kC2 = 0x4cf5ad432745937full;

/// Eight bytes as a little-endian number, whatever the machine's order.
std::uint64_t littleEndian64(const std::uint8_t* bytes, std::size_t count = 8) noexcept
{
    // Bytes past count stay zero: 01 02 with count 2 gives 0x0201.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

std::uint64_t mixKey1(std::uint64_t k) noexcept
{
    return std::rotl(k * kC1, 31) * kC2;
}

std::uint64_t mixKey2(std::uint64_t k) noexcept
{
    return std::rotl(k * kC2, 33) * kC1;
}

std::uint64_t finalMix(std::uint64_t k) noexcept
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}

} // namespace

void QFContentDigest::mixBlock(const std::uint8_t* block) noexcept
{
    h1_ ^= mixKey1(littleEndian64(block));
    h1_ = (std::rotl(h1_, 27) + h2_) * 5 + 0x52dce729;
    // The second half takes in the h1_ just updated, so these steps cannot be reordered.
    h2_ ^= mixKey2(littleEndian64(block + 8));
    h2_ = (std::rotl(h2_, 31) + h1_) * 5 + 0x38495ab5;
}

QFContentDigest& QFContentDigest::add(std::span<const std::uint8_t> bytes) noexcept
{
    length_ += bytes.size();
    std::size_t at = 0;
    if (pendingBytes_ > 0) {
        // With 10 bytes pending and 20 arriving, 6 complete the block and the other 14 become
        // pending.
        const std::size_t taken = std::min(bytes.size(), pending_.size() - pendingBytes_);
        std::copy_n(bytes.data(), taken, pending_.data() + pendingBytes_);
        pendingBytes_ += taken;
        at = taken;
        // Going on from here would reset pendingBytes_ to 0 and lose the partial block.
        if (pendingBytes_ < pending_.size()) {
            return *this;
        }
        mixBlock(pending_.data());
        pendingBytes_ = 0;
    }
    for (; bytes.size() - at >= pending_.size(); at += pending_.size()) {
        mixBlock(bytes.data() + at);
    }
    pendingBytes_ = bytes.size() - at;
    std::copy_n(bytes.data() + at, pendingBytes_, pending_.data());
    return *this;
}

std::array<std::uint64_t, 2> QFContentDigest::value() const noexcept
{
    std::uint64_t h1 = h1_;
    std::uint64_t h2 = h2_;
    // The last 1 to 15 bytes, as the block mix takes them but without its
    // rounds.
    if (pendingBytes_ > 8) {
        // With 11 bytes pending, the last 3 go into h2 and the first 8 into h1.
        h2 ^= mixKey2(littleEndian64(pending_.data() + 8, pendingBytes_ - 8));
    }
    if (pendingBytes_ > 0) {
        h1 ^= mixKey1(littleEndian64(pending_.data(), std::min<std::size_t>(pendingBytes_, 8)));
    }
    // The length separates streams whose tails differ only in trailing zero bytes, which
    // littleEndian64 reads alike.
    h1 ^= length_;
    h2 ^= length_;
    h1 += h2;
    h2 += h1;
    h1 = finalMix(h1);
    h2 = finalMix(h2);
    h1 += h2;
    h2 += h1;
    return {h1, h2};
}
