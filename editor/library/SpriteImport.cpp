#include "editor/library/SpriteImport.h"

#include "render/pixels/QFFreeImageInit.h"
#include "render/pixels/QFImageConvert.h"

#include <FreeImage.h>

#include <cstdlib>
#include <memory>

namespace ORV {

namespace {

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};

/// False when the file's header names a size beyond the cap. Formats whose
/// header cannot be read alone pass here and are measured after loading.
bool headerWithinCap(const std::string& path)
{
    initFreeImageOnce();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN || FreeImage_FIFSupportsNoPixels(format) == FALSE) {
        return true;
    }
    const std::unique_ptr<FIBITMAP, BitmapDeleter> header(FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS));
    if (header == nullptr) {
        return true; // the full load reports the damage
    }
    return FreeImage_GetWidth(header.get()) <= static_cast<unsigned>(kMaxSpriteSide) &&
           FreeImage_GetHeight(header.get()) <= static_cast<unsigned>(kMaxSpriteSide);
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
