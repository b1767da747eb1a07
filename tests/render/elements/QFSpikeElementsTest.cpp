// The spike, star, stripe, sparkle and Star Filter (new) elements: each at
// its type defaults over a black frame at every depth, their determinism, the
// record fields each reads, and every value a damaged record can carry.
#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"

#include "render/ElementDamage.h"
#include "render/RadialTestFrame.h"
#include "render/RadialTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using element_damage::Damage;

using radial_test::TestFrame;

// Tests the kTypes elements on two levels. The parameterised SpikeElement suite runs the general
// rules once for each table entry: drawing inside the clip, repeatability, damaged records and
// non-finite input. The plain tests then pin down single elements, mostly by rendering two
// variants and comparing them, either pixel by pixel or through helpers that reduce a frame to its
// reach, its peak or its total light. Several of them pick their elements from kTypes by index, so
// the order of that table matters.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The pointer's signature is exactly that of the render functions, so their addresses go into the
// table without adapters. The const record also lets tests pass a temporary or reuse one record
// for several renders.
struct ElementType {
    const char* name;
    std::int16_t code;
    bool (*render)(const QFElementRecord&, QFRenderContext&);
};

// The names become suffixes of test names, for which GoogleTest demands unique strings of letters
// and digits, hence no spaces or brackets. Tests below use entries 0, 1, 3 and 5 by index, so new
// types belong at the end.
const ElementType kTypes[] = {
    {"SpikeBall", kQFSpikeBall, &renderSpikeBall},       {"StarFilter", kQFStarFilter, &renderStarFilter},
    {"Stripe", kQFStripe, &renderStripe},                {"PolySpike", kQFPolySpike, &renderPolySpike},
    {"PhotonSpike", kQFPhotonSpike, &renderPhotonSpike}, {"Sparkle", kQFSparkle, &renderSparkle},
    {"StarFilterNew", kQFStarNouveau, &renderStarFilterNew},
};

QFElementRecord defaults(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    return element;
}

/// A black frame with a border outside its clip rectangle.
std::unique_ptr<TestFrame> clippedFrame(int width, int height, int depth, int channels = 4)
{
    auto frame = std::make_unique<TestFrame>(width, height, depth, channels);
    // The margins are 5 left, 4 top, 6 right and 5 bottom. A 64 × 48 frame keeps a clip from (5,
    // 4) up to but not including (58, 43), which is 53 × 39 pixels.
    frame->setClip(5, 4, width - 6, height - 5);
    return frame;
}

/// The light and the flare centre at one point, so that every element sits
/// there whatever its position.
void centreEverything(QFRenderContext& context, float x, float y)
{
    // Call this before rendering. Position moves an element along the line from the centre to the
    // light, and with both ends equal that line is a single point.
    context.lightX = context.centreX = x;
    context.lightY = context.centreY = y;
}

/// How far lit pixels reach from (x, y) horizontally and vertically.
struct Reach {
    int horizontal = 0;
    int vertical = 0;
};

// Takes the farthest lit pixel on either side, separately for each axis: a single lit pixel 30 to
// the right and 10 up gives a reach of 30 and 10. A black frame gives 0 and 0.
Reach reachFrom(const TestFrame& frame, int cx, int cy)
{
    Reach reach;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            // Any colour above zero counts as lit, however faint, so float frames show a longer
            // reach than 8-bit ones, where faint values round away. A NaN sum compares false and
            // is not counted.
            if (frame.colour(x, y, 0) + frame.colour(x, y, 1) + frame.colour(x, y, 2) > 0.0) {
                reach.horizontal = std::max(reach.horizontal, std::abs(x - cx));
                reach.vertical = std::max(reach.vertical, std::abs(y - cy));
            }
        }
    }
    return reach;
}

// The body is empty because only the parameter is needed. GetParam() returns the table entry that
// the current test instance runs for.
class SpikeElement : public ::testing::TestWithParam<ElementType> {};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// ElementType. Without it, a parameter would be printed as raw bytes, pointers included.
void PrintTo(const ElementType& type, std::ostream* out)
{
    *out << type.name;
}

// Has the signature GoogleTest expects of a name generator. The result follows the test name, so a
// failure names the element and not an index.
std::string typeName(const ::testing::TestParamInfo<ElementType>& type)
{
    return type.param.name;
}

INSTANTIATE_TEST_SUITE_P(Types, SpikeElement, ::testing::ValuesIn(kTypes), typeName);

// Each type is rendered 3 × 2 = 6 times, and the trace tells which depth and channel count failed.
TEST_P(SpikeElement, DefaultsDrawInsideTheClipAtEveryDepth)
{
    const ElementType& type = GetParam();
    for (const int depth : {8, 16, 32}) {
        for (const int channels : {4, 3}) {
            SCOPED_TRACE(std::to_string(depth) + " bits, " + std::to_string(channels) + " channels");
            const auto frame = clippedFrame(640, 360, depth, channels);
            frame->snapshot();
            EXPECT_TRUE(type.render(defaults(type.code), frame->context()));
            EXPECT_GT(frame->changedBytes(), 0u);
            EXPECT_TRUE(frame->changesStayInClipColours());
        }
    }
}

TEST_P(SpikeElement, SameElementAndContextGiveTheSamePixels)
{
    const ElementType& type = GetParam();
    for (const int depth : {8, 16, 32}) {
        TestFrame first(320, 200, depth);
        TestFrame second(320, 200, depth);
        QFElementRecord element = defaults(type.code);
        // Turns on the option that, for the four types in the anamorphic test below, changes the
        // horizontal extent, so repeatability is checked with it active.
        element.check1 = 1;
        EXPECT_TRUE(type.render(element, first.context()));
        // The second render follows the first in the same process, so any state the first left
        // behind, such as an advanced random sequence, would show as differing pixels.
        EXPECT_TRUE(type.render(element, second.context()));
        EXPECT_TRUE(first.samePixels(second)) << depth;
    }
}

std::vector<Damage> damages()
{
    using namespace element_damage;
    std::vector<Damage> list;
    const FloatField floats[] = {
        {"brightness", &QFElementRecord::brightness}, {"scale", &QFElementRecord::scale},
        {"angle", &QFElementRecord::angle},           {"softness", &QFElementRecord::softness},
        {"position", &QFElementRecord::position},
    };
    const std::size_t extSlots[] = {0, 1, 2, 3, 4};
    // 3e38 lies just under the float limit of about 3.4e38, so merely doubling it gives infinity.
    // 1e30 survives that but overflows when squared.
    const float floatValues[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 3e38f, -5.0f};
    addFloatDamages(list, floats, extSlots, floatValues);
    const ShortField shorts[] = {
        {"count", &QFElementRecord::count}, {"sides", &QFElementRecord::sides},
        {"seed1", &QFElementRecord::seed1}, {"seed2", &QFElementRecord::seed2},
    };
    // With a count of 32767, Poly Spike's point total (count + 25) × 2 is 65584, just past the
    // unsigned 16-bit limit of 65535. With −32768 the same formula goes negative.
    const int shortValues[] = {32767, -32768, -1, 0};
    addShortDamages(list, shorts, shortValues);
    list.push_back({"all checks", [](QFElementRecord& e) { e.check1 = e.check2 = 255; }});
    // Combines the largest loop counts with sizes whose products overflow, which damage to one
    // field at a time cannot do.
    list.push_back({"huge counts and sizes", [](QFElementRecord& e) {
                        e.count = e.sides = 32767;
                        e.scale = e.brightness = e.softness = 1e30f;
                        e.check1 = e.check2 = 1;
                    }});
    // Pairs the same counts with moderate sizes of opposite sign, so the arithmetic on scale and
    // brightness stays finite.
    list.push_back({"huge counts, negative sizes", [](QFElementRecord& e) {
                        e.count = e.sides = 32767;
                        e.scale = -3.0f;
                        e.brightness = 5.0f;
                        e.softness = -1e30f;
                    }});
    return list;
}

TEST_P(SpikeElement, DamagedValuesStayInsideTheClip)
{
    const ElementType& type = GetParam();
    const std::vector<Damage> list = damages();
    for (const int depth : {8, 16, 32}) {
        for (const Damage& damage : list) {
            // The label and depth are printed with any failure in this pass. The checks do not
            // stop the loop, so one run lists all the damages that fail.
            SCOPED_TRACE(damage.what + " at " + std::to_string(depth));
            const auto frame = clippedFrame(64, 48, depth);
            QFElementRecord element = defaults(type.code);
            damage.apply(element);
            frame->snapshot();
            EXPECT_TRUE(type.render(element, frame->context()));
            EXPECT_TRUE(frame->changesStayInClipColours());
        }
    }
}

TEST_P(SpikeElement, NonFinitePlacesSizesAndLightsDrawNothing)
{
    const ElementType& type = GetParam();
    for (const int depth : {8, 16, 32}) {
        for (const float bad : {kNaN, kInf, -kInf}) {
            // Loops over pointers to members, so each field is spoiled alone in a fresh record.
            // Softness and angle are left out: this test asks nothing of them, and the damage test
            // only requires their output to stay inside the clip.
            for (float QFElementRecord::*member :
                 {&QFElementRecord::position, &QFElementRecord::brightness, &QFElementRecord::scale}) {
                const auto frame = clippedFrame(64, 48, depth);
                QFElementRecord element = defaults(type.code);
                element.*member = bad;
                frame->snapshot();
                EXPECT_TRUE(type.render(element, frame->context()));
                EXPECT_EQ(frame->changedBytes(), 0u) << depth << " " << bad;
            }
            const auto lit = clippedFrame(64, 48, depth);
            // Spoils the vertical coordinate alone, so checking only lightX would not be enough to
            // pass.
            lit->context().lightY = bad;
            lit->snapshot();
            EXPECT_TRUE(type.render(defaults(type.code), lit->context()));
            EXPECT_EQ(lit->changedBytes(), 0u) << depth << " light " << bad;
        }
    }
}

TEST(SpikeElements, TheContextAngleMovesSpikesRadiiAndSparkles)
{
    // Entries 0, 3 and 5 are Spike Ball, Poly Spike and Sparkle.
    for (const ElementType& type : {kTypes[0], kTypes[3], kTypes[5]}) {
        SCOPED_TRACE(type.name);
        TestFrame still(320, 200, 8);
        TestFrame turned(320, 200, 8);
        turned.context().angle = 0.7f;
        type.render(defaults(type.code), still.context());
        type.render(defaults(type.code), turned.context());
        // Two blank frames would be equal, so this also proves that at least one of the renders
        // drew something.
        EXPECT_FALSE(still.samePixels(turned));
    }
}

// One case of the test below: the element, a scale small enough for both renders to fit the frame,
// and the expected ratio of stretched to plain width.
struct Anamorphic {
    ElementType type;
    float scale;
    double factor;
};

TEST(SpikeElements, AnamorphicScalesTheHorizontalExtentOnly)
{
    // Spike Ball halves its spikes' horizontal extent; Star Filter, Poly
    // Spike and Sparkle double it.
    for (const Anamorphic& c : {Anamorphic{kTypes[0], 0.15f, 0.5}, Anamorphic{kTypes[1], 1.0f, 2.0},
                                Anamorphic{kTypes[3], 0.3f, 2.0}, Anamorphic{kTypes[5], 0.3f, 2.0}}) {
        SCOPED_TRACE(c.type.name);
        TestFrame plain(700, 500, 32);
        TestFrame stretched(700, 500, 32);
        // Centring leaves equal room on both sides, and reachFrom() below measures from this same
        // point.
        centreEverything(plain.context(), 350.0f, 250.0f);
        centreEverything(stretched.context(), 350.0f, 250.0f);
        QFElementRecord element = defaults(c.type.code);
        element.scale = c.scale;
        c.type.render(element, plain.context());
        // Set only after the plain render, so the two renders differ in this one field.
        element.check1 = 1;
        c.type.render(element, stretched.context());
        const Reach before = reachFrom(plain, 350, 250);
        const Reach after = reachFrom(stretched, 350, 250);
        // Keeps the tolerance of 4 meaningful. At a reach of 21 the halved width is expected near
        // 10.5 and the doubled one near 42, and an unscaled 21 misses both.
        ASSERT_GT(before.horizontal, 20);
        EXPECT_NEAR(after.horizontal, before.horizontal * c.factor, 4.0);
        EXPECT_NEAR(after.vertical, before.vertical, 2.0);
        // Pixel 699 is 349 to the right of the centre, so a reach of 349 would mean the shape may
        // be cut off by the frame and its measured width too small. The next line does the same
        // for the height, where the last row is 249 below the centre.
        EXPECT_LT(after.horizontal, 349);
        EXPECT_LT(before.vertical, 249);
    }
}

TEST(SpikeElements, CountsThatDrawNothingOrAtLeastOnce)
{
    for (const int depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        // Spike Ball with no spikes still draws one pair.
        TestFrame spikes(200, 120, depth);
        QFElementRecord spikeBall = defaults(kQFSpikeBall);
        spikeBall.count = 0;
        spikeBall.brightness = 5.0f;
        spikes.snapshot();
        EXPECT_TRUE(renderSpikeBall(spikeBall, spikes.context()));
        EXPECT_GT(spikes.changedBytes(), 0u);

        // Star Filter without width and Photon Spike without fans draw
        // nothing.
        TestFrame nothing(200, 120, depth);
        nothing.snapshot();
        QFElementRecord star = defaults(kQFStarFilter);
        star.sides = 0;
        EXPECT_TRUE(renderStarFilter(star, nothing.context()));
        // Repeats the render with the other setting of check2, since zero sides must draw nothing
        // either way.
        star.check2 = 1;
        EXPECT_TRUE(renderStarFilter(star, nothing.context()));
        QFElementRecord photon = defaults(kQFPhotonSpike);
        photon.count = 0;
        EXPECT_TRUE(renderPhotonSpike(photon, nothing.context()));
        // One check covers all three renders. None of them may draw, so the frame must still equal
        // the snapshot taken before the first.
        EXPECT_EQ(nothing.changedBytes(), 0u);
    }
}

/// The brightest blue of the frame.
double peakBlue(const TestFrame& frame)
{
    double peak = 0.0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            peak = std::max(peak, frame.colour(x, y, 2));
        }
    }
    return peak;
}

TEST(SpikeElements, StripeLinesFollowATentAndTurnIntoPolygonsWhenRotated)
{
    // B = softness / 10 × (500 / 50): at softness 0 one line of weight 0,
    // at softness 2 two lines of weights 0 and 1. The outer colour's blue
    // is 0.2: 51 at full coverage through the narrow scan, 0.45 of it on
    // the polygon path that any rotation takes.
    QFElementRecord stripe = defaults(kQFStripe);
    stripe.check2 = 0;
    stripe.softness = 0.0f;
    TestFrame dark(500, 300, 8);
    dark.snapshot();
    EXPECT_TRUE(renderStripe(stripe, dark.context()));
    // The only line has weight 0, so even its own pixels must stay untouched.
    EXPECT_EQ(dark.changedBytes(), 0u);

    stripe.softness = 2.0f;
    TestFrame level(500, 300, 8);
    EXPECT_TRUE(renderStripe(stripe, level.context()));
    // 0.2 × 255 = 51. The line of weight 0 adds nothing, so the peak is that of the line of weight
    // 1 alone.
    EXPECT_EQ(peakBlue(level), 51.0);

    // So small a turn barely moves the lines. What changes is the drawing path, which is chosen by
    // whether the angle is zero.
    stripe.angle = 0.01f;
    TestFrame turned(500, 300, 8);
    EXPECT_TRUE(renderStripe(stripe, turned.context()));
    // 0.45 × 51 = 22.95, cut down to 22 in 8 bits.
    EXPECT_EQ(peakBlue(turned), 22.0);
}

TEST(SpikeElements, PolySpikeTakesItsPointsFromTheHookAndClearsTheTexture)
{
    // count 0: (0 + 25) × 2 = 50 points, two arrays of 50 floats (16 bits
    // need no dither rows).
    TestFrame frame(200, 120, 16);
    // Serves only as a non-null address, so that the clearing of texturePixels can be observed
    // afterwards.
    std::uint16_t texel = 0;
    frame.context().texturePixels = reinterpret_cast<const std::uint8_t*>(&texel);
    QFElementRecord element = defaults(kQFPolySpike);
    element.count = 0;
    {
        // Sits in its own block so that it is destroyed before the failing hooks below are
        // created. The frame already exists at this point, so the count starts with the renderer.
        const radial_test::RecordingAllocHook hook;
        EXPECT_TRUE(renderPolySpike(element, frame.context()));
        EXPECT_EQ(hook.requests(), 2);
        // 50 points of one 4-byte float each make 200 bytes per array.
        EXPECT_EQ(hook.largestRequest(), 50 * sizeof(float));
    }
    EXPECT_EQ(frame.context().texturePixels, nullptr);

    // Without memory for the points, or for the 8-bit dither rows, it fails
    // and draws nothing.
    for (const int failAt : {1, 2}) {
        // At 8 bits there is a third request, for the dither rows. Failing the first or second one
        // hits the two point arrays.
        TestFrame eight(200, 120, 8);
        eight.snapshot();
        const radial_test::RecordingAllocHook failing(failAt);
        EXPECT_FALSE(renderPolySpike(element, eight.context()));
        EXPECT_EQ(eight.changedBytes(), 0u);
    }
    TestFrame rows(200, 120, 8);
    rows.snapshot();
    // Lets both point arrays succeed and fails the dither rows. The frame must still be untouched,
    // so all memory has to be obtained before the first pixel is written.
    const radial_test::RecordingAllocHook failing(3);
    EXPECT_FALSE(renderPolySpike(element, rows.context()));
    EXPECT_EQ(rows.changedBytes(), 0u);
}

/// Renders Star Filter (new), centred at (250, 150), into a fresh float
/// frame after `change`: float keeps the faintest pixels of a ray's tip.
std::unique_ptr<TestFrame> starNew(const std::function<void(QFElementRecord&)>& change)
{
    auto frame = std::make_unique<TestFrame>(500, 300, 32);
    centreEverything(frame->context(), 250.0f, 150.0f);
    QFElementRecord element = defaults(kQFStarNouveau);
    change(element);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(renderStarFilterNew(element, frame->context()));
    return frame;
}

TEST(StarFilterNew, RayCountAndFallOffAreClamped)
{
    const auto same = [](const std::function<void(QFElementRecord&)>& a,
                         const std::function<void(QFElementRecord&)>& b) {
        // Both frames are temporaries that live until the end of the full expression, so
        // dereferencing the second pointer is valid during the comparison.
        return starNew(a)->samePixels(*starNew(b));
    };
    // Together these four lines fix the range of count to 1..71: 0 and −300 draw like 1, and 100
    // draws like 71. That 70 and 71 differ shows that the limit is not already reached below 71.
    EXPECT_TRUE(same([](QFElementRecord& e) { e.count = 0; }, [](QFElementRecord& e) { e.count = 1; }));
    EXPECT_TRUE(same([](QFElementRecord& e) { e.count = -300; }, [](QFElementRecord& e) { e.count = 1; }));
    EXPECT_TRUE(same([](QFElementRecord& e) { e.count = 100; }, [](QFElementRecord& e) { e.count = 71; }));
    EXPECT_FALSE(same([](QFElementRecord& e) { e.count = 70; }, [](QFElementRecord& e) { e.count = 71; }));
    // The same pattern for the fall-off: 10 draws like 20 and 150 like 100, while 40 differs from
    // 20, so values in between do have an effect.
    EXPECT_TRUE(same([](QFElementRecord& e) { e.ext[4] = 10.0f; }, [](QFElementRecord& e) { e.ext[4] = 20.0f; }));
    EXPECT_TRUE(same([](QFElementRecord& e) { e.ext[4] = 150.0f; }, [](QFElementRecord& e) { e.ext[4] = 100.0f; }));
    EXPECT_FALSE(same([](QFElementRecord& e) { e.ext[4] = 40.0f; }, [](QFElementRecord& e) { e.ext[4] = 20.0f; }));
}

TEST(StarFilterNew, FloatPixelsWithAlphaScreenAsThoseWithout)
{
    // Over float pixels below, at and above white, negative and NaN, in
    // frames of four channels and of three, blurred and not, clipped to
    // part of the layer: the same colours, bit for bit.
    const float below[] = {0.0f, 0.2f, 0.99999994f, 1.0f, 2.5f, -0.5f, kNaN, 1e-7f, 0.6f};
    for (const float softness : {0.0f, 40.0f}) {
        std::unique_ptr<TestFrame> frames[] = {clippedFrame(300, 200, 32, 4), clippedFrame(300, 200, 32, 3)};
        for (std::unique_ptr<TestFrame>& frame : frames) {
            QFRenderContext& context = frame->context();
            // A float is 4 bytes, so 16 bytes per pixel give 4 channels and 12 give 3.
            const int channels = context.bytesPerPixel / 4;
            for (int y = context.clipTop; y < context.clipBottom; ++y) {
                // context.pixels addresses the top left pixel of the clip, not of the frame, so
                // the clip's top row is subtracted. rowBytes counts bytes, which is why the cast
                // to float comes after the row offset is added.
                auto* const row = reinterpret_cast<float*>(context.pixels + static_cast<std::ptrdiff_t>(y - context.clipTop) * context.rowBytes);
                for (int x = context.clipLeft; x < context.clipRight; ++x) {
                    // Alpha comes first in a pixel. Adding channels − 3 skips it in a four-channel
                    // frame and adds nothing in a three-channel one.
                    float* const colour = row + static_cast<std::ptrdiff_t>(x - context.clipLeft) * channels + channels - 3;
                    for (int c = 0; c < 3; ++c) {
                        // The index depends on position and channel only, so both frames get
                        // identical backgrounds. At (5, 4) it starts at (35 + 12) mod 9 = 2,
                        // giving 0.99999994, 1 and 2.5. Since 7 and 9 share no factor, nine
                        // neighbouring pixels take each channel through all nine values.
                        colour[c] = below[static_cast<std::size_t>(x * 7 + y * 3 + c) % std::size(below)];
                    }
                }
            }
            centreEverything(context, 120.0f, 90.0f);
            QFElementRecord element = defaults(kQFStarNouveau);
            element.softness = softness;
            ASSERT_TRUE(renderStarFilterNew(element, context));
        }
        // Covers the whole frame, so the border outside the clip is compared as well.
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const double four = frames[0]->colour(x, y, c);
                    const double three = frames[1]->colour(x, y, c);
                    // Compares bit patterns because NaN is unequal to itself, which would fail on
                    // matching NaN pixels, and because −0 equals 0, which would hide a difference
                    // in sign.
                    ASSERT_TRUE(std::bit_cast<std::uint64_t>(four) == std::bit_cast<std::uint64_t>(three))
                        << "softness " << softness << " at " << x << ", " << y << ": " << four << " and " << three;
                }
            }
        }
    }
}

/// Sum and peak of the green channel.
struct Light {
    double sum = 0.0;
    double peak = 0.0;
};

// Reads frames made by starNew(), whose float pixels keep the faint edges of a blur. At 8 bits
// those would be rounded and the sum would drift.
Light lightOf(const TestFrame& frame)
{
    Light light;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            light.sum += frame.colour(x, y, 1);
            light.peak = std::max(light.peak, frame.colour(x, y, 1));
        }
    }
    return light;
}

TEST(StarFilterNew, SoftnessBlursTheWholeStar)
{
    // Blur radius (int)(W × 3 / 100 × softness / 200 × 2.25): below 1 at
    // softness 2, so no blur at all, as at 0; 6 at softness 40. The blur
    // keeps the star's light and lowers its peak.
    const auto sharp = starNew([](QFElementRecord& e) { e.softness = 0.0f; });
    // The radius is 500 × 3 / 100 = 15, times 2 / 200, times 2.25, which is 0.3375 and truncates
    // to 0.
    EXPECT_TRUE(sharp->samePixels(*starNew([](QFElementRecord& e) { e.softness = 2.0f; })));
    // Here the same formula gives 15 × 0.2 × 2.25 = 6.75, truncated to 6.
    const auto soft = starNew([](QFElementRecord& e) { e.softness = 40.0f; });
    const Light before = lightOf(*sharp);
    const Light after = lightOf(*soft);
    // Guards the two checks below: with a black frame the sums would match trivially.
    ASSERT_GT(before.sum, 10.0);
    // The tolerance is relative, a thousandth of the sharp star's light. An equal sum with a lower
    // peak means the light was spread and not dimmed.
    EXPECT_NEAR(after.sum, before.sum, before.sum * 1e-3);
    EXPECT_LT(after.peak, before.peak);
}

TEST(StarFilterNew, AnamorphicStretchesTheStarSideways)
{
    // The quadrilaterals and the centre polygon double horizontally; the
    // gradient tips move out in both directions, so rays also fade later.
    const Reach plain = reachFrom(*starNew([](QFElementRecord& e) { e.softness = 0.0f; }), 250, 150);
    // The temporary frame lives until reachFrom() returns, and only two integers are kept from it.
    const Reach wide = reachFrom(*starNew([](QFElementRecord& e) {
                                     e.softness = 0.0f;
                                     e.check1 = 1;
                                 }),
                                 250, 150);
    ASSERT_GT(plain.horizontal, 20);
    // The bound is 1.5 and not 2, because the visible reach ends where a ray fades out, which need
    // not double with the shapes.
    EXPECT_GT(wide.horizontal, 1.5 * plain.horizontal);
    EXPECT_GE(wide.vertical, plain.vertical);
    // Allows the star to grow in height too, as long as it grows more in width. Going from 100 ×
    // 80 to 200 × 90 would give 2.0 against 1.125. The casts matter, since integer division would
    // turn both 1.9 and 1.1 into 1.
    EXPECT_GT(static_cast<double>(wide.horizontal) / plain.horizontal,
              static_cast<double>(wide.vertical) / plain.vertical);
}

} // namespace
