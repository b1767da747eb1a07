// Draws the noise and lens textures of the render engine and writes them as
// 16-bit greyscale TIFF files below the given resource folder, in the
// sub-folders and under the file names the engine looks for.
//
//   orv-gen-textures RESOURCES_FOLDER

#include "render/pixels/QFTextureCache.h"
#include "tools/assets/TextureRecipes.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orv-gen-textures RESOURCES_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    for (std::int32_t id = kTextureNone + 1; id < kTextureIdCount; ++id) {
        const QFTextureFile& file = kTextureFiles[static_cast<std::size_t>(id)];
        const std::filesystem::path subFolder = folder / file.subFolder;
        std::error_code error;
        std::filesystem::create_directories(subFolder, error);
        const std::filesystem::path path = subFolder / file.fileName;
        if (error || !drawTexture(id).saveTiff16(path)) {
            std::fprintf(stderr, "orv-gen-textures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
