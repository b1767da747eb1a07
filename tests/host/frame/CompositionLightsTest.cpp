// The composition's lights as the per-light render lists and orders them.

#include "host/frame/CompositionFixture.h"
#include "host/frame/CompositionLights.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace hosttest {
namespace {

TEST(LightNames, FindNoCaseComparesLettersWithoutCase)
{
    struct Case {
        const char* text;
        const char* part;
        std::optional<std::size_t> at;
    };
    // Positions count from 0, so "Light" is found at 4 in "Key LIGHT". An empty part matches
    // nothing, unlike std::string::find, and a text shorter than the part is no match. Characters
    // other than letters must agree exactly: the trailing space in "t-l " rules out "Spot-light".
    for (const Case& c : {Case{"Light 1", "light", 0}, Case{"Key LIGHT", "Light", 4}, Case{"Lamp", "Light", {}},
                          Case{"Light", "", {}}, Case{"Li", "Light", {}}, Case{"Spot-light", "T-L", 3},
                          Case{"Spot-light", "t-l ", {}}, Case{"", "a", {}}}) {
        EXPECT_EQ(c.at, findNoCase(c.text, c.part)) << c.text << " / " << c.part;
    }
}

TEST(LightNames, FirstNumberInNameIsSaturatedAt32Bits)
{
    struct Case {
        const char* name;
        bool found;
        std::int32_t number;
    };
    // Only the first run of digits counts, so "L2 x3" gives 2, and leading zeros are dropped.
    // 2147483648 is one more than 32 bits can hold and stays at 2147483647 instead of wrapping to
    // a negative number.
    for (const Case& c : {Case{"Light 10", true, 10}, Case{"L2 x3", true, 2}, Case{"007", true, 7},
                          Case{"No number", false, 0}, Case{"Light 2147483647", true, 2147483647},
                          Case{"Light 2147483648", true, 2147483647},
                          Case{"Light 99999999999999999999999999", true, std::numeric_limits<std::int32_t>::max()}}) {
        std::int32_t number = -1;
        EXPECT_EQ(c.found, firstNumberInName(c.name, number)) << c.name;
        // Without a number only the return value is checked; what becomes of the output is left
        // open.
        if (c.found) {
            EXPECT_EQ(c.number, number) << c.name;
        }
    }
}

// Makes one light for each number, in layer order. The layer index serves as the light's identity,
// so that layerOrder can show where sorting has moved it.
std::vector<LightRecord> lightsNumbered(std::initializer_list<std::int32_t> numbers)
{
    std::vector<LightRecord> lights;
    std::int32_t index = 0;
    for (const std::int32_t number : numbers) {
        LightRecord light{};
        light.nameNumber = number;
        light.layerIndex = index++;
        lights.push_back(light);
    }
    return lights;
}

std::vector<std::int32_t> layerOrder(const std::vector<LightRecord>& lights)
{
    std::vector<std::int32_t> order;
    for (const LightRecord& light : lights) {
        order.push_back(light.layerIndex);
    }
    return order;
}

TEST(LightOrder, ByNameNumberOrLayerOrShuffledFromTheSeed)
{
    // "Light 10" above "Light 2".
    std::vector<LightRecord> lights = lightsNumbered({10, 2});
    // Compared as numbers, 2 comes before 10, so layer 1 leads. As text "10" would sort before "2"
    // and the order would stay as it was.
    orderLights(lights, LightOrder::NameForward, 0);
    EXPECT_EQ((std::vector<std::int32_t>{1, 0}), layerOrder(lights));
    orderLights(lights, LightOrder::NameReverse, 0);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}), layerOrder(lights));

    // Equal numbers keep layer order.
    lights = lightsNumbered({5, 1, 5, 1});
    // Layers 1 and 3 carry the number 1, layers 0 and 2 the number 5. An unstable sort could swap
    // the lights within either pair.
    orderLights(lights, LightOrder::NameForward, 0);
    EXPECT_EQ((std::vector<std::int32_t>{1, 3, 0, 2}), layerOrder(lights));
    // The list still has the name order from the call above and keeps it: this mode leaves the
    // lights as they come and does not sort by layer index. It therefore gives layer order only
    // for a list that arrives in it.
    orderLights(lights, LightOrder::LayerOrder, 0);
    EXPECT_EQ((std::vector<std::int32_t>{1, 3, 0, 2}), layerOrder(lights));

    lights = lightsNumbered({0, 0, 0});
    // The equal name numbers play no part here. The exact permutation is pinned, so a change in
    // how the seed is used shows up even when the result is still a valid shuffle.
    orderLights(lights, LightOrder::Randomize, 300);
    EXPECT_EQ((std::vector<std::int32_t>{0, 2, 1}), layerOrder(lights));
    lights = lightsNumbered({0, 0, 0, 0});
    orderLights(lights, LightOrder::Randomize, 3000);
    EXPECT_EQ((std::vector<std::int32_t>{1, 0, 2, 3}), layerOrder(lights));
    // The same seed gives the same order on every frame.
    lights = lightsNumbered({0, 0, 0, 0});
    orderLights(lights, LightOrder::Randomize, 3000);
    EXPECT_EQ((std::vector<std::int32_t>{1, 0, 2, 3}), layerOrder(lights));

    // A single light has nothing to change places with and must come through the shuffle unharmed.
    lights = lightsNumbered({4});
    orderLights(lights, LightOrder::Randomize, 300);
    EXPECT_EQ((std::vector<std::int32_t>{0}), layerOrder(lights));
}

class LightList : public CompositionTest {
protected:
    std::vector<LightRecord> list(const std::string& nameText)
    {
        std::vector<LightRecord> lights;
        // A host error is reported without ending the test, and the lights gathered so far are
        // still returned.
        EXPECT_EQ(hostapi::kErrNone, enumerateLights(in(), *suites, in().currentTime, nameText, lights));
        return lights;
    }
};

TEST_F(LightList, ListsTheVisibleLightsTheNameTextSelects)
{
    // The default camera looks from (960, 540, -2000) down the z axis.
    standin::SceneLayer& key = addLight("Key Light 1", {960, 540, 0});
    // Set through the returned reference before the next layer is added to the scene.
    key.light->color = std::array<double, 3>{1.0, 0.5, 0.25};
    key.light->intensity = std::array<double, 1>{80.0};
    // The layers from here to "Light layer" each fail one condition: "Sun" lacks the text, "light
    // 2" is switched off, "LIGHT 3" lies 500 behind the camera, "Light 4" lies at the camera
    // itself with depth 0, and "Light layer" has the right name but is no light.
    addLight("Sun", {100, 100, 0});
    addLight("light 2", {0, 0, 0}).videoOn = false;
    addLight("LIGHT 3", {960, 540, -2500});
    addLight("Light 4", {960, 540, -2000});
    scene().layers.push_back({"Light layer", "", 5, 5, 5, 10, 10});
    addLight("Fill light 5", {1060, 540, 2000}).light->type = standin::kLightSpot;

    const std::vector<LightRecord> lights = list("light");
    ASSERT_EQ(2u, lights.size());
    EXPECT_STREQ("Key Light 1", lights[0].name);
    EXPECT_EQ(0, lights[0].layerIndex);
    EXPECT_EQ(1, lights[0].nameNumber);
    EXPECT_DOUBLE_EQ(960.0, lights[0].projectedX);
    EXPECT_DOUBLE_EQ(540.0, lights[0].projectedY);
    EXPECT_DOUBLE_EQ(2000.0, lights[0].depth);
    EXPECT_DOUBLE_EQ(0.5, lights[0].green);
    // The layer's intensity is a percentage, the record's a factor: 80 becomes 0.8.
    EXPECT_FLOAT_EQ(0.8f, lights[0].intensity);
    EXPECT_EQ(standin::kLightPoint, lights[0].lightType);

    EXPECT_STREQ("Fill light 5", lights[1].name);
    // The index counts every layer of the scene, including the five passed over, so the second
    // light listed has index 6.
    EXPECT_EQ(6, lights[1].layerIndex);
    EXPECT_EQ(5, lights[1].nameNumber);
    // Twice as far from the camera as the image plane: half-way to the centre.
    EXPECT_DOUBLE_EQ(1010.0, lights[1].projectedX);
    EXPECT_DOUBLE_EQ(540.0, lights[1].projectedY);
    EXPECT_DOUBLE_EQ(1060.0, lights[1].position[0]);
    EXPECT_DOUBLE_EQ(1.0, lights[1].position[3]);
    EXPECT_EQ(standin::kLightSpot, lights[1].lightType);

    // An empty text selects no light at all rather than every light, in keeping with findNoCase.
    EXPECT_TRUE(list("").empty());
    EXPECT_EQ(1u, list("FILL").size());
}

TEST_F(LightList, LongNamesEndInsideTheirField)
{
    const std::string name = "Light with a name far longer than thirty-two characters";
    addLight(name, {960, 540, 0});
    const std::vector<LightRecord> lights = list("light");
    ASSERT_EQ(1u, lights.size());
    // The record keeps 32 characters, up to "longer tha", and the comparison runs to the
    // terminator, so one must follow them.
    EXPECT_EQ(name.substr(0, 32), lights[0].name);
    // Only the part the host gives can match.
    EXPECT_TRUE(list("characters").empty());
}

TEST_F(LightList, AnOrthographicCameraPlacesLightsWithoutPerspective)
{
    standin::SceneCamera camera;
    camera.matrix = hostapi::Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 960, 540, -2000, 1}};
    camera.focal = 2000.0;
    camera.orthographic = true;
    scene().camera = camera;
    // The light is 100 right of and below the camera's axis at depth 2500. With perspective the
    // scale of 2000 / 2500 = 0.8 would put it at (1040, 620); here the full offset stays.
    addLight("Light", {1060, 640, 500});
    const std::vector<LightRecord> lights = list("Light");
    ASSERT_EQ(1u, lights.size());
    EXPECT_DOUBLE_EQ(1060.0, lights[0].projectedX);
    EXPECT_DOUBLE_EQ(640.0, lights[0].projectedY);
}

TEST_F(LightList, LightsAreReadAtTheCompositionTime)
{
    // The effect's layer starts 2 s into the composition; the light is
    // there at composition time 2 s, which is the effect's time 0.
    scene().effectLayerStart = 2.0;
    standin::SceneLayer& light = addLight("Light", {0, 0, 0});
    // The light is at the origin at 0 s and 4 s. Read at the effect's own time 0, without the
    // layer's start of 2 s, it would project to x = 0 instead of 960.
    light.position.keys = {{0.0, {0, 0, 0}}, {2.0, {960, 540, 0}}, {4.0, {0, 0, 0}}};
    in().currentTime = 0;
    const std::vector<LightRecord> lights = list("Light");
    ASSERT_EQ(1u, lights.size());
    EXPECT_DOUBLE_EQ(960.0, lights[0].projectedX);
}

TEST_F(LightList, AMissingSuiteThrowsItsError)
{
    addLight("Light", {960, 540, 0});
    // Removed after SetUp has already built the suites object, so the error has to come from the
    // use of the suite and not from that object's construction.
    session->missingSuites.insert("AEGP Light Suite");
    std::vector<LightRecord> lights;
    try {
        enumerateLights(in(), *suites, in().currentTime, "Light", lights);
        // Reached only when the call returns normally, which would hide the missing suite behind a
        // plain return value.
        ADD_FAILURE() << "no exception";
    } catch (const HostError& error) {
        EXPECT_EQ(hostapi::kErrBadCallbackParam, error.code());
    }
}

} // namespace
} // namespace hosttest
