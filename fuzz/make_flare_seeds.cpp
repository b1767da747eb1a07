// Writes the seed inputs of fuzz_flare_reader into the folder given: an
// empty flare, one element with every chunk, a tiny image, and a header
// that declares a pixel block far larger than the data.
//
//   make_flare_seeds DIR

#include "flare/FlareFormat.h"
#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

bool writeSeed(const std::filesystem::path& path, const QFFlareRecord& flare)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    FlareStreamWriter out{file, file.good()};
    return writeFlare(flare, out) && file.flush();
}

void giveImage(QFElementRecord& element, std::int32_t width, std::int32_t height)
{
    const std::int32_t rowBytes = 4 * width;
    const auto size = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height);
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(size));
    if (pixels == nullptr) {
        std::abort();
    }
    for (std::size_t i = 0; i < size; ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 37);
    }
    element.image = QFElementImage{kImageFormatBGRA, width, height, rowBytes, pixels};
}

std::unique_ptr<QFFlareRecord> everyChunk()
{
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = 1;
    QFElementRecord& element = flare->elements[0];
    setElementDefaults(kQFImageSprite, element);
    giveImage(element, 2, 2);
    element.visible = 0;
    element.textureId = 5;
    flare->centreOffsetEnabled = 1;
    flare->centreOffsetX = 0.25f;
    flare->centreOffsetY = -0.125f;
    return flare;
}

std::unique_ptr<QFFlareRecord> tinyImage()
{
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = 2;
    setElementDefaults(kQFSpikeBall, flare->elements[0]);
    setElementDefaults(kQFImageSprite, flare->elements[1]);
    giveImage(flare->elements[1], 1, 1);
    return flare;
}

/// The tiny image declared as 10000 rows of 40000 bytes: more than the
/// data holds and more than a reader may allocate on its word.
bool writeHugeDeclaredImage(const std::filesystem::path& path)
{
    const auto flare = tinyImage();
    std::size_t size = 0;
    flattenedFlareSize(*flare, size);
    std::vector<std::uint8_t> bytes(size);
    FlareBufferWriter out{bytes.data(), bytes.size()};
    if (!flattenFlare(*flare, out)) {
        return false;
    }
    // The image entry ends the data (no element has a texture): its width,
    // height and row bytes stand just before the 4 bytes of the 1 × 1 pixel.
    const std::size_t sizes = bytes.size() - 4 - 12;
    const std::uint8_t huge[12] = {0, 0, 0x27, 0x10, 0, 0, 0x27, 0x10, 0, 0, 0x9C, 0x40};
    std::copy(std::begin(huge), std::end(huge), bytes.begin() + static_cast<std::ptrdiff_t>(sizes));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argc > 0 ? argv[0] : "make_flare_seeds");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const bool written = writeSeed(folder / "empty.qfp", QFFlareRecord{}) &&
                         writeSeed(folder / "every-chunk.qfp", *everyChunk()) &&
                         writeSeed(folder / "tiny-image.qfp", *tinyImage()) &&
                         writeHugeDeclaredImage(folder / "huge-declared-image.qfp");
    if (!written) {
        std::fprintf(stderr, "make_flare_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
