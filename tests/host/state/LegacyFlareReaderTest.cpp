// The older layouts of a project's flare are outside bytes as much as a
// preset: their element values are held as the flare reader holds a file's.
#include "host/state/LegacyFlareReader.h"

#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

void putBig32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

void putBig16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

std::uint32_t floatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST(LegacyFlareReader, ValuesPastTheEditorsRangesAreHeldInBothOlderLayouts)
{
    // The 120-byte flattened layout: a Random Fan of count 32767 and
    // brightness 10^6 (held) and softness 10^6 (no control: kept).
    std::vector<std::uint8_t> flat(kLegacyFlatBytes120, 0);
    putBig32(flat, 0, 1);
    putBig32(flat, 4, floatBits(1.0e6f));      // brightness
    putBig32(flat, 4 + 12, floatBits(1.0e6f)); // softness
    putBig16(flat, 4 + 28, kQFRandomFan);
    putBig16(flat, 4 + 30, 32767);
    auto flare = std::make_unique<QFFlareRecord>();
    ASSERT_TRUE(readLegacyFlare(*flare, flat.data(), flat.size()));
    ASSERT_EQ(flare->count, 1);
    EXPECT_EQ(flare->elements[0].count, 100);
    EXPECT_EQ(flare->elements[0].brightness, 5.0f);
    EXPECT_EQ(flare->elements[0].softness, 1.0e6f);

    // The earlier Premiere Pro live layout holds the record's own fields.
    std::vector<std::uint8_t> live(kPremiereLiveBytes, 0);
    live[0] = 1;
    QFElementRecord spike;
    setElementDefaults(kQFSpikeBall, spike);
    spike.count = 32767;
    spike.scale = -1.0e6f;
    std::memcpy(live.data() + 4, static_cast<const void*>(&spike), 117);
    auto premiere = std::make_unique<QFFlareRecord>();
    ASSERT_TRUE(copyLegacyPremiereFlare(*premiere, live.data(), live.size()));
    ASSERT_EQ(premiere->count, 1);
    EXPECT_EQ(premiere->elements[0].type, kQFSpikeBall);
    EXPECT_EQ(premiere->elements[0].count, 100);
    EXPECT_EQ(premiere->elements[0].scale, -5.0f);
}

} // namespace
