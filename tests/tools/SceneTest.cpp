// The stand-in host's scene descriptions and the composition they make.

#include "tools/host/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using standin::Animated;
using standin::Scene;

TEST(Scene, ReadsLayersLightsAndTheCamera)
{
    Scene scene;
    std::string error;
    ASSERT_TRUE(standin::parseScene(R"({
        "camera": {"position": [960, 540, -2000], "focal": 2000, "orthographic": true},
        "effectLayerStart": 1.5,
        "layers": [
            {"name": "Glass", "solid": [0.2, 0.4, 0.6, 0.5], "size": [100, 50], "threeD": true,
             "position": [10, 20, 30], "anchor": [0, 0], "opacity": {"keys": [[0, 100], [2, 0]]}},
            {"name": "Key", "light": {"type": "spot", "color": [1, 0.5, 0], "intensity": 80},
             "position": {"keys": [[0, [0, 0, 0]], [1, [100, 200, 300]]]}, "video": false},
            {"name": "Tracker", "spot": [4, 5, 2]}
        ]})",
                                    scene, error))
        << error;
    ASSERT_TRUE(scene.camera);
    EXPECT_TRUE(scene.camera->orthographic);
    // The description gives the camera only a position, so the matrix is built from it and Z ends
    // up in element 14.
    EXPECT_EQ(-2000.0, scene.camera->matrix.m[14]);
    EXPECT_EQ(1.5, scene.effectLayerStart);
    // Stops the test on a wrong count, because the layers are taken by index below.
    ASSERT_EQ(3u, scene.layers.size());

    const standin::SceneLayer& glass = scene.layers[0];
    EXPECT_FALSE(glass.isLight());
    EXPECT_TRUE(glass.threeD);
    EXPECT_EQ(0.5, (*glass.solid)[3]);
    // Half-way between the keys 100 at 0 s and 0 at 2 s. The value stays on the description's
    // scale of 0 to 100.
    EXPECT_EQ(50.0, glass.opacity.at(1.0)[0]);
    // The anchor (the top-left corner here) goes to the position.
    const hostapi::Matrix4 placed = standin::layerToWorld(glass, 0.0, 100, 50);
    EXPECT_EQ(10.0, placed.m[12]);
    EXPECT_EQ(30.0, placed.m[14]);

    const standin::SceneLayer& key = scene.layers[1];
    ASSERT_TRUE(key.isLight());
    EXPECT_EQ(standin::kLightSpot, key.light->type);
    // A bare number in the description is read through the same at() call as a keyed value.
    EXPECT_EQ(80.0, key.light->intensity.at(0.0)[0]);
    EXPECT_FALSE(key.videoOn);
    // At 0.5 s the position is half-way from Z 0 to Z 300.
    EXPECT_EQ(150.0, standin::layerToWorld(key, 0.5, 0, 0).m[14]);

    // A layer without an anchor is placed by its centre.
    EXPECT_EQ(-50.0, standin::layerToWorld(scene.layers[2], 0.0, 100, 50).m[12]);
}

TEST(Scene, AnimatedValuesHoldOutsideTheirKeysAndMoveStraightBetween)
{
    Animated<2> value;
    // Keys are in rising order of time, with unequal gaps, and the second component stays level
    // over the first gap.
    value.keys = {{1.0, {0.0, 10.0}}, {3.0, {4.0, 10.0}}, {4.0, {0.0, 0.0}}};
    struct Case {
        double seconds;
        double first;
        double second;
    };
    // At 2.0 the first value is half-way from 0 to 4. At 3.5 the pair is half-way from (4, 10) to
    // (0, 0), which gives (2, 5). The times -5 and 100 lie outside the keys and take the nearest
    // key's value.
    for (const Case c : {Case{-5.0, 0.0, 10.0}, Case{1.0, 0.0, 10.0}, Case{2.0, 2.0, 10.0}, Case{3.5, 2.0, 5.0},
                         Case{4.0, 0.0, 0.0}, Case{100.0, 0.0, 0.0}}) {
        EXPECT_DOUBLE_EQ(c.first, value.at(c.seconds)[0]) << c.seconds;
        EXPECT_DOUBLE_EQ(c.second, value.at(c.seconds)[1]) << c.seconds;
    }
}

TEST(Scene, RefusesDescriptionsOfAnotherShape)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Each message is a fragment to be found in the error, so the full wording may change around
    // it. Two keys at the same time are refused, so times must strictly rise. An empty image name
    // is reported as such even when a size is given too.
    for (const Case& c : {
             Case{R"({"layers": [{"name": "L", "light": {}, "spot": [1, 2, 3]}]})", "cannot have \"spot\""},
             Case{R"({"layers": [{"name": "L", "spot": [1, 2, 3], "solid": [1, 1, 1, 1]}]})", "exactly one of"},
             Case{R"({"layers": [{"name": "L", "solid": [1, 1, 1, 2]}]})", "between 0 and 1"},
             Case{R"({"layers": [{"name": "L", "light": {"type": "laser"}}]})", "light type"},
             Case{R"({"layers": [{"name": "L", "light": {}, "position": {"keys": [[1, [0, 0, 0]], [1, [1, 1, 1]]]}}]})",
                  "key times must rise"},
             Case{R"({"layers": [{"name": "L", "light": {}, "position": {"keys": []}}]})", "keys must be"},
             Case{R"({"layers": [{"name": "L", "light": {"intensity": [1, 2]}}]})", "finite number"},
             Case{R"({"layers": [{"name": "L", "spot": [1, 2, 3], "matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],
                                  "position": [0, 0, 0]}]})",
                  "either \"matrix\""},
             Case{R"({"layers": [{"name": "L", "image": "a.png", "size": [4, 4]}]})", "size from its image"},
             Case{R"({"layers": [{"name": "L", "image": ""}]})", "image must be a file name"},
             Case{R"({"layers": [{"name": "L", "image": "", "size": [4, 4]}]})", "image must be a file name"},
             Case{R"({"layers": [{"name": "L", "spot": [1, 2, 3], "video": 1}]})", "true or false"},
             Case{R"({"effectLayerStart": "soon"})", "finite number"},
         }) {
        // A new scene and error for each case, so that no message of an earlier case can satisfy a
        // later one.
        Scene scene;
        std::string error;
        EXPECT_FALSE(standin::parseScene(c.text, scene, error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
    }
}

TEST(Scene, TheSampleScenesAreWhole)
{
    int scenes = 0;
    // Takes each entry directly in the folder as a scene, so any other file put there fails this
    // test.
    for (const auto& entry : std::filesystem::directory_iterator(ORV_SCENES_DIR)) {
        Scene scene;
        std::string error;
        EXPECT_TRUE(standin::loadScene(entry.path().string(), scene, error)) << error;
        ++scenes;
    }
    // Without this check an empty folder would pass, as the loop would have nothing to load.
    EXPECT_GT(scenes, 0);
}

} // namespace
