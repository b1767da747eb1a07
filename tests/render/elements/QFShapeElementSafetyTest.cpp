// The six shape element types over black frames at each depth: at their
// type defaults, and with their record's values pushed to the extremes a
// damaged file can hold. Whatever the values, an element succeeds, writes
// nothing outside the colour channels of the clip rectangle, and finishes.
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"

#include "render/ElementDamage.h"
#include "render/RadialTestFrame.h"
#include "render/ShapeElementsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using element_damage::Damage;

using radial_test::TestFrame;
using shape_test::kShapeTypes;
using shape_test::ShapeType;

// Runs the entries of the shared kShapeTypes table through one pattern: build a clipped frame,
// optionally spoil the record or the context, take a snapshot, render, and compare with the
// snapshot. The Guides entry depends on a switch outside its record, so tests that need it to draw
// hold a ScopedGuides object as a named local until they end. Tests either require some change,
// require none, or accept both as long as the changes stay inside the clip. Each render gets its
// own record, and nearly always its own frame, so that cases cannot influence one another.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool isGuides(const ShapeType& type)
{
    // Relies on Guides being the sixth entry of kShapeTypes, as does the test that switches it
    // off. Reordering the table would make both pick another element. Comparing codes rather than
    // addresses also works for copies of an entry.
    return type.code == kShapeTypes[5].code;
}

/// A frame whose clip rectangle leaves a border on every side.
std::unique_ptr<TestFrame> clippedFrame(int width, int height, int depth, int channels = 4)
{
    auto frame = std::make_unique<TestFrame>(width, height, depth, channels);
    // Leaves 8 pixels left and right and 6 above and below: a 160 × 90 frame gets a clip of 144 ×
    // 78. A width of 16 or less, or a height of 12 or less, would leave no clip at all.
    frame->setClip(8, 6, width - 8, height - 6);
    return frame;
}

TEST(ShapeElementSafety, DefaultsDrawInsideTheClipAtEveryDepth)
{
    // Must be a named variable: an unnamed temporary would be destroyed at the end of this
    // statement, before anything renders. With guides off, the check that bytes changed would fail
    // for that entry.
    const shape_test::ScopedGuides guides(true);
    for (const ShapeType& type : kShapeTypes) {
        for (const int depth : {8, 16, 32}) {
            for (const int channels : {4, 3}) {
                const auto frame = clippedFrame(640, 360, depth, channels);
                frame->snapshot();
                EXPECT_TRUE(type.render(shape_test::defaults(type.code), frame->context())) << type.name;
                EXPECT_GT(frame->changedBytes(), 0u) << type.name << " " << depth << " " << channels;
                EXPECT_TRUE(frame->changesStayInClipColours()) << type.name << " " << depth << " " << channels;
            }
        }
    }
}

TEST(ShapeElementSafety, GuidesDrawNothingWhileSwitchedOff)
{
    const shape_test::ScopedGuides guides(false);
    for (const int depth : {8, 16, 32}) {
        const auto frame = clippedFrame(640, 360, depth);
        frame->snapshot();
        // Returns true even though it draws nothing, so being switched off is not an error.
        EXPECT_TRUE(renderGuides(shape_test::defaults(kShapeTypes[5].code), frame->context()));
        EXPECT_EQ(frame->changedBytes(), 0u) << depth;
    }
}

TEST(ShapeElementSafety, NonFiniteLightsAndScalesDrawNothing)
{
    // Guides draws its grid wherever the light is and has no scale.
    for (const ShapeType& type : kShapeTypes) {
        if (isGuides(type)) {
            continue;
        }
        for (const int depth : {8, 16, 32}) {
            for (const float bad : {kNaN, kInf, -kInf}) {
                const auto lit = clippedFrame(160, 90, depth);
                // Only lightX is spoiled and lightY stays finite, so one bad coordinate has to be
                // enough to stop the drawing.
                lit->context().lightX = bad;
                lit->snapshot();
                EXPECT_TRUE(type.render(shape_test::defaults(type.code), lit->context()));
                EXPECT_EQ(lit->changedBytes(), 0u) << type.name << " light " << bad << " at " << depth;

                // A second frame keeps the light valid here, so the scale is the only non-finite
                // input.
                const auto scaled = clippedFrame(160, 90, depth);
                QFElementRecord element = shape_test::defaults(type.code);
                element.scale = bad;
                scaled->snapshot();
                EXPECT_TRUE(type.render(element, scaled->context()));
                EXPECT_EQ(scaled->changedBytes(), 0u) << type.name << " scale " << bad << " at " << depth;
            }
        }
    }
}

std::vector<Damage> damages()
{
    using namespace element_damage;
    std::vector<Damage> list;
    const FloatField floats[] = {
        {"brightness", &QFElementRecord::brightness}, {"scale", &QFElementRecord::scale},
        {"angle", &QFElementRecord::angle},           {"softness", &QFElementRecord::softness},
        {"position", &QFElementRecord::position},     {"aux1", &QFElementRecord::aux1},
        {"blend", &QFElementRecord::blend},
    };
    const std::size_t extSlots[] = {0, 1, 2, 3, 4};
    // 1e30 fits no integer type, while 1e4 converts exactly, so it can arrive in integer code as a
    // genuinely large size.
    const float floatValues[] = {kNaN, kInf, -kInf, 1e30f, -5.0f, 1e4f};
    addFloatDamages(list, floats, extSlots, floatValues);
    const ShortField shorts[] = {
        {"count", &QFElementRecord::count}, {"seed1", &QFElementRecord::seed1},
        {"seed2", &QFElementRecord::seed2}, {"seed3", &QFElementRecord::seed3},
    };
    // Zero joins the extremes here, covering a count or seed that ends up as a divisor or a loop
    // bound.
    const int shortValues[] = {32767, -32768, -1, 0};
    addShortDamages(list, shorts, shortValues);
    list.push_back({"all checks", [](QFElementRecord& e) { e.check1 = e.check2 = 255; }});
    // The float and short cases spoil one field at a time. This one raises two together, because
    // work that grows with size × count is largest when both are high.
    list.push_back({"huge scale and count", [](QFElementRecord& e) {
                        e.scale = 1e4f;
                        e.count = 32767;
                    }});
    return list;
}

TEST(ShapeElementSafety, DamagedValuesStayInsideTheClip)
{
    // With guides off, the Guides cases would draw nothing and pass without testing anything.
    const shape_test::ScopedGuides guides(true);
    const std::vector<Damage> list = damages();
    for (const ShapeType& type : kShapeTypes) {
        for (const int depth : {8, 16, 32}) {
            for (const Damage& damage : list) {
                // A new frame for each damage, so a stray write is reported under the label that
                // caused it.
                const auto frame = clippedFrame(160, 90, depth);
                QFElementRecord element = shape_test::defaults(type.code);
                damage.apply(element);
                frame->snapshot();
                EXPECT_TRUE(type.render(element, frame->context())) << type.name << " " << damage.what;
                // There is no check that something was drawn, since many damaged values may
                // rightly draw nothing.
                ASSERT_TRUE(frame->changesStayInClipColours()) << type.name << " " << damage.what << " at " << depth;
            }
        }
    }
}

TEST(ShapeElementSafety, ExtremeLightsAndScalesStayInsideTheClip)
{
    const shape_test::ScopedGuides guides(true);
    for (const ShapeType& type : kShapeTypes) {
        for (const int depth : {8, 16, 32}) {
            // The last light sits on the flare centre (80, 45).
            for (const float light : {1e30f, -1e30f, 3e9f, -70000.0f, 80.0f}) {
                // The negative scale mirrors sizes, and 1e-30 shrinks them to nearly nothing
                // without being zero.
                for (const float scale : {1e-30f, 1.0f, 1e4f, -1.0f}) {
                    const auto frame = clippedFrame(160, 90, depth);
                    QFRenderContext& context = frame->context();
                    context.lightX = light;
                    // The exact comparison works because light holds the same literal, not a
                    // computed value. With light and centre at one point the distance between them
                    // is 0, so a direction obtained by dividing by it would be undefined.
                    context.lightY = light == 80.0f ? 45.0f : -light * 0.5f;
                    context.scale = scale;
                    frame->snapshot();
                    EXPECT_TRUE(type.render(shape_test::defaults(type.code), context)) << type.name;
                    ASSERT_TRUE(frame->changesStayInClipColours()) << type.name << " " << light << " " << scale;
                }
            }
        }
    }
}

TEST(ShapeElementSafety, EmptyFramesAndClipsDrawNothing)
{
    const shape_test::ScopedGuides guides(true);
    for (const ShapeType& type : kShapeTypes) {
        const auto frame = clippedFrame(160, 90, 8);
        // Left and right are both 40, so the clip is 0 pixels wide though still 30 high.
        frame->setClip(40, 30, 40, 60);
        frame->snapshot();
        EXPECT_TRUE(type.render(shape_test::defaults(type.code), frame->context())) << type.name;
        EXPECT_EQ(frame->changedBytes(), 0u) << type.name;
        // The same frame and snapshot serve again, since the check above requires that nothing has
        // changed so far. The clip is restored to its usual 144 × 78 before the render, which
        // leaves the negative width as the only reason to draw nothing.
        frame->context().width = -160;
        frame->setClip(8, 6, 152, 84);
        EXPECT_TRUE(type.render(shape_test::defaults(type.code), frame->context())) << type.name;
        EXPECT_EQ(frame->changedBytes(), 0u) << type.name;
    }
}

} // namespace
