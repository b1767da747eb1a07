#include "tools/host/Scene.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace standin {

namespace {

using nlohmann::json;

/// The default camera of a composition: a 50 mm lens, whose horizontal view
/// of 39.6 degrees spans the composition's width on the image plane.
constexpr double kDefaultDistancePerWidth = 1.38888;

class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

double number(const json& value, const std::string& what)
{
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
        throw SceneError(what + " must be a finite number");
    }
    return value.get<double>();
}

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

SceneCamera readCamera(const json& object)
{
    requireOnly(object, {"position", "matrix", "focal", "orthographic"}, "camera");
    SceneCamera camera;
    camera.matrix = hostapi::Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    if (object.contains("matrix") == object.contains("position")) {
        throw SceneError("camera needs exactly one of \"matrix\" and \"position\"");
    }
    if (object.contains("matrix")) {
        const std::vector<double> entries = numbers(object["matrix"], 16, "camera matrix");
        std::copy(entries.begin(), entries.end(), camera.matrix.m);
    } else {
        const std::vector<double> position = numbers(object["position"], 3, "camera position");
        std::copy(position.begin(), position.end(), camera.matrix.m + 12);
    }
    if (!object.contains("focal")) {
        throw SceneError("camera needs \"focal\"");
    }
    camera.focal = number(object["focal"], "camera focal");
    if (object.contains("orthographic")) {
        if (!object["orthographic"].is_boolean()) {
            throw SceneError("camera orthographic must be true or false");
        }
        camera.orthographic = object["orthographic"].get<bool>();
    }
    return camera;
}

SceneLayer readLayer(const json& object)
{
    requireOnly(object, {"name", "image", "spot", "size"}, "layer");
    SceneLayer layer;
    if (!object.contains("name") || !object["name"].is_string() || object["name"].get<std::string>().empty()) {
        throw SceneError("every layer needs a \"name\"");
    }
    layer.name = object["name"].get<std::string>();
    if (object.contains("image") == object.contains("spot")) {
        throw SceneError("layer \"" + layer.name + "\" needs exactly one of \"image\" and \"spot\"");
    }
    if (object.contains("image")) {
        if (!object["image"].is_string()) {
            throw SceneError("layer image must be a file name");
        }
        layer.image = object["image"].get<std::string>();
        return layer;
    }
    const std::vector<double> spot = numbers(object["spot"], 3, "layer spot");
    layer.spotX = spot[0];
    layer.spotY = spot[1];
    layer.spotRadius = spot[2];
    if (object.contains("size")) {
        const std::vector<double> size = numbers(object["size"], 2, "layer size");
        if (size[0] < 1 || size[1] < 1 || size[0] > 16384 || size[1] > 16384) {
            throw SceneError("layer size must lie between 1 and 16384");
        }
        layer.width = static_cast<std::int32_t>(size[0]);
        layer.height = static_cast<std::int32_t>(size[1]);
    }
    return layer;
}

} // namespace

const SceneLayer* Scene::layer(const std::string& name) const noexcept
{
    for (const SceneLayer& candidate : layers) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

double Scene::cameraDistance(std::int32_t width) const noexcept
{
    return defaultCameraDistance.value_or(width * kDefaultDistancePerWidth);
}

bool parseScene(const std::string& text, Scene& scene, std::string& error)
{
    try {
        const json root = json::parse(text);
        requireOnly(root, {"camera", "defaultCameraDistance", "layers"}, "the scene");
        Scene result;
        if (root.contains("camera")) {
            result.camera = readCamera(root["camera"]);
        }
        if (root.contains("defaultCameraDistance")) {
            result.defaultCameraDistance = number(root["defaultCameraDistance"], "defaultCameraDistance");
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
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!parseScene(text.str(), scene, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace standin
