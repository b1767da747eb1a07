#include "editor/library/SpriteImport.h"

#include "core/Logger.h"
#include "platform/UserImageFile.h"
#include "render/pixels/QFFreeImageInit.h"
#include "render/pixels/QFImageConvert.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <utility>

namespace ORV {

namespace {

bool beyondCap(std::int64_t width, std::int64_t height) noexcept
{
    return width > kMaxSpriteSide || height > kMaxSpriteSide;
}

void say(std::string* reason, std::string text)
{
    if (reason != nullptr) {
        *reason = std::move(text);
    }
}

std::string sizeText(std::int64_t width, std::int64_t height)
{
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

/// Why the image file at `path` cannot be loaded, in the image reader's
/// words ("cannot read PATH as an image"); for after a load failed, as it
/// reads the file again.
std::string imageLoadProblem(const std::string& path)
{
    std::string error;
    if (platform::loadUserImage(path.c_str(), error) == nullptr) {
        return error;
    }
    // Read whole, yet not taken: its conversion to B, G, R, A failed.
    return "its pixels could not be taken as a sprite";
}

} // namespace

SpriteImport importSpriteImage(const std::string& path, QFElementImage& image, std::string* reason)
{
    initFreeImageOnce();
    std::string headerError;
    const std::optional<platform::UserImageHeader> header = platform::readUserImageHeader(path.c_str(), headerError);
    // Formats whose header cannot be read alone pass here and are measured
    // after loading.
    if (header && beyondCap(header->width, header->height)) {
        say(reason, sizeText(header->width, header->height));
        return SpriteImport::TooLarge;
    }
    QFElementImage scratch{};
    if (!loadSpriteImage(path.c_str(), &scratch)) {
        std::free(scratch.imagePixels);
        // A damaged header has said why already; otherwise the decoder says.
        say(reason, header ? imageLoadProblem(path) : headerError);
        return SpriteImport::Unreadable;
    }
    if (beyondCap(scratch.imageWidth, scratch.imageHeight)) {
        say(reason, sizeText(scratch.imageWidth, scratch.imageHeight));
        std::free(scratch.imagePixels);
        return SpriteImport::TooLarge;
    }
    std::free(image.imagePixels);
    image = scratch;
    return SpriteImport::Loaded;
}

std::string spriteImportMessage(SpriteImport result, const std::string& path)
{
    switch (result) {
    case SpriteImport::Loaded:
        return {};
    case SpriteImport::TooLarge:
        return "The image '" + path + "' is too large for a sprite: it may be at most " +
               std::to_string(kMaxSpriteSide) + " pixels wide and high.";
    case SpriteImport::Unreadable:
        break;
    }
    return "Error importing '" + path + "' as a sprite";
}

bool importSprite(const std::string& path, QFElementImage& image, VY::LogChannel& log,
                  const std::function<void(const std::string&)>& show)
{
    std::string reason;
    const SpriteImport result = importSpriteImage(path, image, &reason);
    if (result == SpriteImport::Loaded) {
        return true;
    }
    log.error() << "Could not embed image '" << path << "': " << reason << std::endl;
    show(spriteImportMessage(result, path));
    return false;
}

} // namespace ORV
