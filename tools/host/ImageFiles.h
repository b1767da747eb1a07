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

/// zlib levels of a PNG file: 0 stores, 9 packs hardest.
inline constexpr int kFastestPngLevel = 1;
inline constexpr int kLargestPngLevel = 9;

/// `frame` in the file format `path` asks for (see canWriteImage), a PNG
/// compressed at `pngLevel` (0 to 9; zlib's default level when out of that
/// range). False with `error` set.
bool encodeImage(const Frame& frame, const std::string& path, std::vector<std::uint8_t>& bytes,
                 std::string& error, int pngLevel = -1);

/// As encodeImage, for a frame that is not needed afterwards: for a TIFF
/// or EXR its pixels are rearranged into the file's order where they are,
/// instead of being copied into a second image.
bool encodeImageInPlace(Frame& frame, const std::string& path, std::vector<std::uint8_t>& bytes,
                        std::string& error, int pngLevel = -1);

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
