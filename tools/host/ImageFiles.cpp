#include "tools/host/ImageFiles.h"

#include "platform/AtomicFile.h"
#include "platform/UserImageFile.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace standin {

namespace {

constexpr std::int32_t kLargestSide = 16384;

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const noexcept { FreeImage_CloseMemory(memory); }
};
using Memory = std::unique_ptr<FIMEMORY, MemoryDeleter>;

std::string lowerExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

/// The file format for a frame of `depth` written as `path`; FIF_UNKNOWN
/// when the two do not fit.
FREE_IMAGE_FORMAT outputFormat(Depth depth, const std::string& path)
{
    const bool isFloat = depth == Depth::Float;
    const std::string extension = lowerExtension(path);
    if (path == "-" || extension.empty()) {
        return isFloat ? FIF_EXR : FIF_PNG;
    }
    if (extension == ".png" && !isFloat) {
        return FIF_PNG;
    }
    if (extension == ".tif" || extension == ".tiff") {
        return FIF_TIFF;
    }
    if (extension == ".exr" && isFloat) {
        return FIF_EXR;
    }
    return FIF_UNKNOWN;
}

/// The frame's pixels as a FreeImage bitmap of the file's kind: 8-bit
/// BGRA, 16-bit RGBA or float RGBA (FreeImage rows run bottom-up).
Bitmap bitmapOf(const Frame& frame)
{
    const int width = frame.width();
    const int height = frame.height();
    Bitmap bitmap;
    switch (frame.depth()) {
    case Depth::Bits8:
        bitmap.reset(FreeImage_Allocate(width, height, 32));
        break;
    case Depth::Bits16:
        bitmap.reset(FreeImage_AllocateT(FIT_RGBA16, width, height));
        break;
    case Depth::Float:
        bitmap.reset(FreeImage_AllocateT(FIT_RGBAF, width, height));
        break;
    }
    if (bitmap == nullptr) {
        return bitmap;
    }
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::int32_t ax = x;
            switch (frame.depth()) {
            case Depth::Bits8: {
                BYTE* p = row + 4 * x;
                p[FI_RGBA_RED] = frame.raw8(ax, y, 1);
                p[FI_RGBA_GREEN] = frame.raw8(ax, y, 2);
                p[FI_RGBA_BLUE] = frame.raw8(ax, y, 3);
                p[FI_RGBA_ALPHA] = frame.raw8(ax, y, 0);
                break;
            }
            case Depth::Bits16: {
                // The host's white 0x8000 becomes the file's 0xFFFF.
                auto* p = reinterpret_cast<FIRGBA16*>(row) + x;
                const auto widen = [&](int c) {
                    const double v = std::min<double>(frame.raw16(ax, y, c), 32768.0);
                    return static_cast<WORD>(std::lround(v * 65535.0 / 32768.0));
                };
                p->red = widen(1);
                p->green = widen(2);
                p->blue = widen(3);
                p->alpha = widen(0);
                break;
            }
            case Depth::Float: {
                auto* p = reinterpret_cast<FIRGBAF*>(row) + x;
                p->red = static_cast<float>(frame.channel(ax, y, 1));
                p->green = static_cast<float>(frame.channel(ax, y, 2));
                p->blue = static_cast<float>(frame.channel(ax, y, 3));
                p->alpha = static_cast<float>(frame.channel(ax, y, 0));
                break;
            }
            }
        }
    }
    return bitmap;
}

} // namespace

std::unique_ptr<Frame> readImage(const std::string& path, Depth depth, std::string& error)
{
    const platform::FreeImageBitmap loaded = platform::loadUserImage(path.c_str(), error);
    if (loaded == nullptr) {
        return nullptr;
    }
    const Bitmap rgba(FreeImage_ConvertToRGBAF(loaded.get()));
    if (rgba == nullptr) {
        error = path + " has a pixel type that cannot be converted";
        return nullptr;
    }
    const auto width = static_cast<std::int32_t>(FreeImage_GetWidth(rgba.get()));
    const auto height = static_cast<std::int32_t>(FreeImage_GetHeight(rgba.get()));
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) {
        error = path + " is larger than " + std::to_string(kLargestSide) + " pixels on a side";
        return nullptr;
    }
    auto frame = std::make_unique<Frame>(depth, width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(rgba.get(), height - 1 - y));
        for (std::int32_t x = 0; x < width; ++x) {
            const FIRGBAF& p = row[x];
            frame->setChannel(x, y, 0, p.alpha);
            frame->setChannel(x, y, 1, p.red);
            frame->setChannel(x, y, 2, p.green);
            frame->setChannel(x, y, 3, p.blue);
        }
    }
    return frame;
}

bool canWriteImage(Depth depth, const std::string& path, std::string& error)
{
    if (outputFormat(depth, path) != FIF_UNKNOWN) {
        return true;
    }
    error = depth == Depth::Float ? "float output is written as .exr or .tif"
                                  : "8- and 16-bit output is written as .png or .tif";
    return false;
}

bool encodeImage(const Frame& frame, const std::string& path, std::vector<std::uint8_t>& bytes,
                 std::string& error)
{
    if (!canWriteImage(frame.depth(), path, error)) {
        return false;
    }
    const Bitmap bitmap = bitmapOf(frame);
    const Memory memory(FreeImage_OpenMemory(nullptr, 0));
    if (bitmap == nullptr || memory == nullptr) {
        error = "out of memory for the output image";
        return false;
    }
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_SaveToMemory(outputFormat(frame.depth(), path), bitmap.get(), memory.get(), 0) ||
        !FreeImage_AcquireMemory(memory.get(), &data, &size)) {
        error = "cannot encode the image for " + path;
        return false;
    }
    bytes.assign(data, data + size);
    return true;
}

bool writeImage(const Frame& frame, const std::string& path, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    if (!encodeImage(frame, path, bytes, error)) {
        return false;
    }
    if (const std::error_code failure = platform::writeFileAtomically(path, bytes); failure) {
        error = "cannot write " + path + ": " + failure.message();
        return false;
    }
    return true;
}

std::unique_ptr<Frame> gradientFrame(Depth depth, std::int32_t width, std::int32_t height)
{
    auto frame = std::make_unique<Frame>(depth, width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        const double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
        // Night-sky blue at the top to a warmer dark at the bottom.
        const double red = 0.02 + 0.08 * t;
        const double green = 0.03 + 0.04 * t;
        const double blue = 0.10 - 0.04 * t;
        for (std::int32_t x = 0; x < width; ++x) {
            frame->setChannel(x, y, 0, 1.0);
            frame->setChannel(x, y, 1, red);
            frame->setChannel(x, y, 2, green);
            frame->setChannel(x, y, 3, blue);
        }
    }
    return frame;
}

std::unique_ptr<Frame> makeLayerFrame(const SceneLayer& layer, Depth depth, std::int32_t width,
                                      std::int32_t height, std::string& error)
{
    if (layer.isLight()) {
        error = "\"" + layer.name + "\" is a light";
        return nullptr;
    }
    if (!layer.image.empty()) {
        return readImage(layer.image, depth, error);
    }
    const std::int32_t w = layer.width > 0 ? layer.width : width;
    const std::int32_t h = layer.height > 0 ? layer.height : height;
    if (w < 1 || h < 1 || w > kLargestSide || h > kLargestSide) {
        error = "layer \"" + layer.name + "\" has no size";
        return nullptr;
    }
    auto frame = std::make_unique<Frame>(depth, w, h);
    if (layer.solid) {
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                frame->setChannel(x, y, 0, (*layer.solid)[3]);
                for (int c = 1; c < 4; ++c) {
                    frame->setChannel(x, y, c, (*layer.solid)[static_cast<std::size_t>(c - 1)]);
                }
            }
        }
        return frame;
    }
    const double radius2 = layer.spotRadius * layer.spotRadius;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const double dx = x - layer.spotX;
            const double dy = y - layer.spotY;
            if (dx * dx + dy * dy <= radius2) {
                for (int c = 0; c < 4; ++c) {
                    frame->setChannel(x, y, c, 1.0);
                }
            }
        }
    }
    return frame;
}

} // namespace standin
