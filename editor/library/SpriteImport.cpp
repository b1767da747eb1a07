#include "editor/library/SpriteImport.h"

#include "platform/UserImageFile.h"
#include "render/pixels/QFFreeImageInit.h"
#include "render/pixels/QFImageConvert.h"

#include <cstdlib>
#include <optional>

namespace ORV {

namespace {

/// False when the file's header names a size beyond the cap. Formats whose
/// header cannot be read alone pass here and are measured after loading.
bool headerWithinCap(const std::string& path)
{
    initFreeImageOnce();
    std::string error;
    const std::optional<platform::UserImageHeader> header = platform::readUserImageHeader(path.c_str(), error);
    if (!header) {
        return true; // the full load reports the damage
    }
    return header->width <= static_cast<unsigned>(kMaxSpriteSide) &&
           header->height <= static_cast<unsigned>(kMaxSpriteSide);
}

} // namespace

SpriteImport importSpriteImage(const std::string& path, QFElementImage& image)
{
    if (!headerWithinCap(path)) {
        return SpriteImport::TooLarge;
    }
    QFElementImage scratch{};
    if (!loadSpriteImage(path.c_str(), &scratch)) {
        std::free(scratch.imagePixels);
        return SpriteImport::Unreadable;
    }
    if (scratch.imageWidth > kMaxSpriteSide || scratch.imageHeight > kMaxSpriteSide) {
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

} // namespace ORV
