// The fan, hoop, aperture, polygon and caustic elements over a black frame
// at each depth: at their type defaults, and with each value of the record
// pushed to what a damaged file can hold. Whatever the values, an element
// returns, writes nothing outside the colour channels of the clip
// rectangle, and draws nothing for a non-finite place, size or light.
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
#include <ostream>
#include <string>
#include <vector>

namespace {

using element_damage::Damage;

using radial_test::TestFrame;

// NaN compares false with everything, so a limit written as "too small or too large" lets it
// through, while an infinity is caught by one side of it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The function pointer calls an element directly, without the renderer's dispatch, so the frame's
// context must already hold what the element needs, the texture cache included.
struct ElementType {
    const char* name;
    std::int16_t code;
    bool (*render)(const QFElementRecord&, QFRenderContext&);
};

// The code picks the defaults and the pointer picks the function that reads them, so both must
// name the same element in each row. The names end up in test names: they must be unique and hold
// only letters, digits and underscores.
const ElementType kTypes[] = {
    {"ChromaFan", kQFChromaFan, &renderChromaFan},
    {"ChromaHoop", kQFChromaHoop, &renderChromaHoop},
    {"ApertureReflection", kQFApertureReflection, &renderApertureReflection},
    {"RandomFan", kQFRandomFan, &renderRandomFan},
    {"SinglePoly", kQFSinglePoly, &renderSinglePoly},
    {"PolygonSpread", kQFPolySpread, &renderPolygonSpread},
    {"StarCaustic", kQFStarCaustic, &renderStarCaustic},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ElementType. Without it a failure would print the struct's raw bytes, pointers included.
void PrintTo(const ElementType& type, std::ostream* out)
{
    *out << type.name;
}

// Gives the last part of a test's name, as in
// Types/FanPolygonSafety.DamagedValuesStayInsideTheClip/StarCaustic.
std::string typeName(const ::testing::TestParamInfo<ElementType>& type)
{
    return type.param.name;
}

QFElementRecord defaults(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    return element;
}

/// Frames with a border outside their clip rectangle and the noise texture
/// (id 1) that Single Poly and Polygon Spread name by default. The light sits
/// just left of the frame, where Aperture Reflection's default spokes are
/// strongest (on the left edge moved outward by W / 20).
class FanPolygonSafety : public ::testing::TestWithParam<ElementType> {
protected:
    // Runs once, before the first fixture object is built; the cache member dereferences the
    // folder made here.
    static void SetUpTestSuite()
    {
        folderDir = std::make_unique<testing_support::TempDir>();
        const QFTextureFile& file = kTextureFiles[1];
        ASSERT_TRUE(radial_test::writeGreyTiff16(*folderDir / std::string(file.subFolder) / std::string(file.fileName),
                                                 48, 40, [](int x, int y) {
                                                     // The value depends on the position alone, so each
                                                     // run gets the same texture. The mask wraps it to 16
                                                     // bits: pixel (47, 39) gives 102070, stored as
                                                     // 36534.
                                                     return static_cast<std::uint16_t>((x * 1361 + y * 977) & 0xFFFF);
                                                 }));
        folder = std::make_unique<QFResourceFolder>("", folderDir->string() + "/");
    }

    static void TearDownTestSuite()
    {
        // Reverse order of set-up: the folder object goes before the directory its path names.
        folder.reset();
        folderDir.reset();
    }

    // The context keeps a pointer to this fixture's cache, so a frame must not be rendered into
    // once its test has ended.
    std::unique_ptr<TestFrame> frameFor(int width, int height, int depth, int channels = 4)
    {
        auto frame = std::make_unique<TestFrame>(width, height, depth, channels);
        frame->setClip(5, 4, width - 6, height - 5);
        frame->context().textureCache = &cache;
        // A 640 × 360 frame has its light at (-32, 144), a 64 × 48 one at (-3.2, 19.2).
        frame->context().lightX = static_cast<float>(width) * -0.05f;
        frame->context().lightY = static_cast<float>(height) * 0.4f;
        return frame;
    }

    static std::unique_ptr<testing_support::TempDir> folderDir;
    static std::unique_ptr<QFResourceFolder> folder;
    // GoogleTest builds a new fixture object for each test, so a cache is shared by the frames of
    // one test but not between tests.
    QFTextureCache cache{*folder};
};

std::unique_ptr<testing_support::TempDir> FanPolygonSafety::folderDir;
std::unique_ptr<QFResourceFolder> FanPolygonSafety::folder;

// Seven types times five test bodies make 35 separate tests.
INSTANTIATE_TEST_SUITE_P(Types, FanPolygonSafety, ::testing::ValuesIn(kTypes), typeName);

TEST_P(FanPolygonSafety, DefaultsDrawInsideTheClipAtEveryDepth)
{
    const ElementType& type = GetParam();
    for (const int depth : {8, 16, 32}) {
        for (const int channels : {4, 3}) {
            SCOPED_TRACE(std::to_string(depth) + " bits, " + std::to_string(channels) + " channels");
            const auto frame = frameFor(640, 360, depth, channels);
            // The snapshot is what later changes are measured against, so it comes after the frame
            // is set up and right before the render.
            frame->snapshot();
            EXPECT_TRUE(type.render(defaults(type.code), frame->context()));
            // An element that drew nothing would pass the clip check too, so this makes that check
            // mean something.
            EXPECT_GT(frame->changedBytes(), 0u);
            EXPECT_TRUE(frame->changesStayInClipColours());
            // An element that puts texture pixels in the context has to clear them again before it
            // returns.
            EXPECT_EQ(frame->context().texturePixels, nullptr);
        }
    }
}

// State carried from one render to the next, such as a random sequence that is not restarted,
// would make the second frame differ. Both frames use the same cache, so the result must not
// depend on what the first render left in it either.
TEST_P(FanPolygonSafety, SameElementAndContextGiveTheSamePixels)
{
    const ElementType& type = GetParam();
    for (const int depth : {8, 16, 32}) {
        const auto first = frameFor(320, 200, depth);
        const auto second = frameFor(320, 200, depth);
        QFElementRecord element = defaults(type.code);
        element.check1 = 1;
        EXPECT_TRUE(type.render(element, first->context()));
        EXPECT_TRUE(type.render(element, second->context()));
        EXPECT_TRUE(first->samePixels(*second)) << depth;
    }
}

std::vector<Damage> damages()
{
    using namespace element_damage;
    std::vector<Damage> list;
    const FloatField floats[] = {
        {"brightness", &QFElementRecord::brightness},   {"scale", &QFElementRecord::scale},
        {"angle", &QFElementRecord::angle},             {"softness", &QFElementRecord::softness},
        {"position", &QFElementRecord::position},       {"noiseAmount", &QFElementRecord::noiseAmount},
        {"noisePosition", &QFElementRecord::noisePosition},
    };
    const std::size_t extSlots[] = {2};
    // 1e30 is finite but its square overflows a float; 3e38 is so near the limit of about 3.4e38
    // that doubling it does.
    const float floatValues[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 3e38f, -5.0f};
    addFloatDamages(list, floats, extSlots, floatValues);
    const ShortField shorts[] = {
        {"count", &QFElementRecord::count}, {"sides", &QFElementRecord::sides}, {"seed1", &QFElementRecord::seed1},
        {"seed2", &QFElementRecord::seed2}, {"seed3", &QFElementRecord::seed3},
    };
    // The two ends of the 16-bit range are where adding one or negating no longer fits the type;
    // 0, 1 and 2 are too few corners for a polygon.
    const int shortValues[] = {32767, -32768, -5, -1, 0, 1, 2};
    addShortDamages(list, shorts, shortValues);
    list.push_back({"all checks", [](QFElementRecord& e) { e.check1 = e.check2 = 255; }});
    // Fields that are harmless alone can overflow together: 32767 × 32767 is 1,073,676,289, so
    // three times that no longer fits a 32-bit int.
    list.push_back({"huge counts and sizes", [](QFElementRecord& e) {
                        e.count = e.sides = e.seed1 = 32767;
                        e.scale = e.brightness = e.softness = 1e30f;
                        e.check1 = e.check2 = 1;
                    }});
    // Scale and brightness stay small here, so the huge counts are not paired with huge sizes as
    // above.
    list.push_back({"huge counts, negative sizes", [](QFElementRecord& e) {
                        e.count = e.sides = 32767;
                        e.scale = -3.0f;
                        e.brightness = 5.0f;
                        e.softness = -1e30f;
                    }});
    return list;
}

TEST_P(FanPolygonSafety, DamagedValuesStayInsideTheClip)
{
    const ElementType& type = GetParam();
    const std::vector<Damage> list = damages();
    for (const int depth : {8, 16, 32}) {
        for (const Damage& damage : list) {
            SCOPED_TRACE(damage.what + " at " + std::to_string(depth));
            // A fresh frame and record for each damage keep one case from hiding or causing the
            // failure of the next.
            const auto frame = frameFor(64, 48, depth);
            QFElementRecord element = defaults(type.code);
            damage.apply(element);
            frame->snapshot();
            EXPECT_TRUE(type.render(element, frame->context()));
            // Whether anything is drawn is left open, as a damaged count may rightly give nothing.
            // A write outside the clip ends the test at once.
            ASSERT_TRUE(frame->changesStayInClipColours());
            EXPECT_EQ(frame->context().texturePixels, nullptr);
        }
    }
}

TEST_P(FanPolygonSafety, NonFinitePlacesSizesAndLightsDrawNothing)
{
    const ElementType& type = GetParam();
    for (const int depth : {8, 16, 32}) {
        for (const float bad : {kNaN, kInf, -kInf}) {
            for (float QFElementRecord::*member :
                 {&QFElementRecord::position, &QFElementRecord::brightness, &QFElementRecord::scale}) {
                const auto frame = frameFor(64, 48, depth);
                QFElementRecord element = defaults(type.code);
                element.*member = bad;
                frame->snapshot();
                // Drawing nothing still counts as success, so the element returns true.
                EXPECT_TRUE(type.render(element, frame->context()));
                EXPECT_EQ(frame->changedBytes(), 0u) << depth << " " << bad;
            }
            // Each field goes bad alone while lightX and centreY stay finite, so one good
            // coordinate must not be enough to start drawing.
            for (float QFRenderContext::*member : {&QFRenderContext::lightY, &QFRenderContext::centreX,
                                                   &QFRenderContext::scale, &QFRenderContext::colorG}) {
                const auto frame = frameFor(64, 48, depth);
                // Set after frameFor, which would otherwise put its own light back over the bad
                // one.
                frame->context().*member = bad;
                frame->snapshot();
                EXPECT_TRUE(type.render(defaults(type.code), frame->context()));
                EXPECT_EQ(frame->changedBytes(), 0u) << depth << " context " << bad;
            }
        }
    }
}

TEST_P(FanPolygonSafety, ExtremeLightsAndScalesStayInsideTheClip)
{
    const ElementType& type = GetParam();
    for (const int depth : {8, 16, 32}) {
        // With y at minus half of x, 3e9 lies beyond a 32-bit int while its y of -1.5e9 still
        // fits; -70000 and its y of 35000 both lie outside 16 bits.
        for (const float light : {1e30f, -1e30f, 3e9f, -70000.0f}) {
            for (const float scale : {1e-30f, 1.0f, 1e4f, -2.0f}) {
                // std::to_string prints six decimals, so the scale 1e-30 shows as 0.000000 in a
                // failure message.
                SCOPED_TRACE(std::to_string(light) + " " + std::to_string(scale) + " at " + std::to_string(depth));
                const auto frame = frameFor(64, 48, depth);
                QFRenderContext& context = frame->context();
                context.lightX = light;
                context.lightY = -light * 0.5f;
                context.scale = scale;
                frame->snapshot();
                EXPECT_TRUE(type.render(defaults(type.code), context));
                ASSERT_TRUE(frame->changesStayInClipColours());
            }
        }
    }
}

} // namespace
