#pragma once

#include "tools/host/Frame.h"
#include "tools/host/Scene.h"

#include <memory>
#include <string>

namespace standin {

/// Reads an image file FreeImage knows (8 or 16 bits per channel PNG, TIFF,
/// ...) into a frame of `depth`; null with `error` set when it cannot.
std::unique_ptr<Frame> readImage(const std::string& path, Depth depth, std::string& error);

/// Writes `frame`: PNG at 8 or 16 bits per channel (by the frame's depth),
/// TIFF at the frame's depth, EXR for float frames. The file is written
/// beside `path` and renamed into place, so a failure leaves no partial
/// file. False with `error` set.
bool writeImage(const Frame& frame, const std::string& path, std::string& error);

/// A generated background: an opaque dark vertical gradient.
std::unique_ptr<Frame> gradientFrame(Depth depth, std::int32_t width, std::int32_t height);

/// A scene layer's frame at `depth`: its image, or its solid or its disc on
/// a transparent frame of its own size (or `width` × `height`). Lights have
/// none.
std::unique_ptr<Frame> makeLayerFrame(const SceneLayer& layer, Depth depth, std::int32_t width,
                                      std::int32_t height, std::string& error);

} // namespace standin
