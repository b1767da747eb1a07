/*
 * Checks the one-dimensional brightness profiles behind the radial draws: the lookup tables, the
 * block that holds the channel arrays, the builders that write them, and the blur and gamma that
 * rework them. ProfileContext carves a block in its own memory and lends its context to the
 * functions under test; entries are read back as doubles, so the same checks serve 8-bit, 16-bit
 * and float arrays. A context needs its depth, screen table and block before a build, and a fill
 * first where the build reads old entries. Expected values are literals or come from a plain
 * reference blur.
 */
#include "render/radial/QFProfiles.h"

#include "render/pixels/QFBlend.h"
#include "render/radial/QFProfileBlock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

/// A render context that holds only a profile block of `entries` entries at
/// one depth (profileLength = entries − 10), filled with a sentinel so that
/// writes past profileLength show.
class ProfileContext {
public:
    // Repeated in each byte, so an untouched entry reads 238 at 8 bits, 61166 at 16 and a huge
    // negative number in float. None of these is the 0 that a clearing loop running too far would
    // write.
    static constexpr std::uint8_t kSentinel = 0xEE;

    // The context keeps raw pointers into block_ and screen_, so the object must stay where it was
    // made: a copy would still point into the original's arrays. Holding the block as floats
    // aligns it for the widest entry type; 100 entries take 1600 bytes, thus 400 floats.
    ProfileContext(int depth, std::int32_t entries)
        : entries_(entries), block_(profileBlockBytes(entries) / sizeof(float), 0.0f)
    {
        std::memset(block_.data(), kSentinel, block_.size() * sizeof(float));
        buildScreenTable(screen_);
        context.bitDepth = static_cast<std::int16_t>(depth);
        context.globalTables = screen_.data();
        // Sets profileLength and the channel pointers, which length(), at() and set() depend on.
        carveProfileBlock(context, reinterpret_cast<std::uint8_t*>(block_.data()), entries);
    }

    int length() const { return context.profileLength; }

    /// Entry i of channel c (0 red, 1 green, 2 blue, 3 scratch) as a double.
    double at(int c, int i) const
    {
        // Neither index is checked: c must stay within 0 to 3, and an i from profileLength on
        // reads the ten kept entries.
        const auto k = static_cast<std::size_t>(c);
        switch (context.bitDepth) {
        case 8:
            return context.profile8[k][i];
        case 16:
            return context.profile16[k][i];
        // Any depth other than 8 and 16 is taken as float, here and in set().
        default:
            return context.profileF[k][i];
        }
    }

    void set(int c, int i, double value)
    {
        // The casts truncate, and converting a value outside the entry's range is undefined at the
        // integer depths, so callers keep to 0 .. 255 or 0 .. 65535.
        const auto k = static_cast<std::size_t>(c);
        switch (context.bitDepth) {
        case 8:
            context.profile8[k][i] = static_cast<std::uint8_t>(value);
            break;
        case 16:
            context.profile16[k][i] = static_cast<std::uint16_t>(value);
            break;
        default:
            context.profileF[k][i] = static_cast<float>(value);
            break;
        }
    }

    void fill(double value)
    {
        // Leaves the scratch array and the entries past profileLength at the sentinel, which
        // tailUntouched() needs.
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < length(); ++i) {
                set(c, i, value);
            }
        }
    }

    /// True when the entries from profileLength to the end of each colour
    /// array (the ten entries the block keeps beyond it) hold the sentinel.
    bool tailUntouched() const
    {
        // Bytes per entry. The arrays of one depth follow each other from the start of the block,
        // so channel c begins at c × entries_ × size. With 100 entries at 16 bits, green begins at
        // byte 200 and its tail is bytes 380 to 399.
        const std::size_t size = static_cast<std::size_t>(context.bitDepth / 8);
        for (std::size_t c = 0; c < 3; ++c) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(block_.data()) +
                                c * static_cast<std::size_t>(entries_) * size;
            for (std::size_t i = static_cast<std::size_t>(length()) * size; i < static_cast<std::size_t>(entries_) * size;
                 ++i) {
                if (bytes[i] != kSentinel) {
                    return false;
                }
            }
        }
        return true;
    }

    QFRenderContext context{};

private:
    // Includes the ten kept entries, unlike length().
    std::int32_t entries_;
    std::vector<float> block_;
    std::array<std::uint8_t, kScreenTableSize> screen_{};
};

TEST(LogTable, HoldsTheKnownRowsAndDescends)
{
    // The values fall like a logarithm: halving the index adds about 5041, as from 4096 to 2048 (0
    // to 5041) and from 2 to 1 (55454 to 60495). Index 0, whose logarithm would be infinite, holds
    // the 16-bit maximum.
    const auto& t = logTable();
    EXPECT_EQ(t[0], 65535);
    EXPECT_EQ(t[1], 60495);
    EXPECT_EQ(t[2], 55454);
    EXPECT_EQ(t[2048], 5041);
    EXPECT_EQ(t[4095], 2);
    EXPECT_EQ(t[4096], 0);
    for (std::size_t i = 1; i < t.size(); ++i) {
        ASSERT_LT(t[i], t[i - 1]) << i;
    }
}

TEST(PowerLookup, MatchesTheKnownValues)
{
    // powerLookup(x, num, den) raises x / 4096 to the power num / den and scales back to 4096. An
    // input of 4096 stands for 1 and keeps its value at any exponent tried here, 0 included. An
    // exponent of 1 must return x with no rounding error at each of the 4097 inputs.
    for (const int den : {1, 25, 90, 300}) {
        EXPECT_EQ(powerLookup(4096, 0, den), 4096);
        EXPECT_EQ(powerLookup(4096, 1261, den), 4096);
        for (int x = 0; x <= 4096; ++x) {
            ASSERT_EQ(powerLookup(x, den, den), x) << x << " " << den;
        }
    }
    EXPECT_EQ(powerLookup(0, 180, 90), 0);
    // Exponent 2: (1024 / 4096)² × 4096 = 256.
    EXPECT_EQ(powerLookup(1024, 180, 90), 256);
    // Out-of-range arguments are limited, never read outside the table.
    EXPECT_EQ(powerLookup(-5, 90, 90), 0);
    EXPECT_EQ(powerLookup(9999, 90, 90), 4096);
    // A huge exponent drives one half down to 0, and a denominator of 0 hands the input back
    // instead of dividing.
    EXPECT_EQ(powerLookup(2048, std::numeric_limits<int>::max(), 1), 0);
    EXPECT_EQ(powerLookup(2048, 90, 0), 2048);
}

TEST(PowerLookup, Gamma8MatchesTheKnownValues)
{
    // Exponent 1 is exact. Exponent 0 lifts non-zero values to 255 but keeps 0 at 0, a rule the
    // 8-bit profile gamma shows as well.
    for (int v = 0; v < 256; ++v) {
        ASSERT_EQ(gammaLookup8(v, 300, 300), v);
        ASSERT_EQ(gammaLookup8(v, 0, 25), v > 0 ? 255 : 0);
    }
    // 128² / 255 = 64.25 gives 64 and 192² / 255 = 144.56 gives 145, so the result is rounded to
    // the nearest value, where truncation would give 144.
    EXPECT_EQ(gammaLookup8(128, 600, 300), 64);
    EXPECT_EQ(gammaLookup8(192, 600, 300), 145);
}

TEST(ProfileBlock, SizesFromWidthAndScaleWithAMinimum)
{
    // Sixty entries per pixel of scaled width: 1920 × 60 = 115200 and 100 × 0.5 × 60 = 3000.
    EXPECT_EQ(profileBlockEntries(1920, 1.0f), 115200);
    EXPECT_EQ(profileBlockEntries(100, 0.5f), 3000);
    // NaN belongs here because ordered comparisons with it are false, so a limit written the wrong
    // way round would let it through.
    for (const float scale : {0.01f, 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(profileBlockEntries(1, scale), kMinProfileBlockEntries);
    }
    // Such products do not fit a 32-bit integer, and converting them unlimited would be undefined,
    // so the cap has to act while the value is still a float.
    EXPECT_EQ(profileBlockEntries(32767, 1e30f), kMaxProfileBlockEntries);
    EXPECT_EQ(profileBlockEntries(32767, std::numeric_limits<float>::infinity()), kMaxProfileBlockEntries);
    // A block gives up ten entries as its margin; the smallest one must still have a positive
    // profileLength.
    EXPECT_GT(kMinProfileBlockEntries - 10, 0);
    // Four arrays of 100 four-byte entries: the block is sized for float, and the narrower depths
    // share the same memory.
    EXPECT_EQ(profileBlockBytes(100), 1600u);

    QFRenderContext context{};
    QFProfileBlock block;
    // One attach sets the pointers of all three depths, although bitDepth is still 0 in this
    // context.
    ASSERT_TRUE(block.attach(context, 1, 0.001f));
    EXPECT_EQ(context.profileLength, kMinProfileBlockEntries - 10);
    // The arrays of one depth do not overlap.
    EXPECT_EQ(context.profile8[1] - context.profile8[0], kMinProfileBlockEntries);
    EXPECT_EQ(context.profile16[3] - context.profile16[2], kMinProfileBlockEntries);
    EXPECT_EQ(context.profileF[2] - context.profileF[1], kMinProfileBlockEntries);
}

TEST(ProfileBlock, ReadsPastTheLengthGiveZero)
{
    // The fourth entry exists in memory but lies past the view's length of 3, so index 3 must give
    // 0 and not 10.
    std::uint16_t entries[4] = {7, 8, 9, 10};
    const QFProfileView<std::uint16_t> view{entries, entries, entries, entries, 3};
    EXPECT_EQ(view.at(entries, 2), 9);
    EXPECT_EQ(view.at(entries, 3), 0);
    // A −1 converted to size_t becomes the largest index, so a negative index also counts as past
    // the end.
    EXPECT_EQ(view.at(entries, static_cast<std::size_t>(-1)), 0);
}

/// Every builder, called with a radius far larger than the profile.
const std::vector<std::pair<const char*, std::function<void(QFRenderContext&)>>>& hugeBuilds()
{
    // "ramp" puts even its offset past the end, so its hole alone covers the profile, while "ramp
    // near" starts at once and crosses the end inside its outer ramp of 1e7 pixels. Blur and gamma
    // are listed because they write entries too. The list is made once, on the first call.
    static const std::vector<std::pair<const char*, std::function<void(QFRenderContext&)>>> builds = {
        {"glow", [](QFRenderContext& c) { buildGlowProfile(1e6f, {255, 255, 255}, QFProfileMode::replace, c); }},
        {"glow add", [](QFRenderContext& c) { buildGlowProfile(1e6f, {255, 255, 255}, QFProfileMode::add, c); }},
        {"ring", [](QFRenderContext& c) { buildRingProfile(1e6f, {255, 9, 1}, QFProfileMode::replace, 40, c); }},
        {"fade disc",
         [](QFRenderContext& c) { buildFadeDiscProfile(1e6f, {3, 255, 7}, QFProfileMode::add, 4000, c); }},
        {"soft disc", [](QFRenderContext& c) { buildSoftDiscProfile(1e6f, {255, 1, 255}, QFProfileMode::replace, c); }},
        {"rising disc", [](QFRenderContext& c) { buildRisingDiscProfile(1e6f, {255, 0, 64}, c); }},
        {"ramp", [](QFRenderContext& c) { buildRampProfile(1e6f, 1e6f, 1e6f, 1e6f, {255, 255, 255}, 270, 90, c); }},
        {"ramp near", [](QFRenderContext& c) { buildRampProfile(2.0f, 3.0f, 1e7f, 0.0f, {255, 255, 255}, 270, 90, c); }},
        {"blur", [](QFRenderContext& c) { blurProfile(1 << 20, 1e9f, c); }},
        {"gamma", [](QFRenderContext& c) { applyProfileGamma(0, 25, c); }},
    };
    return builds;
}

TEST(ProfileBuilders, StopAtTheProfileLength)
{
    for (const int depth : {8, 16, 32}) {
        for (const std::int32_t entries : {kMinProfileBlockEntries, 500}) {
            for (const auto& [name, build] : hugeBuilds()) {
                // A fresh context for each build, so that an overrun is reported under the name of
                // the build that caused it.
                ProfileContext profile(depth, entries);
                // The adding builds, the blur and the gamma read what is already there; without
                // this they would start from sentinel bytes.
                profile.fill(0.0);
                build(profile.context);
                EXPECT_TRUE(profile.tailUntouched()) << name << " at " << depth;
            }
        }
    }
}

TEST(ProfileBuilders, NothingIsWrittenThroughAnEmptyProfile)
{
    for (const int depth : {8, 16, 32}) {
        // Ten entries less the ten kept ones: each colour array is all tail, so a write anywhere
        // in it shows. The builds can share one profile because none of them may change it.
        ProfileContext profile(depth, 10); // profileLength 0
        for (const auto& [name, build] : hugeBuilds()) {
            build(profile.context);
            EXPECT_TRUE(profile.tailUntouched()) << name << " at " << depth;
        }
    }
}

TEST(ProfileBuilders, GlowOfRadiusZeroDrawsEightEntries)
{
    // f = 8: entry i holds trunc(255 × (8 − (i + 1))² / 8 / 8).
    ProfileContext profile(8, 100);
    // A non-zero start shows that a replacing build clears the entries after its glow.
    profile.fill(77.0);
    buildGlowProfile(0.0f, {255, 255, 255}, QFProfileMode::replace, profile.context);
    // For example 255 × 49 / 64 = 195.2 at entry 0 and 255 × 16 / 64 = 63.75 at entry 3, both
    // truncated; at entry 7 the difference is 0.
    const double expected[] = {195, 143, 99, 63, 35, 15, 3, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(profile.at(0, i), expected[i]) << i;
    }
    for (int i = 8; i < profile.length(); ++i) {
        ASSERT_EQ(profile.at(2, i), 0.0);
    }
}

TEST(ProfileBuilders, EightBitGlowScreensInFloatOthersThroughTheTable)
{
    // Entry 100 under a value of 98 (colour 128 at entry 0 of a 2-pixel
    // glow): in float 255 − 155 × 157 / 255 = 159.57, through the table
    // 255 − ⌊95.43⌋ = 160.
    ProfileContext glow(8, 100);
    glow.fill(100.0);
    // A radius of 2 pixels also gives f = 8, hence 128 × 49 / 64 = 98. The float result 159.57 is
    // truncated to 159, so this one entry tells the float screen from the table, which would give
    // 160.
    buildGlowProfile(2.0f, {128, 128, 128}, QFProfileMode::add, glow.context);
    EXPECT_EQ(glow.at(0, 0), 159);

    // The soft disc's first entry of colour 255 is 254; over 100 through
    // the table: 255 − ⌊155 × 1 / 255⌋ = 255.
    ProfileContext soft(8, 100);
    soft.fill(100.0);
    buildSoftDiscProfile(4.0f, {255, 0, 128}, QFProfileMode::add, soft.context);
    EXPECT_EQ(soft.at(0, 0), 255);
    // Green is 0, and screening with 0 gives back what was there: 255 − 155 × 255 / 255 = 100.
    EXPECT_EQ(soft.at(1, 0), 100);
    // 128 × 255 / 256 = 127.5 → 127 over 100: 255 − ⌊155 × 128 / 255⌋ = 178.
    EXPECT_EQ(soft.at(2, 0), 178);
    // Past the disc an added build leaves the entries alone.
    EXPECT_EQ(soft.at(0, 40), 100);
}

TEST(ProfileBuilders, SoftDiscRimStepsDown)
{
    ProfileContext profile(8, 200);
    profile.fill(9.0);
    buildSoftDiscProfile(10.0f, {255, 255, 255}, QFProfileMode::replace, profile.context);
    // n = 40 entries; the last eight are trunc(255 × level / 256).
    const double rim[] = {254, 222, 190, 158, 126, 94, 62, 30};
    // Along the rim the level drops by 32 an entry from 255: 255 × 223 / 256 = 222.1 at the second
    // entry and 255 × 31 / 256 = 30.9 at the last.
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(profile.at(0, i), 254);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(profile.at(1, 32 + i), rim[i]);
    }
    // Both entries held 9 before, so the zeros show that the clearing runs from the rim to the end
    // of the profile.
    EXPECT_EQ(profile.at(0, 40), 0);
    EXPECT_EQ(profile.at(0, profile.length() - 1), 0);
}

TEST(ProfileBuilders, RingAndFadeDiscFallOverTheirWidth)
{
    // x = 10 pixels: h = 40 entries, width 4, centre d = 36. The 8-bit level
    // is 255 − 64 s, the value colour × level / 256.
    ProfileContext ring(8, 200);
    // The return value is the extent in entries, 10 × 4. One step from the centre the level is
    // 191, and 255 × 191 / 256 = 190.3 gives 190; four steps away, the full width, nothing is
    // left.
    EXPECT_FLOAT_EQ(buildRingProfile(10.0f, {255, 255, 255}, QFProfileMode::replace, 4, ring.context), 40.0f);
    const double ringEntries[] = {0, 62, 126, 190, 254, 190, 126, 62, 0};
    for (int i = 0; i < 9; ++i) {
        // The + binds tighter than <<, so the message shows the entry index.
        EXPECT_EQ(ring.at(0, 32 + i), ringEntries[i]) << 32 + i;
    }
    EXPECT_EQ(ring.at(0, 10), 0);

    ProfileContext fade(8, 200);
    EXPECT_FLOAT_EQ(buildFadeDiscProfile(10.0f, {255, 255, 255}, QFProfileMode::replace, 4, fade.context), 40.0f);
    EXPECT_EQ(fade.at(0, 0), 254);
    // Unlike the ring, the fade disc holds the full level from entry 0 up to d and falls only on
    // the outer side.
    EXPECT_EQ(fade.at(0, 36), 254);
    EXPECT_EQ(fade.at(0, 37), 190);
    EXPECT_EQ(fade.at(0, 39), 62);
    EXPECT_EQ(fade.at(0, 40), 0);

    // A ring never starts below 4 pixels.
    ProfileContext small(8, 200);
    // The floor gives 4 × 4 = 16 entries for a radius of 1.
    EXPECT_FLOAT_EQ(buildRingProfile(1.0f, {255, 255, 255}, QFProfileMode::replace, 0, small.context), 16.0f);
}

/// One replacing build at every depth: the exact red values it must give
/// at a few entries (red is 255), and how its depths relate.
struct DepthBuild {
    const char* name;
    // Takes only a context, so the same build can run at each depth.
    std::function<void(QFRenderContext&)> build;
    /// The float value times this is the 16-bit one: colours stand for
    /// c × 256 at 16 bits and c / 255 in float (65280), except in the
    /// builders whose float level is c × level / 256 (65536).
    double floatTo16;
    // A red entry at the three depths: the integer values are compared exactly, the float one
    // within gtest's few units in the last place.
    struct Entry {
        int index;
        double eight;
        double sixteen;
        float floating;
    };
    std::vector<Entry> entries;
};

const std::vector<DepthBuild>& depthBuilds()
{
    constexpr QFProfileColour kColour{255, 200, 97};
    // Entry 33 is one step down the rim: (1 − 0.12549) × 255 / 256, about 0.8711.
    const float softRim = 255.0f * (1.0f - 0.12549f) / 256.0f;
    // Filled on the first call only. The lambdas capture by copy because this static list outlives
    // the locals they use.
    static const std::vector<DepthBuild> builds = {
        // f = 8: (f − (i + 1))² / f / f of the colour.
        {"glow", [=](QFRenderContext& c) { buildGlowProfile(0.0f, kColour, QFProfileMode::replace, c); }, 65280.0,
         {{0, 195, 49980, 0.765625f}, {3, 63, 16320, 0.25f}}},
        // n = 40, rim from 32: levels 255 − 32 s, 65535 − 8192 s, 1 − 0.12549 s.
        {"soft disc", [=](QFRenderContext& c) { buildSoftDiscProfile(10.0f, kColour, QFProfileMode::replace, c); },
         65536.0, {{0, 254, 65279, 0.99609375f}, {33, 222, 57119, softRim}}},
        // h = 40, width 4, peak 36: levels 255 − 64 s, 65535 − 16384 s, 1 − s / 4.
        {"ring", [=](QFRenderContext& c) { buildRingProfile(10.0f, kColour, QFProfileMode::replace, 4, c); }, 65536.0,
         {{36, 254, 65279, 0.99609375f}, {38, 126, 32639, 0.498046875f}}},
        {"fade disc",
         [=](QFRenderContext& c) { buildFadeDiscProfile(10.0f, kColour, QFProfileMode::replace, 4, c); }, 65536.0,
         {{20, 254, 65279, 0.99609375f}, {37, 190, 48959, 0.7470703125f}}},
        // f = 72: ((i + 1) / 72)² of the colour.
        {"rising disc", [=](QFRenderContext& c) { buildRisingDiscProfile(20.0f, kColour, c); }, 65280.0,
         {{35, 63, 16320, 0.25f}, {71, 255, 65280, 1.0f}}},
        // Offset 20 entries, inner ramp 4, band 40, outer ramp 8, power 1.
        {"ramp",
         [=](QFRenderContext& c) { buildRampProfile(-1.0f, 10.0f, 2.0f, 5.0f, kColour, 90, 90, c); }, 65280.0,
         {{21, 63, 16320, 0.25f}, {30, 255, 65280, 1.0f}, {65, 223, 57120, 0.875f}}},
    };
    return builds;
}

TEST(ProfileBuilders, SixteenBitAndFloatValuesAtEveryEntry)
{
    for (const DepthBuild& b : depthBuilds()) {
        SCOPED_TRACE(b.name);
        ProfileContext eight(8, 400);
        ProfileContext sixteen(16, 400);
        ProfileContext floats(32, 400);
        // Equal starting values leave the build as the only source of a difference between depths.
        for (ProfileContext* profile : {&eight, &sixteen, &floats}) {
            profile->fill(0.0);
            b.build(profile->context);
        }
        for (const auto& e : b.entries) {
            EXPECT_EQ(eight.at(0, e.index), e.eight) << e.index;
            EXPECT_EQ(sixteen.at(0, e.index), e.sixteen) << e.index;
            EXPECT_FLOAT_EQ(static_cast<float>(floats.at(0, e.index)), e.floating) << e.index;
        }
        for (int c = 0; c < 3; ++c) {
            // No channel of kColour is 0, which keeps the rising disc's floor of 1 out of this
            // comparison: a 1 at both integer depths would break the factor of 256.
            for (int i = 0; i < eight.length(); ++i) {
                const double v8 = eight.at(c, i);
                const double v16 = sixteen.at(c, i);
                // 16 bits keep the fraction the 8-bit truncation drops, and
                // their soft-rim and ring levels are 256 × the 8-bit level
                // plus 255: at most two 8-bit steps apart.
                ASSERT_GE(v16, 256.0 * v8 - 1.0) << c << " " << i;
                ASSERT_LE(v16, 256.0 * v8 + 511.0) << c << " " << i;
                // The soft rim sets the tolerance: its float step is 0.12549 × 65536 = 8224
                // against 8192 at 16 bits, so the two drift 32 apart per entry, to about 223 at
                // the seventh step.
                ASSERT_NEAR(v16, floats.at(c, i) * b.floatTo16, 260.0) << c << " " << i;
            }
        }
    }
}

TEST(ProfileBuilders, RisingDiscHoldsAFloorOfOneInIntegerDepths)
{
    for (const int depth : {8, 16, 32}) {
        ProfileContext profile(depth, 400);
        // The context is not filled first, so entry 100, read below, holds sentinel bytes until
        // the build clears it.
        buildRisingDiscProfile(20.0f, {200, 0, 255}, profile.context);
        // f = 72 entries: entries 0 .. 71 rise; a colour of 0 gives the floor.
        const double floor = depth == 32 ? 0.0 : 1.0;
        for (int i = 0; i < 72; ++i) {
            ASSERT_EQ(profile.at(1, i), floor) << depth << " " << i;
        }
        EXPECT_LT(profile.at(0, 0), profile.at(0, 40));
        EXPECT_EQ(profile.at(0, 100), 0.0);
    }
    // Entry 71 of colour 255: q = 72² / 72 = 72, so the full colour.
    ProfileContext eight(8, 400);
    buildRisingDiscProfile(20.0f, {255, 255, 255}, eight.context);
    EXPECT_EQ(eight.at(0, 71), 255);
    // Entry 0: 255 × (1 / 72) / 72 = 0.049 is above 0, so no floor: 0.
    EXPECT_EQ(eight.at(0, 0), 0);
}

TEST(ProfileBuilders, RampOffsetLeavesAHole)
{
    ProfileContext profile(8, 400);
    profile.fill(50.0);
    // offset 5 px = 20 entries; inside −1 with an offset becomes 4 entries.
    buildRampProfile(-1.0f, 10.0f, 2.0f, 5.0f, {255, 255, 255}, 90, 90, profile.context);
    // The hole is written as 0 and not left at 50: the ramp replaces what it finds.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(profile.at(0, i), 0) << i;
    }
    // Inner ramp of 4 entries at power 1: 0, 1024, 2048, 3072 of 4096.
    EXPECT_EQ(profile.at(0, 20), 0);
    // 255 × 1024 / 4096 = 63.75 and, two entries on, 255 × 3072 / 4096 = 191.25, both truncated.
    EXPECT_EQ(profile.at(0, 21), 63);
    EXPECT_EQ(profile.at(0, 23), 191);
    EXPECT_EQ(profile.at(0, 24), 255);
    EXPECT_EQ(profile.at(0, 63), 255);
    // Outer ramp of 8 entries from 64: 8/8, 7/8, ... of 255.
    EXPECT_EQ(profile.at(0, 64), 255);
    // 255 × 7 / 8 = 223.1 here and 255 / 8 = 31.9 at the eighth and last entry of the ramp.
    EXPECT_EQ(profile.at(0, 65), 223);
    EXPECT_EQ(profile.at(0, 71), 31);
    EXPECT_EQ(profile.at(0, 72), 0);
}

TEST(BlurProfile, RadiusOneAveragesWithTheEntryBefore)
{
    ProfileContext profile(8, 100);
    profile.fill(0.0);
    const double values[] = {10, 20, 31, 0, 7};
    for (int i = 0; i < 5; ++i) {
        profile.set(0, i, values[i]);
    }
    // The window is entries i − 1 and i. Entry 0 has nothing before it and stays 10; entry 2 is
    // (20 + 31) / 2 = 25.5, truncated to 25; entry 3 takes the old 31, not the new 25, and gives
    // 15.
    blurProfile(1, 0.0f, profile.context);
    const double expected[] = {10, 15, 25, 15};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(profile.at(0, i), expected[i]) << i;
    }
    // Only (1 + 0) × 4 entries are blurred.
    EXPECT_EQ(profile.at(0, 4), 7);

    ProfileContext untouched(8, 100);
    untouched.fill(9.0);
    // A radius of 0 or less changes nothing, however large the extent.
    blurProfile(0, 100.0f, untouched.context);
    blurProfile(-3, 100.0f, untouched.context);
    EXPECT_EQ(untouched.at(0, 5), 9);
}

/// The blur as written: each entry the average of the entries
/// i − radius .. i + radius − 1 inside the profile, read before the pass.
std::vector<double> directBlur(const std::vector<double>& entries, int radius, int count, bool integral)
{
    // The copy keeps the entries from count on as they were. Sums read from entries, so a blurred
    // value does not feed a later average. count must not exceed the length.
    std::vector<double> out(entries);
    const int length = static_cast<int>(entries.size());
    for (int i = 0; i < count; ++i) {
        double sum = 0.0;
        long long integerSum = 0;
        int n = 0;
        // The window has 2 × radius places, one more before i than after it. With a radius of at
        // least 1 it contains i itself, so n cannot be 0.
        for (int k = i - radius; k <= i + radius - 1; ++k) {
            if (k >= 0 && k < length) {
                sum += entries[static_cast<std::size_t>(k)];
                integerSum += static_cast<long long>(entries[static_cast<std::size_t>(k)]);
                ++n;
            }
        }
        out[static_cast<std::size_t>(i)] = integral ? static_cast<double>(integerSum / n) : sum / n;
    }
    return out;
}

TEST(BlurProfile, RunningSumMatchesTheDirectAverage)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(1234);
    for (const int depth : {8, 16, 32}) {
        const double white = depth == 8 ? 255.0 : depth == 16 ? 65535.0 : 1.0;
        // Radius 300 makes the window wider than the 400-entry profile: entries 100 to 300 then
        // average all of it, and both ends of the window are cut.
        for (const int radius : {1, 2, 7, 48, 300}) {
            for (const float extent : {0.0f, 3.5f, 40.0f, 1e6f}) {
                ProfileContext profile(depth, 410);
                std::uniform_real_distribution<double> value(0.0, white);
                std::vector<double> before(static_cast<std::size_t>(profile.length()));
                for (int c = 0; c < 3; ++c) {
                    for (int i = 0; i < profile.length(); ++i) {
                        const double v = depth == 32 ? value(random) : std::floor(value(random));
                        profile.set(c, i, v);
                    }
                }
                for (int i = 0; i < profile.length(); ++i) {
                    // Read back instead of taken from v, because set() narrows to the entry type
                    // and the reference must average the stored values.
                    before[static_cast<std::size_t>(i)] = profile.at(1, i);
                }
                blurProfile(radius, extent, profile.context);
                // Radius plus extent is a distance in pixels at four entries each: radius 2 with
                // extent 3.5 gives 22 entries. The cap keeps count within what directBlur accepts.
                const int count = std::min(profile.length(), static_cast<int>((static_cast<float>(radius) + extent) * 4.0f));
                const std::vector<double> expected = directBlur(before, radius, count, depth != 32);
                for (int i = 0; i < profile.length(); ++i) {
                    if (depth == 32) {
                        // Leaves room for rounding to float, but little for drift in a sum carried
                        // along the profile.
                        ASSERT_NEAR(profile.at(1, i), expected[static_cast<std::size_t>(i)], 1e-6)
                            << radius << " " << extent << " " << i;
                    } else {
                        ASSERT_EQ(profile.at(1, i), expected[static_cast<std::size_t>(i)])
                            << depth << " " << radius << " " << extent << " " << i;
                    }
                }
            }
        }
    }
}

TEST(ProfileGamma, RaisesEveryEntryAtEachDepth)
{
    ProfileContext eight(8, 100);
    eight.fill(0.0);
    eight.set(0, 3, 128);
    eight.set(1, 3, 192);
    // 600 / 300 is exponent 2, and the 8-bit results equal those of gammaLookup8 for the same
    // inputs.
    applyProfileGamma(600, 300, eight.context);
    EXPECT_EQ(eight.at(0, 3), 64);
    EXPECT_EQ(eight.at(1, 3), 145);
    EXPECT_EQ(eight.at(2, 3), 0);

    ProfileContext sixteen(16, 100);
    sixteen.fill(0.0);
    sixteen.set(0, 0, 32768);
    sixteen.set(2, 5, 65535);
    applyProfileGamma(600, 300, sixteen.context);
    // (32768 / 65535)² × 65535 = 16384.5.
    EXPECT_EQ(sixteen.at(0, 0), 16384);
    EXPECT_EQ(sixteen.at(2, 5), 65535);
    EXPECT_EQ(sixteen.at(1, 9), 0);

    ProfileContext floats(32, 100);
    floats.fill(0.0);
    floats.set(1, 2, 0.5);
    floats.set(1, 3, 4.0);
    applyProfileGamma(600, 300, floats.context);
    EXPECT_FLOAT_EQ(static_cast<float>(floats.at(1, 2)), 0.25f);
    // Results end at 1 in float: 4² would otherwise be 16.
    EXPECT_FLOAT_EQ(static_cast<float>(floats.at(1, 3)), 1.0f);
}

TEST(ProfileGamma, ExponentZeroLightsEveryEntryEvenBlackOnes)
{
    // 0^0 = 1: zero entries are not skipped when the exponent is not positive.
    for (const int depth : {16, 32}) {
        ProfileContext profile(depth, 100);
        profile.fill(0.0);
        applyProfileGamma(0, 25, profile.context);
        const double white = depth == 16 ? 65535.0 : 1.0;
        EXPECT_EQ(profile.at(0, 0), white);
        EXPECT_EQ(profile.at(2, profile.length() - 1), white);
    }
    ProfileContext eight(8, 100);
    eight.fill(0.0);
    eight.set(0, 1, 3.0);
    applyProfileGamma(0, 25, eight.context);
    // At 8 bits a zero stays 0, as in gammaLookup8, and only the non-zero entry goes to 255.
    EXPECT_EQ(eight.at(0, 0), 0);
    EXPECT_EQ(eight.at(0, 1), 255);
}

} // namespace
