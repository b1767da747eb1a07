// Where a scene layer lies in the world: its position, its anchor (given,
// or its centre), and its size (given, or the input's) make its corners,
// which decide the lights a 3D layer hides. Square layers and layers whose
// anchor is their corner (0, 0) cannot tell x from y here: every case below
// is wide or tall, and no given anchor has equal coordinates.

#include "host/EntryPoint.h"
#include "host/frame/CompositionFixture.h"
#include "host/frame/Obscuration3D.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hosttest {
namespace {

using Point2 = std::array<double, 2>;

/// A 3D solid layer as a scene file gives it; no size: the input's.
struct LayerShape {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::optional<Point2> anchor;
    std::array<double, 3> position;
};

standin::SceneLayer solidLayer(const LayerShape& shape)
{
    standin::SceneLayer layer;
    layer.name = shape.name;
    layer.width = shape.width;
    layer.height = shape.height;
    layer.solid = std::array<double, 4>{1.0, 1.0, 1.0, 1.0};
    layer.threeD = true;
    layer.anchor = shape.anchor;
    layer.position = shape.position;
    return layer;
}

/// The layer-space point (x, y, 0) in the world: a row vector times the
/// layer-to-world matrix.
std::array<double, 3> toWorld(const hostapi::Matrix4& m, double x, double y)
{
    return {x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13],
            x * m.m[2] + y * m.m[6] + m.m[14]};
}

class LayerPlacement : public CompositionTest {
protected:
    /// The layer-to-world transform the composition's layer suite gives
    /// for the scene layer at `index`.
    hostapi::Matrix4 layerToWorldOf(std::int32_t index)
    {
        EffectComposition composition{};
        EXPECT_EQ(hostapi::kErrNone, effectComposition(in(), *suites, in().currentTime, composition));
        const auto& layers = suites->get<hostapi::LayerSuite5>();
        hostapi::LayerRef layer = nullptr;
        EXPECT_EQ(hostapi::kErrNone, layers.layerByIndex(composition.comp, index, &layer));
        hostapi::Matrix4 matrix{};
        EXPECT_EQ(hostapi::kErrNone, layers.layerToWorld(layer, &composition.compTime, &matrix));
        return matrix;
    }
};

TEST_F(LayerPlacement, CornersOfWideAndTallLayersLieWhereTheAnchorAndSizeSay)
{
    // The input is 1920 × 1080. Corners in the order (0, 0), (w, 0), (0, h),
    // (w, h) of the layer's own pixels, worked out by hand: the anchor goes
    // to the position, the layer's pixels run right and down from there.
    struct Case {
        LayerShape shape;
        std::array<std::array<double, 3>, 4> corners;
    };
    const Case cases[] = {
        {{"wide, its centre", 400, 100, {}, {960, 540, 0}},
         {{{760, 490, 0}, {1160, 490, 0}, {760, 590, 0}, {1160, 590, 0}}}},
        {{"tall, its centre", 100, 400, {}, {300, 200, 50}},
         {{{250, 0, 50}, {350, 0, 50}, {250, 400, 50}, {350, 400, 50}}}},
        {{"wide, its bottom-left corner", 400, 100, Point2{0, 100}, {960, 540, 0}},
         {{{960, 440, 0}, {1360, 440, 0}, {960, 540, 0}, {1360, 540, 0}}}},
        {{"tall, anchored off its centre", 100, 400, Point2{100, 30}, {10, 20, -30}},
         {{{-90, -10, -30}, {10, -10, -30}, {-90, 390, -30}, {10, 390, -30}}}},
        {{"the input's size, its centre", 0, 0, {}, {0, 0, 100}},
         {{{-960, -540, 100}, {960, -540, 100}, {-960, 540, 100}, {960, 540, 100}}}},
    };
    for (const Case& c : cases) {
        scene().layers.push_back(solidLayer(c.shape));
    }
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        const hostapi::Matrix4 matrix = layerToWorldOf(static_cast<std::int32_t>(index));
        const double width = c.shape.width > 0 ? c.shape.width : 1920.0;
        const double height = c.shape.height > 0 ? c.shape.height : 1080.0;
        const Point2 local[4] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
        for (std::size_t corner = 0; corner < 4; ++corner) {
            EXPECT_EQ(c.corners[corner], toWorld(matrix, local[corner][0], local[corner][1]))
                << c.shape.name << ", corner " << corner;
        }
    }
}

/// The default camera lies at (960, 540, −2000) and the lights 2000 behind
/// the image plane: the line of sight crosses the plane z = 0, where every
/// layer here lies, half way, at ((960 + x) / 2, (540 + y) / 2).
class LayerHidesLight : public LayerPlacement {
protected:
    /// Whether the layer, alone in the composition, hides a light whose
    /// line of sight crosses its plane at `crossing`.
    bool hides(const LayerShape& shape, Point2 crossing)
    {
        scene().layers.clear();
        scene().layers.push_back(solidLayer(shape));
        addLight("Light", {2.0 * crossing[0] - 960.0, 2.0 * crossing[1] - 540.0, 2000.0});
        std::vector<LightRecord> lights;
        EXPECT_EQ(hostapi::kErrNone, enumerateLights(in(), *suites, in().currentTime, "Light", lights));
        if (lights.size() != 1) {
            ADD_FAILURE() << "the light is not listed";
            return false;
        }
        Obscuration3D result{};
        EXPECT_EQ(hostapi::kErrNone,
                  measureObscuration(*host, in(), *suites, in().currentTime, lights.front(), 0.0, 0.0, result));
        return result.count == 1;
    }
};

TEST_F(LayerHidesLight, OnlyInsideItsCornersHalfAPixelFromEachEdge)
{
    struct Case {
        LayerShape shape;
        double left, top, right, bottom; ///< its world corners, by hand
    };
    const Case cases[] = {
        {{"wide, its centre", 400, 100, {}, {960, 540, 0}}, 760, 490, 1160, 590},
        {{"tall, its centre", 100, 400, {}, {960, 540, 0}}, 910, 340, 1010, 740},
        {{"wide, anchored off its centre", 400, 100, Point2{300, 20}, {960, 540, 0}}, 660, 520, 1060, 620},
        {{"tall, its bottom-right corner", 100, 400, Point2{100, 400}, {960, 540, 0}}, 860, 140, 960, 540},
        {{"the input's size, its centre", 0, 0, {}, {960, 540, 0}}, 0, 0, 1920, 1080},
    };
    for (const Case& c : cases) {
        const double midX = (c.left + c.right) / 2.0;
        const double midY = (c.top + c.bottom) / 2.0;
        const std::pair<const char*, Point2> inside[] = {
            {"top left", {c.left + 0.5, c.top + 0.5}},
            {"top right", {c.right - 0.5, c.top + 0.5}},
            {"bottom left", {c.left + 0.5, c.bottom - 0.5}},
            {"bottom right", {c.right - 0.5, c.bottom - 0.5}},
        };
        const std::pair<const char*, Point2> outside[] = {
            {"left", {c.left - 0.5, midY}},
            {"right", {c.right + 0.5, midY}},
            {"above", {midX, c.top - 0.5}},
            {"below", {midX, c.bottom + 0.5}},
        };
        for (const auto& [where, crossing] : inside) {
            EXPECT_TRUE(hides(c.shape, crossing)) << c.shape.name << ": " << where;
        }
        for (const auto& [where, crossing] : outside) {
            EXPECT_FALSE(hides(c.shape, crossing)) << c.shape.name << ": " << where;
        }
    }
}

TEST(LayerHidesLightInARender, AWideLayerHidesTheLightBehindItAndNoOther)
{
    // A 96 × 64 frame seen from (48, 32, −200); an opaque 3D layer 60 × 10
    // placed by its centre at (30, 40, −100) covers x 0 to 60 and y 35 to 45
    // there. A light at z = 0 is seen through that plane half way, at
    // ((48 + x) / 2, (32 + y) / 2).
    struct Case {
        const char* where;
        std::array<double, 3> light;
        bool hidden;
    };
    const Case cases[] = {
        {"crossing half a pixel inside its bottom-right corner", {71, 57, 0}, true},
        {"crossing half a pixel right of it", {73, 48, 0}, false},
        {"crossing half a pixel below it", {12, 59, 0}, false},
    };
    for (const Case& c : cases) {
        standin::HostSession session(&EntryPointFunc);
        ASSERT_NO_FATAL_FAILURE(setUpInstance(session));
        session.scene().defaultCameraDistance = 200.0;
        addSceneLight(session.scene(), "Light", c.light);
        session.scene().layers.push_back(solidLayer({"Wall", 60, 10, {}, {30, 40, -100}}));
        std::string error;
        for (const auto& [name, value] : {std::pair{"Use Lights", "on"}, std::pair{"3D Obscuration", "on"},
                                           std::pair{"Obscuration Type", "Alpha"}}) {
            ASSERT_TRUE(session.setValue(name, value, error)) << error;
        }
        standin::Frame input(standin::Depth::Bits8, 96, 64);
        standin::Frame output(standin::Depth::Bits8, 96, 64);
        ASSERT_EQ(hostapi::kErrNone, session.render(&input, output));
        bool unchanged = true;
        for (std::int32_t y = 0; y < 64 && unchanged; ++y) {
            unchanged = std::memcmp(input.row(y), output.row(y), 96 * 4) == 0;
        }
        EXPECT_EQ(c.hidden, unchanged) << c.where;
        session.teardown();
    }
}

} // namespace
} // namespace hosttest
