// Writes the seed inputs of the fuzz targets, one folder per target under
// the folder given:
//   fuzz_flare_reader/   an empty flare, one element with every chunk, a
//                        tiny image, a header that declares a pixel block
//                        far larger than the data, a hundred elements and
//                        the built-in default flare (full-size presets);
//   fuzz_sequence_data/  the road byte, then flattened data of the default
//                        flare and of a hundred elements, data of the live
//                        size that looks live, and Premiere Pro's earlier
//                        live layout in a handle of that size;
//   fuzz_user_images/    small images in the formats FreeImage writes
//                        (OpenEXR in several compressions, TIFF in several
//                        layouts), tiled OpenEXR, SGI and DDS by hand.
//
//   make_fuzz_seeds DIR

#include "flare/DefaultFlareData.h"
#include "flare/FlareFormat.h"
#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"
#include "platform/FourCC.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

/// Bytes of an instance's live sequence data.
constexpr std::size_t kLiveBytes = 0x4800;

bool writeFile(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

/// The road byte of fuzz_sequence_data (0 After Effects, 1 Premiere Pro)
/// and the handle's bytes.
bool writeSequenceSeed(const fs::path& path, std::uint8_t road, std::span<const std::uint8_t> handle)
{
    Bytes bytes{road};
    bytes.insert(bytes.end(), handle.begin(), handle.end());
    return writeFile(path, bytes);
}

Bytes flatten(const QFFlareRecord& flare)
{
    std::size_t size = 0;
    if (!flattenedFlareSize(flare, size)) {
        std::abort();
    }
    Bytes bytes(size);
    FlareBufferWriter out{bytes.data(), bytes.size()};
    if (!flattenFlare(flare, out)) {
        std::abort();
    }
    return bytes;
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

/// A flare of every slot: each element type in turn, every third with an
/// image, textures, hidden elements and the centre offset.
std::unique_ptr<QFFlareRecord> hundredElements()
{
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = kMaxElements;
    for (std::int32_t i = 0; i < kMaxElements; ++i) {
        QFElementRecord& element = flare->elements[i];
        setElementDefaults(static_cast<std::int16_t>(i % 30), element);
        if (i % 3 == 0) {
            giveImage(element, 4 + i % 5, 3 + i % 4);
        }
        element.textureId = i % (kLastTextureId + 1);
        element.visible = i % 7 == 0 ? 0 : 1;
    }
    flare->centreOffsetEnabled = 1;
    flare->centreOffsetX = 0.5f;
    return flare;
}

/// The tiny image declared as 10000 rows of 40000 bytes: more than the
/// data holds and more than a reader may allocate on its word.
Bytes hugeDeclaredImage()
{
    Bytes bytes = flatten(*tinyImage());
    // The image entry ends the data (no element has a texture): its width,
    // height and row bytes stand just before the 4 bytes of the 1 × 1 pixel.
    const std::size_t sizes = bytes.size() - 4 - 12;
    const std::uint8_t huge[12] = {0, 0, 0x27, 0x10, 0, 0, 0x27, 0x10, 0, 0, 0x9C, 0x40};
    std::copy(std::begin(huge), std::end(huge), bytes.begin() + static_cast<std::ptrdiff_t>(sizes));
    return bytes;
}

/// Flattened sequence data: the version word 00 01 00 06 and the flare.
Bytes flattenedSequence(std::span<const std::uint8_t> flare)
{
    Bytes bytes = {0x00, 0x01, 0x00, 0x06};
    bytes.insert(bytes.end(), flare.begin(), flare.end());
    return bytes;
}

/// Bytes of the live size that carry everything live data has: state word
/// 0, the live tag and a flare record whose image pointers point nowhere.
Bytes lookalikeLiveData()
{
    Bytes bytes(kLiveBytes, 0);
    const std::uint32_t tag = platform::fourCC("OrvL");
    std::memcpy(bytes.data() + 4, &tag, sizeof(tag));
    const auto flare = hundredElements();
    for (std::int32_t i = 0; i < flare->count; ++i) {
        std::free(flare->elements[i].image.imagePixels);
        flare->elements[i].image.imagePixels =
            reinterpret_cast<std::uint8_t*>(std::uintptr_t{0x5EED0000} + 0x100u * static_cast<unsigned>(i));
    }
    std::memcpy(bytes.data() + 8, static_cast<const void*>(flare.get()), sizeof(QFFlareRecord));
    for (std::int32_t i = 0; i < flare->count; ++i) {
        flare->elements[i].image.imagePixels = nullptr;
    }
    return bytes;
}

/// Premiere Pro's earlier live layout (state word 0, a little-endian count,
/// 120-byte slots, the centre offset) in a handle of the live size.
Bytes premiereLayoutInALiveHandle()
{
    Bytes bytes(kLiveBytes, 0);
    bytes[4] = 100;
    for (std::size_t slot = 0; slot < 100; ++slot) {
        const float values[7] = {1.0f, 0.5f, 15.0f, 0.25f, 0.1f * static_cast<float>(slot), 2.0f, 0.0f};
        std::memcpy(bytes.data() + 8 + 120 * slot, values, sizeof(values));
        bytes[8 + 120 * slot + 28] = static_cast<std::uint8_t>(slot % 30);
    }
    return bytes;
}

bool writeFlareSeeds(const fs::path& folder)
{
    const std::span<const std::uint8_t> defaultFlare = defaultFlareData();
    return writeFile(folder / "empty.qfp", flatten(QFFlareRecord{})) &&
           writeFile(folder / "every-chunk.qfp", flatten(*everyChunk())) &&
           writeFile(folder / "tiny-image.qfp", flatten(*tinyImage())) &&
           writeFile(folder / "huge-declared-image.qfp", hugeDeclaredImage()) &&
           writeFile(folder / "hundred-elements.qfp", flatten(*hundredElements())) &&
           writeFile(folder / "default-flare.qfp", defaultFlare);
}

bool writeSequenceSeeds(const fs::path& folder)
{
    return writeSequenceSeed(folder / "flattened-default-flare.bin", 0, flattenedSequence(defaultFlareData())) &&
           writeSequenceSeed(folder / "flattened-hundred-elements.bin", 1,
                             flattenedSequence(flatten(*hundredElements()))) &&
           writeSequenceSeed(folder / "lookalike-live-data.bin", 0, lookalikeLiveData()) &&
           writeSequenceSeed(folder / "lookalike-live-data-premiere.bin", 1, lookalikeLiveData()) &&
           writeSequenceSeed(folder / "premiere-layout-live-size.bin", 1, premiereLayoutInALiveHandle());
}

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

/// A small picture of `type` and `bits` with a gradient in every byte.
Bitmap picture(FREE_IMAGE_TYPE type, int bits, int width = 13, int height = 9)
{
    Bitmap bitmap(FreeImage_AllocateT(type, width, height, bits));
    if (bitmap == nullptr) {
        std::abort();
    }
    const unsigned pitch = FreeImage_GetPitch(bitmap.get());
    BYTE* bytes = FreeImage_GetBits(bitmap.get());
    for (unsigned i = 0; i < pitch * FreeImage_GetHeight(bitmap.get()); ++i) {
        bytes[i] = static_cast<BYTE>(i * 29 + 7);
    }
    if (type == FIT_RGBAF || type == FIT_RGBF || type == FIT_FLOAT) {
        auto* floats = reinterpret_cast<float*>(bytes);
        for (unsigned i = 0; i < pitch * FreeImage_GetHeight(bitmap.get()) / 4; ++i) {
            floats[i] = static_cast<float>(i % 17) / 16.0f;
        }
    }
    return bitmap;
}

/// A tiled OpenEXR file, which FreeImage reads but cannot write: 8 x 4
/// pixels of one uncompressed half channel "Y" in two tiles of 4 x 4.
Bytes tiledExr()
{
    Bytes bytes;
    const auto word = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    const auto text = [&](const char* characters) {
        bytes.insert(bytes.end(), characters, characters + std::strlen(characters) + 1);
    };
    const auto attribute = [&](const char* name, const char* type, std::uint32_t size) {
        text(name);
        text(type);
        word(size);
    };
    constexpr std::uint32_t kOne = 0x3F800000; // 1.0f
    word(20000630);
    word(2 | 0x200); // version 2, tiled
    attribute("channels", "chlist", 19);
    text("Y");
    for (const std::uint32_t value : {1u, 0u, 1u, 1u}) { // half, not linear, sampled at every pixel
        word(value);
    }
    bytes.push_back(0);
    attribute("compression", "compression", 1);
    bytes.push_back(0);
    for (const char* window : {"dataWindow", "displayWindow"}) {
        attribute(window, "box2i", 16);
        for (const std::uint32_t value : {0u, 0u, 7u, 3u}) {
            word(value);
        }
    }
    attribute("lineOrder", "lineOrder", 1);
    bytes.push_back(0);
    attribute("pixelAspectRatio", "float", 4);
    word(kOne);
    attribute("screenWindowCenter", "v2f", 8);
    word(0);
    word(0);
    attribute("screenWindowWidth", "float", 4);
    word(kOne);
    attribute("tiles", "tiledesc", 9);
    word(4);
    word(4);
    bytes.push_back(0); // one level
    bytes.push_back(0); // the end of the header
    // Each tile: its x, y, level x, level y, data size, then 16 halfs.
    constexpr std::uint32_t kTileBytes = 20 + 32;
    const auto table = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t tile = 0; tile < 2; ++tile) {
        word(table + 16 + tile * kTileBytes);
        word(0);
    }
    for (std::uint32_t tile = 0; tile < 2; ++tile) {
        for (const std::uint32_t value : {tile, 0u, 0u, 0u, 32u}) {
            word(value);
        }
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint32_t half = 0x3000 + 0x100 * ((i + tile) % 12); // 0.125 to about 0.9
            bytes.push_back(static_cast<std::uint8_t>(half));
            bytes.push_back(static_cast<std::uint8_t>(half >> 8));
        }
    }
    return bytes;
}

/// Big-endian and little-endian numbers of a hand-made header.
void putBigEndian(Bytes& bytes, std::uint32_t value, int size)
{
    for (int i = size - 1; i >= 0; --i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void putLittleEndian(Bytes& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

/// An uncompressed SGI image of 5 x 3 pixels in 3 channels, planes one
/// after another.
Bytes sgiImage()
{
    Bytes bytes;
    putBigEndian(bytes, 474, 2);
    bytes.push_back(0); // uncompressed
    bytes.push_back(1); // a byte per channel
    for (const std::uint32_t value : {3u, 5u, 3u, 3u}) { // dimensions, x, y, z
        putBigEndian(bytes, value, 2);
    }
    putBigEndian(bytes, 0, 4);
    putBigEndian(bytes, 255, 4);
    bytes.resize(512, 0);
    for (std::uint32_t i = 0; i < 5 * 3 * 3; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 17));
    }
    return bytes;
}

/// An uncompressed 24-bit DDS image of 4 x 2 pixels.
Bytes ddsImage()
{
    Bytes bytes{'D', 'D', 'S', ' '};
    putLittleEndian(bytes, 124, 4);
    putLittleEndian(bytes, 0x100F, 4); // caps, height, width, pitch, pixel format
    putLittleEndian(bytes, 2, 4);      // height
    putLittleEndian(bytes, 4, 4);      // width
    putLittleEndian(bytes, 12, 4);     // pitch
    bytes.resize(4 + 72, 0);
    // The pixel format: its size, RGB, 24 bits and the masks.
    for (const std::uint32_t value : {32u, 0x40u, 0u, 24u, 0xFF0000u, 0xFF00u, 0xFFu, 0u}) {
        putLittleEndian(bytes, value, 4);
    }
    putLittleEndian(bytes, 0x1000, 4); // a texture
    bytes.resize(128, 0);
    for (std::uint32_t i = 0; i < 4 * 2 * 3; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 11));
    }
    return bytes;
}

bool writeImageSeeds(const fs::path& folder)
{
    struct Seed {
        const char* name;
        FREE_IMAGE_FORMAT format;
        FREE_IMAGE_TYPE type;
        int bits;
        int flags;
    };
    const Seed seeds[] = {
        {"rgba8.png", FIF_PNG, FIT_BITMAP, 32, 0},     {"rgb16.png", FIF_PNG, FIT_RGB16, 48, 0},
        {"grey8.png", FIF_PNG, FIT_BITMAP, 8, 0},      {"rgb8.tif", FIF_TIFF, FIT_BITMAP, 24, TIFF_ADOBE_DEFLATE},
        {"grey16.tif", FIF_TIFF, FIT_UINT16, 16, 0},   {"rgbaf.tif", FIF_TIFF, FIT_RGBAF, 128, 0},
        {"rgb8.bmp", FIF_BMP, FIT_BITMAP, 24, 0},      {"rgb8.jpg", FIF_JPEG, FIT_BITMAP, 24, JPEG_QUALITYGOOD},
        {"rgbaf-piz.exr", FIF_EXR, FIT_RGBAF, 128, 0}, {"rgbaf-none.exr", FIF_EXR, FIT_RGBAF, 128, EXR_NONE},
        {"rgbf-zip.exr", FIF_EXR, FIT_RGBF, 96, EXR_ZIP | EXR_FLOAT},
        {"grey-pxr24.exr", FIF_EXR, FIT_FLOAT, 32, EXR_PXR24}, {"rgbaf-b44.exr", FIF_EXR, FIT_RGBAF, 128, EXR_B44},
        {"rgba16.tif", FIF_TIFF, FIT_RGBA16, 64, TIFF_LZW},    {"greyf.tif", FIF_TIFF, FIT_FLOAT, 32, TIFF_NONE},
        {"cmyk.tif", FIF_TIFF, FIT_BITMAP, 32, TIFF_CMYK},     {"rgb8.tga", FIF_TARGA, FIT_BITMAP, 24, TARGA_SAVE_RLE},
        {"rgb8.ppm", FIF_PPMRAW, FIT_BITMAP, 24, 0},           {"grey8.pgm", FIF_PGM, FIT_BITMAP, 8, PNM_SAVE_ASCII},
        {"rgbf.pfm", FIF_PFM, FIT_RGBF, 96, 0},                {"rgbf.hdr", FIF_HDR, FIT_RGBF, 96, 0},
        {"rgb8.xpm", FIF_XPM, FIT_BITMAP, 24, 0},              {"rgba8.webp", FIF_WEBP, FIT_BITMAP, 32, WEBP_LOSSLESS},
    };
    for (const Seed& seed : seeds) {
        const Bitmap bitmap = picture(seed.type, seed.bits);
        if (!FreeImage_Save(seed.format, bitmap.get(), (folder / seed.name).c_str(), seed.flags)) {
            return false;
        }
    }
    // JPEG 2000 wants some 32 pixels a side for its resolution levels.
    const Bitmap wide = picture(FIT_BITMAP, 24, 40, 32);
    const Bitmap wide16 = picture(FIT_RGB16, 48, 40, 32);
    if (!FreeImage_Save(FIF_J2K, wide.get(), (folder / "rgb8.j2k").c_str(), 0) ||
        !FreeImage_Save(FIF_JP2, wide16.get(), (folder / "rgb16.jp2").c_str(), 0)) {
        return false;
    }
    // An icon is square.
    const Bitmap icon = picture(FIT_BITMAP, 32, 16, 16);
    if (!FreeImage_Save(FIF_ICO, icon.get(), (folder / "rgba8.ico").c_str(), 0)) {
        return false;
    }
    // A palette image, as GIF and TIFF hold it.
    const Bitmap colours = picture(FIT_BITMAP, 24);
    const Bitmap palette(FreeImage_ColorQuantizeEx(colours.get(), FIQ_WUQUANT, 16));
    if (palette == nullptr || !FreeImage_Save(FIF_GIF, palette.get(), (folder / "palette.gif").c_str(), 0) ||
        !FreeImage_Save(FIF_TIFF, palette.get(), (folder / "palette.tif").c_str(), TIFF_PACKBITS)) {
        return false;
    }
    return writeFile(folder / "grey-tiled.exr", tiledExr()) && writeFile(folder / "rgb.sgi", sgiImage()) &&
           writeFile(folder / "rgb.dds", ddsImage());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argc > 0 ? argv[0] : "make_fuzz_seeds");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path flares = root / "fuzz_flare_reader";
    const fs::path sequences = root / "fuzz_sequence_data";
    const fs::path images = root / "fuzz_user_images";
    std::error_code error;
    for (const fs::path& folder : {flares, sequences, images}) {
        fs::create_directories(folder, error);
    }
    FreeImage_Initialise(FALSE);
    const bool written = writeFlareSeeds(flares) && writeSequenceSeeds(sequences) && writeImageSeeds(images);
    FreeImage_DeInitialise();
    if (!written) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
