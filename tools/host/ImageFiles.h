#pragma once

#include "tools/host/Frame.h"
#include "tools/host/Scene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

/// Reads an image file FreeImage knows (8 or 16 bits per channel PNG, TIFF,
/// ...) into a frame of `depth`; null with `error` set when it cannot.
std::unique_ptr<Frame> readImage(const std::string& path, Depth depth, std::string& error);

/// Whether a frame of `depth` can be written as `path`: by its extension,
/// PNG at 8 or 16 bits per channel, TIFF at any depth, EXR for float; "-"
/// (standard output) and names without an extension (/dev/stdout, a pipe)
/// take PNG, or EXR for float. False with `error` set.
bool canWriteImage(Depth depth, const std::string& path, std::string& error);

/// `frame` in the file format `path` asks for (see canWriteImage). False
/// with `error` set.
bool encodeImage(const Frame& frame, const std::string& path, std::vector<std::uint8_t>& bytes,
                 std::string& error);

/// Encodes `frame` and writes it through the atomic file writer, so that a
/// failure leaves no partial file. False with `error` set (with the
/// system's reason).
bool writeImage(const Frame& frame, const std::string& path, std::string& error);

/// A generated background: an opaque dark vertical gradient.
std::unique_ptr<Frame> gradientFrame(Depth depth, std::int32_t width, std::int32_t height);

/// A scene layer's frame at `depth`: its image, or its solid or its disc on
/// a transparent frame of its own size (or `width` × `height`). Lights have
/// none.
std::unique_ptr<Frame> makeLayerFrame(const SceneLayer& layer, Depth depth, std::int32_t width,
                                      std::int32_t height, std::string& error);

} // namespace standin
