// The obscuration sample: each channel of the layer reaches its own place
// (alpha, red, green, blue) at every depth, and each depth's value becomes
// the other two on the host's scales.
#include "host/frame/ObscurationSample.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

/// A 4 × 4 layer of one pixel value (host order A, R, G, B) at one depth.
class UniformLayer {
public:
    UniformLayer(FrameDepth depth, const std::array<double, 4>& pixel) : depth_(depth)
    {
        const std::size_t channelBytes = depth == FrameDepth::Bits8 ? 1 : depth == FrameDepth::Bits16 ? 2 : 4;
        storage_.resize(kSide * kSide * 4 * channelBytes / sizeof(float) + 1);
        auto* bytes = reinterpret_cast<std::uint8_t*>(storage_.data());
        for (std::size_t i = 0; i < kSide * kSide; ++i) {
            for (std::size_t c = 0; c < 4; ++c) {
                std::uint8_t* const at = bytes + (i * 4 + c) * channelBytes;
                if (depth == FrameDepth::Bits8) {
                    *at = static_cast<std::uint8_t>(pixel[c]);
                } else if (depth == FrameDepth::Bits16) {
                    const auto v = static_cast<std::uint16_t>(pixel[c]);
                    std::memcpy(at, &v, sizeof v);
                } else {
                    const auto v = static_cast<float>(pixel[c]);
                    std::memcpy(at, &v, sizeof v);
                }
            }
        }
        world_.width = kSide;
        world_.height = kSide;
        world_.rowBytes = static_cast<std::int32_t>(kSide * 4 * channelBytes);
        world_.data = bytes;
    }

    ObscurationSample sample() const { return sampleObscuration(world_, depth_, 1.0, 2.0, 2.0, 0.0); }

private:
    static constexpr std::size_t kSide = 4;
    FrameDepth depth_;
    std::vector<float> storage_; // float-aligned for every depth
    hostapi::World world_{};
};

struct DepthScale {
    FrameDepth depth;
    double full;
    const char* name;
};

constexpr DepthScale kDepths[] = {
    {FrameDepth::Bits8, 255.0, "8-bit"}, {FrameDepth::Bits16, 32768.0, "16-bit"}, {FrameDepth::Float, 1.0, "float"}};

TEST(ObscurationSample, EachPureChannelStaysInItsPlaceAtEveryDepth)
{
    for (const DepthScale& d : kDepths) {
        for (std::size_t channel = 1; channel < 4; ++channel) {
            SCOPED_TRACE(std::string(d.name) + " channel " + std::to_string(channel));
            std::array<double, 4> pixel{d.full, 0.0, 0.0, 0.0};
            pixel[channel] = d.full;
            const ObscurationSample s = UniformLayer(d.depth, pixel).sample();
            for (std::size_t c = 0; c < 4; ++c) {
                const bool lit = c == 0 || c == channel;
                EXPECT_EQ(s.bits8[c], lit ? 255 : 0) << c;
                EXPECT_EQ(s.bits16[c], lit ? 0x8000 : 0) << c;
                EXPECT_EQ(s.floats[c], lit ? 1.0f : 0.0f) << c;
            }
        }
    }
}

TEST(ObscurationSample, MiddleValuesConvertBetweenTheHostScales)
{
    // 8-bit 128 → 128 × 32768 / 255 = 16448.25; 16-bit 16384 → 16384 × 255
    // / 32768 = 127.5; float 0.5 → 127.5 and 16384; all truncated. The
    // channels differ so that a swap shows.
    const struct {
        DepthScale depth;
        std::array<double, 4> pixel;
        std::array<int, 4> bits8;
        std::array<int, 4> bits16;
        std::array<float, 4> floats;
    } cases[] = {
        {kDepths[0], {255, 128, 64, 0}, {255, 128, 64, 0}, {32768, 16448, 8224, 0},
         {1.0f, 128.0f / 255.0f, 64.0f / 255.0f, 0.0f}},
        {kDepths[1], {32768, 16384, 8192, 0}, {255, 127, 63, 0}, {32768, 16384, 8192, 0}, {1.0f, 0.5f, 0.25f, 0.0f}},
        {kDepths[2], {1.0, 0.5, 0.25, 0.0}, {255, 127, 63, 0}, {32768, 16384, 8192, 0}, {1.0f, 0.5f, 0.25f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth.name);
        const ObscurationSample s = UniformLayer(c.depth.depth, c.pixel).sample();
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(s.bits8[k], c.bits8[k]) << k;
            EXPECT_EQ(s.bits16[k], c.bits16[k]) << k;
            EXPECT_FLOAT_EQ(s.floats[k], c.floats[k]) << k;
        }
    }
}

} // namespace

namespace {

// A host colour channel becomes the byte the light colour setters take:
// clamped to 0..255 and truncated, and a NaN from a damaged colour stream
// is black rather than whatever the conversion happens to give.
TEST(ObscurationSample, ColourChannelsBecomeClampedTruncatedBytes)
{
    const struct {
        double channel;
        std::uint8_t byte;
    } cases[] = {
        {0.0, 0},   {1.0, 255}, {0.5, 127},  {0.999, 254}, {-0.5, 0}, {7.0, 255},
        {std::numeric_limits<double>::quiet_NaN(), 0},     {std::numeric_limits<double>::infinity(), 255},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(colourByte(test.channel), test.byte) << test.channel;
    }
}

} // namespace
