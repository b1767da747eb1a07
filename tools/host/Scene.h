#pragma once

#include "host/api/HostSuites.h"

#include <optional>
#include <string>
#include <vector>

namespace standin {

/// A layer of the composition the effect can pick in a layer parameter:
/// an image file, or a generated opaque white disc on a transparent frame.
struct SceneLayer {
    std::string name;
    std::string image; ///< a file FreeImage reads; empty for a disc
    double spotX = 0.0;
    double spotY = 0.0;
    double spotRadius = 0.0;
    std::int32_t width = 0; ///< size of a disc layer; 0: the input's size
    std::int32_t height = 0;
};

/// The composition's active camera.
struct SceneCamera {
    hostapi::Matrix4 matrix{}; ///< camera to world, row order, translation in entries 12 to 14
    double focal = 0.0;        ///< distance to the image plane
    bool orthographic = false;
};

/// The composition around the effect: its camera (none: the default
/// camera), the default camera's distance, and its layers.
struct Scene {
    std::optional<SceneCamera> camera;
    std::optional<double> defaultCameraDistance; ///< none: derived from the width
    std::vector<SceneLayer> layers;

    /// The layer called `name`, or null.
    const SceneLayer* layer(const std::string& name) const noexcept;
    /// The default camera's distance for a composition `width` pixels wide.
    double cameraDistance(std::int32_t width) const noexcept;
};

/// Reads a scene description (JSON):
///   { "camera": {"position": [x, y, z]} or {"matrix": [16 numbers]},
///               with "focal" and optionally "orthographic",
///     "defaultCameraDistance": d,
///     "layers": [ {"name": "N", "image": "file.png"},
///                 {"name": "N", "spot": [x, y, radius], "size": [w, h]} ] }
/// False with `error` set for a file that cannot be read or a description
/// that is not of this shape.
bool loadScene(const std::string& path, Scene& scene, std::string& error);
/// The same from text.
bool parseScene(const std::string& text, Scene& scene, std::string& error);

} // namespace standin
