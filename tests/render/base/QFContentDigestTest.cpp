// The digest that stands for a large input in a set-up's key: the same for
// the same bytes however they come in, different when any byte or the
// length differs.

#include "render/base/QFContentDigest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace {

using Digest = std::array<std::uint64_t, 2>;

std::vector<std::uint8_t> patterned(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    return bytes;
}

Digest digestOf(std::span<const std::uint8_t> bytes)
{
    return QFContentDigest().add(bytes).value();
}

TEST(ContentDigest, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
    const std::vector<std::uint8_t> bytes = patterned(100);
    const Digest whole = digestOf(bytes);
    // Pieces that end inside, on and across the 16-byte blocks, and empty
    // pieces in between.
    for (const std::size_t piece : {1u, 3u, 7u, 8u, 15u, 16u, 17u, 31u, 33u, 99u}) {
        QFContentDigest digest;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            digest.add(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
            digest.add({});
        }
        EXPECT_EQ(digest.value(), whole) << "pieces of " << piece;
    }
    // Reading the digest does not end the stream.
    QFContentDigest digest;
    digest.add(std::span(bytes).first(40));
    static_cast<void>(digest.value());
    digest.add(std::span(bytes).subspan(40));
    EXPECT_EQ(digest.value(), whole);
}

TEST(ContentDigest, EveryLengthAndEveryChangedBitDigestsDifferently)
{
    // MurmurHash3 gives nothing for nothing.
    EXPECT_EQ(digestOf({}), (Digest{0, 0}));
    // Zeros of every length up to four blocks: the length is part of the
    // digest, and so is each byte of a block's tail.
    std::set<Digest> seen;
    const std::vector<std::uint8_t> zeros(64, 0);
    for (std::size_t length = 0; length <= zeros.size(); ++length) {
        EXPECT_TRUE(seen.insert(digestOf(std::span(zeros).first(length))).second) << length << " zeros";
    }
    // Each of the 37 × 8 single-bit changes of an input with a tail in both
    // halves of its last block.
    std::vector<std::uint8_t> bytes = patterned(37);
    EXPECT_TRUE(seen.insert(digestOf(bytes)).second);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            bytes[i] ^= static_cast<std::uint8_t>(1u << bit);
            EXPECT_TRUE(seen.insert(digestOf(bytes)).second) << "byte " << i << " bit " << bit;
            bytes[i] ^= static_cast<std::uint8_t>(1u << bit);
        }
    }
}

} // namespace
