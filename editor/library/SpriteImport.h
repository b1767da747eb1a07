#pragma once

#include "flare/QFElementRecord.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VY {
class LogChannel;
}

namespace ORV {

// Every image the editor takes as a sprite comes in one way (importSprite),
// from the property editor's "Choose..." and from the element library's
// imports alike, under one size rule.

/// Largest width and height of an image taken as an element's sprite. The
/// sprite is embedded in every preset and project that holds the element,
/// and the engine draws it scaled up to ten times; larger pictures are
/// refused with a message instead of making every save huge.
inline constexpr std::int32_t kMaxSpriteSide = 4096;

enum class SpriteImport {
    Loaded,
    Unreadable, ///< no file, or not an image FreeImage reads whole
    TooLarge,   ///< wider or higher than kMaxSpriteSide
};

/// Loads the image file at `path` as a sprite into `image` (B, G, R, A,
/// top row first). The block is replaced only on success; on failure it
/// keeps its old picture and `reason`, when given, says why in the image
/// reader's words. The size is checked from the file's header before the
/// pixels are decoded where the format allows it.
SpriteImport importSpriteImage(const std::string& path, QFElementImage& image, std::string* reason = nullptr);

/// What the user is told when an import failed.
std::string spriteImportMessage(SpriteImport result, const std::string& path);

/// importSpriteImage, and on failure the [ERR] line "Could not embed image
/// '<path>': <why>" on `log` and spriteImportMessage given to `show` (the
/// editor's message box); `image` then keeps its old picture. True when the
/// picture was loaded.
bool importSprite(const std::string& path, QFElementImage& image, VY::LogChannel& log,
                  const std::function<void(const std::string&)>& show);

} // namespace ORV
