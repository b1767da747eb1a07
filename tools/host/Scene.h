#pragma once

#include "host/api/HostSuites.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

/// A value of the composition that may change over time: one key holds it
/// still; between keys it moves in a straight line, before the first key
/// and after the last it holds.
template <std::size_t N>
struct Animated {
    struct Key {
        double time; ///< seconds of composition time
        std::array<double, N> value;
    };
    std::vector<Key> keys; ///< by time; at least one

    Animated() = default;
    Animated(std::array<double, N> value) : keys{{0.0, value}} {}

    std::array<double, N> at(double seconds) const noexcept;
};

template <std::size_t N>
std::array<double, N> Animated<N>::at(double seconds) const noexcept
{
    if (keys.empty()) {
        return {};
    }
    if (!(seconds > keys.front().time)) {
        return keys.front().value;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key& next = keys[i];
        if (seconds < next.time) {
            const Key& previous = keys[i - 1];
            const double f = (seconds - previous.time) / (next.time - previous.time);
            std::array<double, N> value{};
            for (std::size_t c = 0; c < N; ++c) {
                value[c] = previous.value[c] + (next.value[c] - previous.value[c]) * f;
            }
            return value;
        }
    }
    return keys.back().value;
}

/// Light types as the light suite reports them.
inline constexpr std::int32_t kLightParallel = 0;
inline constexpr std::int32_t kLightSpot = 1;
inline constexpr std::int32_t kLightPoint = 2;
inline constexpr std::int32_t kLightAmbient = 3;

/// What a light shines with.
struct SceneLight {
    std::int32_t type = kLightPoint;
    Animated<3> color{{1.0, 1.0, 1.0}}; ///< red, green, blue, 0 to 1
    Animated<1> intensity{{100.0}};     ///< percent
};

/// A layer of the composition, top layer first. An audio-visual layer
/// shows an image file, a generated opaque white disc on a transparent
/// frame, or a solid; the effect can pick it in a layer parameter. In 3D it
/// has a place in the world and can hide lights. A light layer has a place
/// and a light.
struct SceneLayer {
    std::string name;
    std::string image; ///< a file FreeImage reads; empty for a disc or a solid
    double spotX = 0.0;
    double spotY = 0.0;
    double spotRadius = 0.0;
    std::int32_t width = 0; ///< size of a disc or solid layer; 0: the input's size
    std::int32_t height = 0;
    std::optional<std::array<double, 4>> solid; ///< red, green, blue, alpha, 0 to 1
    std::optional<SceneLight> light;            ///< set for a light layer
    bool videoOn = true;
    bool threeD = false;
    Animated<3> position{{0.0, 0.0, 0.0}};   ///< where the anchor lies in the world
    std::optional<std::array<double, 2>> anchor; ///< in layer pixels; none: the layer's centre
    std::optional<hostapi::Matrix4> matrix;      ///< a fixed layer-to-world transform instead
    Animated<1> opacity{{100.0}};                ///< percent

    bool isLight() const noexcept { return light.has_value(); }
};

/// The composition's active camera.
struct SceneCamera {
    hostapi::Matrix4 matrix{}; ///< camera to world, row order, translation in entries 12 to 14
    double focal = 0.0;        ///< distance to the image plane
    bool orthographic = false;
};

/// The composition around the effect: its camera (none: the default
/// camera), the default camera's distance, its layers, and where the
/// effect's own layer starts in it.
struct Scene {
    std::optional<SceneCamera> camera;
    std::optional<double> defaultCameraDistance; ///< none: derived from the width
    std::vector<SceneLayer> layers;
    double effectLayerStart = 0.0; ///< seconds of composition time at the effect layer's time 0

    /// The layer called `name`, or null.
    const SceneLayer* layer(const std::string& name) const noexcept;
    /// The default camera's distance for a composition `width` pixels wide.
    double cameraDistance(std::int32_t width) const noexcept;
};

/// The layer-to-world transform of a layer `width` × `height` pixels at
/// `seconds`: its matrix, else a move that puts its anchor (the centre
/// when it has none) at its position.
hostapi::Matrix4 layerToWorld(const SceneLayer& layer, double seconds, std::int32_t width,
                              std::int32_t height) noexcept;

/// Reads a scene description (JSON); README.md describes the format. Only
/// a regular file of at most 16 MB is read (a pipe or a device is refused
/// at once). False with `error` set for a file that cannot be read or a
/// description that is not of that shape.
bool loadScene(const std::string& path, Scene& scene, std::string& error);
/// The same from text.
bool parseScene(const std::string& text, Scene& scene, std::string& error);

} // namespace standin
