// Every radial element type over a black frame at each depth: at its type
// defaults, and with each of its record's values pushed to the extremes a
// damaged file can hold. Whatever the values, an element writes nothing
// outside the colour channels of the clip rectangle, and non-finite
// positions and scales draw nothing.
#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"
#include "render/pixels/QFResourceFolder.h"
#include "render/pixels/QFTextureCache.h"

#include "render/ElementDamage.h"
#include "render/RadialTestFrame.h"
#include "render/RadialTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using element_damage::Damage;

using radial_test::TestFrame;

// Drives each radial element renderer through the kTypes table, so one loop body serves every
// type. A case takes a record from defaults(), changes the record or the frame's context, takes a
// snapshot, renders, and then compares the frame with that snapshot. The RadialSafety fixture
// supplies what the renderers need from outside: texture files written once per suite, a resource
// folder over them, and a texture cache that is new for each test. Frames point at that cache, so
// they are made through frameFor() and used only within the test that made them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The pointer takes the record by non-const reference, so the tests hand it a named record that
// they build afresh for each render. That way, no change made by one case can reach the next.
struct RadialType {
    const char* name;
    std::int16_t code;
    bool (*render)(QFElementRecord&, QFRenderContext&);
};

// A function pointer must match its target's signature exactly. These lambdas capture nothing, so
// they convert to the pointer type while adapting whatever parameter types the render functions
// declare.
const RadialType kTypes[] = {
    {"Glow Ball", kQFGlowBall, [](QFElementRecord& e, QFRenderContext& c) { return renderGlowBall(e, c); }},
    {"Circle Spread", kQFCircleSpread, [](QFElementRecord& e, QFRenderContext& c) { return renderCircleSpread(e, c); }},
    {"Elliptical Caustic", kQFEllipticalCaustic,
     [](QFElementRecord& e, QFRenderContext& c) { return renderEllipticalCaustic(e, c); }},
    {"Faded Ring", kQFFadedRing, [](QFElementRecord& e, QFRenderContext& c) { return renderFadedRing(e, c); }},
    {"Disc", kQFDisc, [](QFElementRecord& e, QFRenderContext& c) { return renderDisc(e, c); }},
    {"Ellipse", kQFEllipse, [](QFElementRecord& e, QFRenderContext& c) { return renderEllipse(e, c); }},
    {"Lens Texture", kQFLensTexture, [](QFElementRecord& e, QFRenderContext& c) { return renderLensTexture(e, c); }},
};

/// Textures for the defaults that use one (noise id 3 for Glow Ball, lens
/// id 4 for Lens Texture), in a resource folder of the test's own.
class RadialSafety : public ::testing::Test {
protected:
    // Runs once, before the first fixture object is constructed. The cache member below relies on
    // this, because its initializer dereferences folder.
    static void SetUpTestSuite()
    {
        folderDir = std::make_unique<testing_support::TempDir>();
        for (const int id : {3, 4}) {
            // The texture id is used directly as the index into kTextureFiles, and the file is
            // written under the subfolder and name found there, so the ids in the loop must stay
            // valid indices.
            const QFTextureFile& file = kTextureFiles[static_cast<std::size_t>(id)];
            ASSERT_TRUE(radial_test::writeGreyTiff16(*folderDir / std::string(file.subFolder) / std::string(file.fileName),
                                                     48, 40, [](int x, int y) {
                                                         // The mask wraps the gradient into 16 bits before
                                                         // the cast. The last pixel (47, 39) gives 63967 +
                                                         // 38103 = 102070, which wraps to 36534.
                                                         return static_cast<std::uint16_t>((x * 1361 + y * 977) & 0xFFFF);
                                                     }));
        }
        folder = std::make_unique<QFResourceFolder>("", folderDir->string() + "/");
    }

    static void TearDownTestSuite()
    {
        // Released in the reverse order of creation: the folder object goes before the directory
        // it refers to.
        folder.reset();
        folderDir.reset();
    }

    /// A frame whose clip rectangle leaves a border on every side.
    std::unique_ptr<TestFrame> frameFor(int depth, int channels = 4)
    {
        // The margins are unequal: 4 pixels on the left, 3 at the top, 6 on the right (64 − 58)
        // and 4 at the bottom (48 − 44). Writes that spill over any edge therefore land on pixels
        // that the comparison still covers.
        auto frame = std::make_unique<TestFrame>(64, 48, depth, channels);
        frame->setClip(4, 3, 58, 44);
        // The context keeps a bare pointer to the fixture's cache, so all frames of one test share
        // it.
        frame->context().textureCache = &cache;
        return frame;
    }

    static QFElementRecord defaults(std::int16_t type)
    {
        QFElementRecord element;
        setElementDefaults(type, element);
        return element;
    }

    static std::unique_ptr<testing_support::TempDir> folderDir;
    static std::unique_ptr<QFResourceFolder> folder;
    // Not static, unlike the folder: each test starts with a new cache over the same files.
    QFTextureCache cache{*folder};
};

std::unique_ptr<testing_support::TempDir> RadialSafety::folderDir;
std::unique_ptr<QFResourceFolder> RadialSafety::folder;

// Runs 7 types × 3 depths × 2 channel counts = 42 renders.
TEST_F(RadialSafety, DefaultsDrawInsideTheClipAtEveryDepth)
{
    for (const RadialType& type : kTypes) {
        for (const int depth : {8, 16, 32}) {
            for (const int channels : {4, 3}) {
                const auto frame = frameFor(depth, channels);
                QFElementRecord element = defaults(type.code);
                // The snapshot is the baseline for the checks below, so it has to be taken after
                // the frame is set up and before the render.
                frame->snapshot();
                EXPECT_TRUE(type.render(element, frame->context())) << type.name << " " << depth;
                // Without this check, an element that drew nothing would also pass the clip check
                // on the next line.
                EXPECT_GT(frame->changedBytes(), 0u) << type.name << " " << depth << " " << channels;
                EXPECT_TRUE(frame->changesStayInClipColours()) << type.name << " " << depth << " " << channels;
                EXPECT_EQ(frame->context().texturePixels, nullptr);
            }
        }
    }
}

// Drawing nothing still counts as success here: the renderers must return true while no byte
// changes, inside the clip or out.
TEST_F(RadialSafety, NonFinitePositionsAndScalesDrawNothing)
{
    for (const RadialType& type : kTypes) {
        for (const int depth : {8, 16, 32}) {
            for (const float bad : {kNaN, kInf, -kInf}) {
                const auto scaled = frameFor(depth);
                QFElementRecord element = defaults(type.code);
                element.scale = bad;
                scaled->snapshot();
                EXPECT_TRUE(type.render(element, scaled->context()));
                EXPECT_EQ(scaled->changedBytes(), 0u) << type.name << " scale " << bad << " at " << depth;

                const auto lit = frameFor(depth);
                // Resets the record, so that the bad scale is gone and the light is the only
                // non-finite input.
                element = defaults(type.code);
                lit->context().lightX = bad;
                lit->snapshot();
                EXPECT_TRUE(type.render(element, lit->context()));
                EXPECT_EQ(lit->changedBytes(), 0u) << type.name << " light " << bad << " at " << depth;
            }
        }
    }
}

std::vector<Damage> damages()
{
    using namespace element_damage;
    // Each entry pairs a label with a function that spoils a record. The label appears in failure
    // messages, and skipFor() also matches on it.
    std::vector<Damage> list;
    const FloatField floats[] = {
        {"brightness", &QFElementRecord::brightness}, {"scale", &QFElementRecord::scale},
        {"angle", &QFElementRecord::angle},           {"softness", &QFElementRecord::softness},
        {"position", &QFElementRecord::position},     {"noiseAmount", &QFElementRecord::noiseAmount},
        {"noisePosition", &QFElementRecord::noisePosition},
    };
    const std::size_t extSlots[] = {0, 1, 2, 3, 4};
    // 1e30 is finite, so a finiteness check lets it through, yet its square (1e60) exceeds the
    // float range and it fits no integer type.
    const float floatValues[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, -5.0f};
    addFloatDamages(list, floats, extSlots, floatValues);
    // A huge texture scale only asks the texture cache for its largest
    // copy; the small and undefined ones are what reach the drawing.
    const FloatField textureScale[] = {{"textureScale", &QFElementRecord::textureScale}};
    const float smallTextureScales[] = {kNaN, -kInf, -1e30f, -5.0f};
    // The empty braces pass no ext slots, so this call touches textureScale alone.
    addFloatDamages(list, textureScale, {}, smallTextureScales);
    const ShortField shorts[] = {
        {"count", &QFElementRecord::count}, {"seed1", &QFElementRecord::seed1},
        {"seed2", &QFElementRecord::seed2}, {"seed3", &QFElementRecord::seed3},
    };
    // The first two are the ends of the signed 16-bit range. −32768 has no positive counterpart in
    // 16 bits.
    const int shortValues[] = {32767, -32768, -1};
    addShortDamages(list, shorts, shortValues);
    // Id 2 has no file in the test's folder, because only 3 and 4 are written. The negative ids
    // would become huge values if converted to an unsigned index. The lambda copies id, as the
    // loop variable is gone by the time it runs.
    for (const std::int32_t id : {-1, 16, 2, std::numeric_limits<std::int32_t>::min()}) {
        list.push_back({"textureId = " + std::to_string(id), [id](QFElementRecord& e) { e.textureId = id; }});
    }
    list.push_back({"all checks", [](QFElementRecord& e) { e.check1 = e.check2 = 255; }});
    return list;
}

/// Values that only the texture cache can suffer from: a Lens Texture
/// density of −∞ asks it for its largest scaled copy, which is its affair.
bool skipFor(const RadialType& type, const std::string& what)
{
    // rfind with position 0 is a starts-with test. In fixed notation −1e30 begins with "-1000000",
    // so the prefix catches it. The match is on label text: if the labels were formatted
    // differently, these cases would no longer be skipped.
    return type.code == kQFLensTexture && (what.rfind("ext0 = -inf", 0) == 0 || what.rfind("ext0 = -1000000", 0) == 0);
}

TEST_F(RadialSafety, DamagedValuesStayInsideTheClip)
{
    const std::vector<Damage> list = damages();
    for (const RadialType& type : kTypes) {
        for (const int depth : {8, 16, 32}) {
            for (const Damage& damage : list) {
                if (skipFor(type, damage.what)) {
                    continue;
                }
                const auto frame = frameFor(depth);
                QFElementRecord element = defaults(type.code);
                // Applied after the defaults, which would otherwise overwrite the damaged value.
                damage.apply(element);
                frame->snapshot();
                EXPECT_TRUE(type.render(element, frame->context())) << type.name << " " << damage.what;
                // ASSERT ends the test at the first write outside the clip, whereas a wrong return
                // value above is recorded and the loop goes on.
                ASSERT_TRUE(frame->changesStayInClipColours()) << type.name << " " << damage.what << " at " << depth;
            }
        }
    }
}

TEST_F(RadialSafety, ExtremeLightsAndScalesStayInsideTheClip)
{
    for (const RadialType& type : kTypes) {
        for (const int depth : {8, 16, 32}) {
            // 3e9 is above the 32-bit limit of 2147483647 and −70000 is below the 16-bit limit of
            // −32768, so a narrowing conversion of either would not keep the value.
            for (const float light : {1e30f, -1e30f, 3e9f, -70000.0f}) {
                for (const float scale : {1e-30f, 1.0f, 1e4f}) {
                    const auto frame = frameFor(depth);
                    QFRenderContext& context = frame->context();
                    context.lightX = light;
                    // Puts the light off both axes with opposite signs: a lightX of −70000 gives a
                    // lightY of 35000.
                    context.lightY = -light * 0.5f;
                    context.scale = scale;
                    QFElementRecord element = defaults(type.code);
                    frame->snapshot();
                    EXPECT_TRUE(type.render(element, context)) << type.name;
                    ASSERT_TRUE(frame->changesStayInClipColours()) << type.name << " " << light << " " << scale;
                }
            }
        }
    }
}

} // namespace
