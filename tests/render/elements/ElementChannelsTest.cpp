// Every element type through the renderer's dispatch, checked on the two
// things a white or grey test colour cannot show: that the red, green and
// blue channels each follow their own inputs, and that the 16-bit path
// draws what the float path draws.
//
// Channels. Where a type's rules treat the three channels alike, permuting
// every colour it is given (both element colours, the light colour and a
// sprite's pixels) permutes what it draws, bit for bit. Some rules do not:
// the Glow Ball's ring (45 : 6 : 1), the Elliptical Caustic's and the Faded
// Ring's per-channel profile constants, the per-channel jitter of the
// spreads when their colour seed is 0 or more, the colour fringes of Chroma
// Fan (softness) and Chroma Hoop (chroma spread), and the Lens Texture's
// mask (the red channel). Those settings are turned off here where the type
// allows it, and each has its own exact case beside the type's other tests.
#include "render/RadialTestFrame.h"

#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"
#include "render/elements/QFGuides.h"
#include "render/pixels/QFTextureCache.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using radial_test::TestFrame;

/// A permutation of red, green and blue: channel c of the permuted colour
/// is channel order[c] of the original.
using Order = std::array<int, 3>;
constexpr Order kSame{0, 1, 2};
constexpr Order kRotated{1, 2, 0};
constexpr Order kRedBlueSwapped{2, 1, 0};

template <typename T>
std::array<T, 3> permuted(const std::array<T, 3>& colour, const Order& order)
{
    return {colour[static_cast<std::size_t>(order[0])], colour[static_cast<std::size_t>(order[1])],
            colour[static_cast<std::size_t>(order[2])]};
}

QFElementColor elementColour(const std::array<int, 3>& rgb)
{
    return {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]), static_cast<std::uint8_t>(rgb[2]),
            255};
}

/// A 24 × 12 sprite picture whose channels differ everywhere: blue falls
/// to the right, red rises downwards, green is a middle level, alpha a soft
/// disc.
std::vector<std::uint8_t> spritePixels(const Order& order)
{
    constexpr int kWidth = 24;
    constexpr int kHeight = 12;
    std::vector<std::uint8_t> bytes(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::array<int, 3> rgb{40 + y * 17, 150, 250 - x * 9};
            const std::array<int, 3> p = permuted(rgb, order);
            std::uint8_t* const pixel = bytes.data() + (y * kWidth + x) * 4;
            pixel[0] = static_cast<std::uint8_t>(p[2]);
            pixel[1] = static_cast<std::uint8_t>(p[1]);
            pixel[2] = static_cast<std::uint8_t>(p[0]);
            const double r = std::hypot((x - kWidth / 2.0) / kWidth, (y - kHeight / 2.0) / kHeight);
            pixel[3] = static_cast<std::uint8_t>(std::max(0.0, 255.0 - r * 400.0));
        }
    }
    return bytes;
}

void givePicture(QFElementRecord& element, const Order& order)
{
    const std::vector<std::uint8_t> bytes = spritePixels(order);
    element.releaseImage();
    element.image = {kImageFormatBGRA, 24, 12, 24 * 4, static_cast<std::uint8_t*>(std::malloc(bytes.size()))};
    std::copy(bytes.begin(), bytes.end(), element.image.imagePixels);
}

/// One element type as these tests draw it: the changes that make its
/// channels alike (none for most types) and where the light must be.
struct TypeCase {
    std::int16_t type;
    std::function<void(QFElementRecord&)> setUp;
    /// 16-bit output may differ from float × 65535 by this much per
    /// channel: truncation and the 16-bit screen's lift of up to 1 per
    /// draw, so more where many draws overlap.
    double sixteenBitSlack = 1024.0;
    /// Types that draw red, green and blue in separate lines, in that
    /// order, lift each channel's black at 16 bits at a different moment:
    /// permuted colours may differ by this much there.
    double sixteenBitOrderSlack = 0.0;
};

void noChange(QFElementRecord&) {}

const std::vector<TypeCase>& typeCases()
{
    const auto greySeeds = [](QFElementRecord& e) { e.seed3 = -1; };
    static const std::vector<TypeCase> cases = {
        {kQFGlowBall, noChange}, // the ring is off at the defaults
        {kQFSpikeBall, noChange},
        {kQFStarFilter, noChange},
        {kQFPolySpread, greySeeds},
        {kQFCircleSpread, greySeeds},
        {kQFStarCaustic, noChange},
        {kQFStripe, noChange},
        // Hundreds of rays meet at the fan's origin, each screened once.
        {kQFRandomFan, noChange, 4096.0},
        {kQFPolySpike, noChange},
        {kQFPhotonSpike, noChange},
        {kQFApertureReflection, noChange},
        {kQFChromaHoop, [](QFElementRecord& e) { e.angle = -90.0f; }, 1024.0, 2.0}, // no chroma spread
        {kQFSinglePoly, noChange},
        {kQFDisc, noChange},
        {kQFEllipse, noChange},
        {kQFSparkle, noChange},
        {kQFChromaFan, [](QFElementRecord& e) { e.softness = 0.0f; }, 1024.0, 2.0}, // fringes on one another
        // A level below 1: above it 16 bits clip the picture before the
        // blend and float after it.
        {kQFImageSprite, [](QFElementRecord& e) { e.brightness = 0.8f; }},
        {kQFTiltedEllipses, noChange},
        {kQFBarrel, noChange},
        {kQFHorizontalSpread, greySeeds},
        {kQFRectangularSpread, greySeeds},
        {kQFVerticalPolySpread, greySeeds},
        {kQFGuides, noChange},
        {kQFStarNouveau, noChange},
    };
    return cases;
}

constexpr int kWidth = 320;
constexpr int kHeight = 180;

/// A frame with a renderer over it, drawing one element of `type` whose
/// colours (and picture) are permuted by `order`.
class PermutedElement {
public:
    PermutedElement(const TypeCase& typeCase, int depth, const Order& order)
        : frame_(kWidth, kHeight, depth)
    {
        renderer_.textureCache = &cache_;
        setFlare(renderer_, flare_.get());
        setRenderContext(renderer_, &frame_.context());
        QFRenderContext& context = frame_.context();
        if (typeCase.type == kQFApertureReflection) {
            // It draws only for a light near a frame edge.
            context.lightX = -static_cast<float>(kWidth) / 32.0f;
        }
        const std::array<float, 3> base = permuted(std::array<float, 3>{1.0f, 0.7f, 0.35f}, order);
        context.baseR = base[0];
        context.baseG = base[1];
        context.baseB = base[2];
        context.brightness = 1.2f;
        context.colorR = base[0] * context.brightness;
        context.colorG = base[1] * context.brightness;
        context.colorB = base[2] * context.brightness;

        QFElementRecord& element = flare_->elements[0];
        setElementDefaults(typeCase.type, element);
        typeCase.setUp(element);
        element.color1 = elementColour(permuted(std::array<int, 3>{250, 120, 30}, order));
        element.color2 = elementColour(permuted(std::array<int, 3>{60, 210, 140}, order));
        if (typeCase.type == kQFImageSprite) {
            givePicture(element, order);
        }
        flare_->count = 1;
        drawn_ = renderElementAt(renderer_, 0);
    }

    bool drawn() const noexcept { return drawn_; }
    const TestFrame& frame() const noexcept { return frame_; }

private:
    TestFrame frame_;
    QFTextureCache cache_;
    std::unique_ptr<QFFlareRecord> flare_ = std::make_unique<QFFlareRecord>();
    QFRenderer renderer_;
    bool drawn_ = false;
};

std::string typeLabel(int type)
{
    std::string name;
    elementTypeName(type, name);
    return std::to_string(type) + " " + name;
}

/// Pixels whose red differs from their green or blue.
int colouredPixels(const TestFrame& frame)
{
    int count = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const double red = frame.colour(x, y, 0);
            count += red != frame.colour(x, y, 1) || red != frame.colour(x, y, 2) ? 1 : 0;
        }
    }
    return count;
}

class EveryDrawingType : public ::testing::TestWithParam<std::size_t> {
protected:
    EveryDrawingType() { guidesEnabled = true; }
    ~EveryDrawingType() override { guidesEnabled = false; }
    const TypeCase& typeCase() const { return typeCases()[GetParam()]; }
};

TEST_P(EveryDrawingType, PermutedColoursGivePermutedChannels)
{
    const TypeCase& c = typeCase();
    for (const int depth : {8, 16, 32}) {
        const PermutedElement original(c, depth, kSame);
        ASSERT_TRUE(original.drawn()) << typeLabel(c.type) << " at " << depth;
        // The test means something only where the channels differ.
        ASSERT_GT(colouredPixels(original.frame()), 20) << typeLabel(c.type) << " at " << depth;
        for (const Order& order : {kRotated, kRedBlueSwapped}) {
            const PermutedElement other(c, depth, order);
            ASSERT_TRUE(other.drawn());
            double worst = 0.0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    for (int channel = 0; channel < 3; ++channel) {
                        const double expected =
                            original.frame().colour(x, y, order[static_cast<std::size_t>(channel)]);
                        worst = std::max(worst, std::fabs(other.frame().colour(x, y, channel) - expected));
                    }
                }
            }
            EXPECT_LE(worst, depth == 16 ? c.sixteenBitOrderSlack : 0.0)
                << typeLabel(c.type) << " at " << depth << " permuted " << order[0] << order[1] << order[2];
        }
    }
}

TEST_P(EveryDrawingType, SixteenBitsDrawWhatFloatDraws)
{
    // Both depths compute the same values; 16 bits truncate them, and its
    // screen lifts black by up to 1 per draw. A 16-bit path that used
    // another scale, shift or channel would stand out by far more.
    const TypeCase& c = typeCase();
    const PermutedElement sixteen(c, 16, kSame);
    const PermutedElement floats(c, 32, kSame);
    ASSERT_TRUE(sixteen.drawn() && floats.drawn());
    double worst = 0.0;
    double lit = 0.0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                const double expected = std::min(1.0, floats.frame().colour(x, y, channel)) * 65535.0;
                worst = std::max(worst, std::fabs(sixteen.frame().colour(x, y, channel) - expected));
                lit += expected;
            }
        }
    }
    EXPECT_GT(lit, 65535.0 * 5) << typeLabel(c.type);
    EXPECT_LE(worst, c.sixteenBitSlack) << typeLabel(c.type);
}

std::vector<std::size_t> caseIndices()
{
    std::vector<std::size_t> indices(typeCases().size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = i;
    }
    return indices;
}

INSTANTIATE_TEST_SUITE_P(ElementTypes, EveryDrawingType, ::testing::ValuesIn(caseIndices()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             return "Type" + std::to_string(typeCases()[param.param].type);
                         });

} // namespace
