/*
 * Reads a JSON scene description into a `Scene` and answers where its layers and default camera
 * stand. Control runs downward from `loadScene` through `parseScene` to one reader for each kind
 * of object, and these share the small checked readers for numbers, lists, switches and animated
 * values. A reader that meets a wrong shape throws, and `parseScene` turns the exception into an
 * error text, so the readers return only values that passed their checks. The geometry functions
 * at the end work on a finished scene and change nothing.
 */
#include "tools/host/Scene.h"

#include "platform/RegularFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace standin {

namespace {

using nlohmann::json;

/// The default camera of a composition: a 50 mm lens, whose horizontal view
/// of 39.6 degrees spans the composition's width on the image plane.
constexpr double kDefaultDistancePerWidth = 1.38888;

/// The largest scene file read: a scene of thousands of layers with keys
/// takes some megabytes.
constexpr std::uint64_t kLargestSceneFile = std::uint64_t{16} << 20;

// Carries a message already worded for the user from any depth of the readers up to `parseScene`,
// which passes it on unchanged; the JSON library's own exceptions get a prefix there.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refusing unknown keys makes a misspelt optional key, say "opacty", an error instead of a silent
// fall back to the default. It also proves that the value is an object, which the key lookups
// following each call rely on.
void requireOnly(const json& object, const std::set<std::string>& keys, const std::string& where)
{
    if (!object.is_object()) {
        throw SceneError(where + " must be an object");
    }
    for (const auto& [key, value] : object.items()) {
        if (keys.count(key) == 0) {
            throw SceneError("unknown key \"" + key + "\" in " + where);
        }
    }
}

// Integers and fractions both pass, so 5 and 5.0 read alike; a boolean, a null or a number in
// quotes is refused.
double number(const json& value, const std::string& what)
{
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
        throw SceneError(what + " must be a finite number");
    }
    return value.get<double>();
}

// The list must have exactly `count` entries, so callers may index or copy the result without
// checking its size again.
std::vector<double> numbers(const json& value, std::size_t count, const std::string& what)
{
    if (!value.is_array() || value.size() != count) {
        throw SceneError(what + " must be a list of " + std::to_string(count) + " numbers");
    }
    std::vector<double> result;
    for (const json& item : value) {
        result.push_back(number(item, what));
    }
    return result;
}

hostapi::Matrix4 identity() noexcept
{
    return hostapi::Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// Expects one flat list of 16 numbers, not four nested rows, and keeps their order; the
// translation is therefore the 13th to 15th number.
hostapi::Matrix4 readMatrix(const json& value, const std::string& what)
{
    const std::vector<double> entries = numbers(value, 16, what);
    hostapi::Matrix4 matrix{};
    std::copy(entries.begin(), entries.end(), matrix.m);
    return matrix;
}

bool readSwitch(const json& value, const std::string& what)
{
    if (!value.is_boolean()) {
        throw SceneError(what + " must be true or false");
    }
    return value.get<bool>();
}

// A single value is written bare and a longer one as a list: an opacity is 50, not [50], while a
// position is [10, 20, 0].
template <std::size_t N>
std::array<double, N> readValue(const json& value, const std::string& what)
{
    std::array<double, N> result{};
    if constexpr (N == 1) {
        result[0] = number(value, what);
    } else {
        const std::vector<double> list = numbers(value, N, what);
        std::copy(list.begin(), list.end(), result.begin());
    }
    return result;
}

/// A constant, or {"keys": [[seconds, value], ...]} with rising times.
template <std::size_t N>
Animated<N> readAnimated(const json& value, const std::string& what)
{
    // Anything but an object is taken as a constant and becomes one key at time 0, which
    // `Animated::at` returns for every time.
    if (!value.is_object()) {
        return Animated<N>(readValue<N>(value, what));
    }
    requireOnly(value, {"keys"}, what);
    // An empty list is refused because `Animated::at` would answer zeros for a value without keys.
    if (!value.contains("keys") || !value["keys"].is_array() || value["keys"].empty()) {
        throw SceneError(what + " keys must be a list of [seconds, value]");
    }
    Animated<N> animated;
    for (const json& key : value["keys"]) {
        if (!key.is_array() || key.size() != 2) {
            throw SceneError(what + " keys must be a list of [seconds, value]");
        }
        const double time = number(key[0], what + " key time");
        // Equal times are refused as well as falling ones: `Animated::at` divides by the distance
        // between neighbouring keys and searches them in order. With keys [0, 0] and [2, 100], 0.5
        // seconds gives a fraction of 0.25 and the value 25.
        if (!animated.keys.empty() && !(time > animated.keys.back().time)) {
            throw SceneError(what + " key times must rise");
        }
        animated.keys.push_back({time, readValue<N>(key[1], what)});
    }
    return animated;
}

SceneCamera readCamera(const json& object)
{
    requireOnly(object, {"position", "matrix", "focal", "orthographic"}, "camera");
    SceneCamera camera;
    camera.matrix = identity();
    // The two tests are equal when both keys are present or both are absent, so this one
    // comparison catches either mistake.
    if (object.contains("matrix") == object.contains("position")) {
        throw SceneError("camera needs exactly one of \"matrix\" and \"position\"");
    }
    if (object.contains("matrix")) {
        camera.matrix = readMatrix(object["matrix"], "camera matrix");
    } else {
        // A position alone leaves the camera unturned: it fills only the translation entries of
        // the identity set above.
        const std::vector<double> position = numbers(object["position"], 3, "camera position");
        std::copy(position.begin(), position.end(), camera.matrix.m + 12);
    }
    if (!object.contains("focal")) {
        throw SceneError("camera needs \"focal\"");
    }
    camera.focal = number(object["focal"], "camera focal");
    if (object.contains("orthographic")) {
        camera.orthographic = readSwitch(object["orthographic"], "camera orthographic");
    }
    return camera;
}

// Names must match exactly, in lower case; a value that is not a string falls through to the same
// error as an unknown name.
std::int32_t lightType(const json& value)
{
    static const std::pair<const char*, std::int32_t> kTypes[] = {
        {"parallel", kLightParallel}, {"spot", kLightSpot}, {"point", kLightPoint}, {"ambient", kLightAmbient}};
    if (value.is_string()) {
        for (const auto& [name, type] : kTypes) {
            if (value.get<std::string>() == name) {
                return type;
            }
        }
    }
    throw SceneError("light type must be one of parallel, spot, point and ambient");
}

// Every key is optional, so an empty object gives the defaults of `SceneLight`: a white point
// light at 100 percent.
SceneLight readLight(const json& object)
{
    requireOnly(object, {"type", "color", "intensity"}, "light");
    SceneLight light;
    if (object.contains("type")) {
        light.type = lightType(object["type"]);
    }
    if (object.contains("color")) {
        light.color = readAnimated<3>(object["color"], "light color");
    }
    if (object.contains("intensity")) {
        light.intensity = readAnimated<1>(object["intensity"], "light intensity");
    }
    return light;
}

/// The layer's source: an image file, a disc or a solid.
void readSource(const json& object, SceneLayer& layer)
{
    const int sources = static_cast<int>(object.contains("image")) + static_cast<int>(object.contains("spot")) +
                        static_cast<int>(object.contains("solid"));
    if (sources != 1) {
        throw SceneError("layer \"" + layer.name + "\" needs exactly one of \"image\", \"spot\" and \"solid\"");
    }
    if (object.contains("image")) {
        // An empty name would leave the layer without a source, taken
        // for a disc of no size.
        if (!object["image"].is_string() || object["image"].get_ref<const std::string&>().empty()) {
            throw SceneError("layer image must be a file name");
        }
        layer.image = object["image"].get<std::string>();
    } else if (object.contains("spot")) {
        const std::vector<double> spot = numbers(object["spot"], 3, "layer spot");
        layer.spotX = spot[0];
        layer.spotY = spot[1];
        layer.spotRadius = spot[2];
    } else {
        const std::array<double, 4> solid = readValue<4>(object["solid"], "layer solid");
        if (std::any_of(solid.begin(), solid.end(), [](double c) { return c < 0.0 || c > 1.0; })) {
            throw SceneError("layer solid channels must lie between 0 and 1");
        }
        layer.solid = solid;
    }
    // Without a size, width and height stay 0, which stands for the input's size.
    if (object.contains("size")) {
        if (!layer.image.empty()) {
            throw SceneError("layer \"" + layer.name + "\" takes its size from its image");
        }
        const std::vector<double> size = numbers(object["size"], 2, "layer size");
        // The range is tested on the doubles, before the casts, so the conversion cannot overflow.
        // The casts drop any fraction: 100.9 becomes 100.
        if (size[0] < 1 || size[1] < 1 || size[0] > 16384 || size[1] > 16384) {
            throw SceneError("layer size must lie between 1 and 16384");
        }
        layer.width = static_cast<std::int32_t>(size[0]);
        layer.height = static_cast<std::int32_t>(size[1]);
    }
}

// Reads the name first, as later messages quote it. Keys that are absent leave the defaults of
// `SceneLayer` in place.
SceneLayer readLayer(const json& object)
{
    requireOnly(object, {"name", "image", "spot", "solid", "size", "light", "video", "threeD", "position", "anchor",
                         "matrix", "opacity"},
                "layer");
    SceneLayer layer;
    if (!object.contains("name") || !object["name"].is_string() || object["name"].get<std::string>().empty()) {
        throw SceneError("every layer needs a \"name\"");
    }
    layer.name = object["name"].get<std::string>();
    if (object.contains("light")) {
        // A light may carry only its name, light, video switch and position. With "threeD" refused
        // here, nothing below can undo the `threeD` set for it.
        for (const char* key : {"image", "spot", "solid", "size", "threeD", "anchor", "matrix", "opacity"}) {
            if (object.contains(key)) {
                throw SceneError("light \"" + layer.name + "\" cannot have \"" + key + "\"");
            }
        }
        layer.light = readLight(object["light"]);
        layer.threeD = true;
    } else {
        readSource(object, layer);
    }
    if (object.contains("video")) {
        layer.videoOn = readSwitch(object["video"], "layer video");
    }
    if (object.contains("threeD")) {
        layer.threeD = readSwitch(object["threeD"], "layer threeD");
    }
    if (object.contains("matrix") && (object.contains("position") || object.contains("anchor"))) {
        throw SceneError("layer \"" + layer.name + "\" takes either \"matrix\" or \"position\" and \"anchor\"");
    }
    if (object.contains("position")) {
        layer.position = readAnimated<3>(object["position"], "layer position");
    }
    if (object.contains("anchor")) {
        layer.anchor = readValue<2>(object["anchor"], "layer anchor");
    }
    if (object.contains("matrix")) {
        layer.matrix = readMatrix(object["matrix"], "layer matrix");
    }
    if (object.contains("opacity")) {
        layer.opacity = readAnimated<1>(object["opacity"], "layer opacity");
    }
    return layer;
}

} // namespace

// Searches from the top layer down, so of several layers with one name the topmost is found. The
// pointer leads into `layers` and holds only as long as that vector is not changed.
const SceneLayer* Scene::layer(const std::string& name) const noexcept
{
    for (const SceneLayer& candidate : layers) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

// A distance given in the scene wins whatever the width; otherwise a width of 1920 gives 1920 *
// 1.38888, about 2666.65.
double Scene::cameraDistance(std::int32_t width) const noexcept
{
    return defaultCameraDistance.value_or(width * kDefaultDistancePerWidth);
}

hostapi::Matrix4 layerToWorld(const SceneLayer& layer, double seconds, std::int32_t width,
                              std::int32_t height) noexcept
{
    // A fixed matrix holds for all times and leaves position, anchor and size unused.
    if (layer.matrix) {
        return *layer.matrix;
    }
    const std::array<double, 3> position = layer.position.at(seconds);
    // Dividing by 2.0 keeps the half pixel of an odd size. A layer of 101 × 50 at position (200,
    // 100, 0) has its anchor at (50.5, 25), so its corner lands at (149.5, 75, 0).
    std::array<double, 2> anchor = {width / 2.0, height / 2.0};
    if (layer.isLight()) {
        anchor = {0.0, 0.0};
    } else if (layer.anchor) {
        anchor = *layer.anchor;
    }
    hostapi::Matrix4 matrix = identity();
    matrix.m[12] = position[0] - anchor[0];
    matrix.m[13] = position[1] - anchor[1];
    matrix.m[14] = position[2];
    return matrix;
}

// Fills a local scene and moves it out only at the end, so a failure leaves the caller's `scene`
// as it was. All top-level keys are optional: {} is a valid scene without layers that uses the
// default camera.
bool parseScene(const std::string& text, Scene& scene, std::string& error)
{
    try {
        const json root = json::parse(text);
        requireOnly(root, {"camera", "defaultCameraDistance", "layers", "effectLayerStart"}, "the scene");
        Scene result;
        if (root.contains("camera")) {
            result.camera = readCamera(root["camera"]);
        }
        if (root.contains("defaultCameraDistance")) {
            result.defaultCameraDistance = number(root["defaultCameraDistance"], "defaultCameraDistance");
        }
        if (root.contains("effectLayerStart")) {
            result.effectLayerStart = number(root["effectLayerStart"], "effectLayerStart");
        }
        if (root.contains("layers")) {
            if (!root["layers"].is_array()) {
                throw SceneError("layers must be a list");
            }
            for (const json& layer : root["layers"]) {
                result.layers.push_back(readLayer(layer));
            }
        }
        scene = std::move(result);
        return true;
    } catch (const json::exception& failure) {
        error = std::string("not a scene: ") + failure.what();
    } catch (const SceneError& failure) {
        error = failure.what();
    }
    return false;
}

bool loadScene(const std::string& path, Scene& scene, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    if (!platform::readRegularFile(path, kLargestSceneFile, bytes, error)) {
        return false;
    }
    // Only parse errors gain the path here; a message from reading the file is passed on as it
    // came.
    if (!parseScene(std::string(bytes.begin(), bytes.end()), scene, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace standin
