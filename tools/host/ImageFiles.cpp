#include "tools/host/ImageFiles.h"

#include "platform/AtomicFile.h"
#include "platform/UserImageFile.h"
#include "tools/host/PngEncoder.h"
#include "tools/host/RowBands.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

namespace standin {

namespace {

constexpr std::int32_t kLargestSide = 16384;

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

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

/// The host's 16-bit value (white 0x8000, larger values taken as white)
/// on the file's scale (white 0xFFFF), rounded to nearest.
std::uint16_t fileSixteen(std::uint16_t value) noexcept
{
    const std::uint32_t v = std::min<std::uint32_t>(value, 32768u);
    return static_cast<std::uint16_t>((v * 65535u + 16384u) >> 15);
}

/// Row y of a frame in the bitmap's layout: 8-bit blue, green, red, alpha
/// (FreeImage's order on this platform), 16-bit and float red, green,
/// blue, alpha. `to` may be `from` itself: each pixel is read whole before
/// it is written.
void fileRow(const Frame& frame, const std::uint8_t* from, std::uint8_t* to) noexcept
{
    const std::int32_t width = frame.width();
    switch (frame.depth()) {
    case Depth::Bits8:
        for (std::int32_t x = 0; x < width; ++x, from += 4, to += 4) {
            const std::uint8_t a = from[0];
            const std::uint8_t r = from[1];
            const std::uint8_t g = from[2];
            const std::uint8_t b = from[3];
            to[FI_RGBA_RED] = r;
            to[FI_RGBA_GREEN] = g;
            to[FI_RGBA_BLUE] = b;
            to[FI_RGBA_ALPHA] = a;
        }
        break;
    case Depth::Bits16:
        for (std::int32_t x = 0; x < width; ++x, from += 8, to += 8) {
            std::uint16_t argb[4];
            std::memcpy(argb, from, sizeof argb);
            const std::uint16_t rgba[4] = {fileSixteen(argb[1]), fileSixteen(argb[2]), fileSixteen(argb[3]),
                                           fileSixteen(argb[0])};
            std::memcpy(to, rgba, sizeof rgba);
        }
        break;
    case Depth::Float:
        for (std::int32_t x = 0; x < width; ++x, from += 16, to += 16) {
            float argb[4];
            std::memcpy(argb, from, sizeof argb);
            const float rgba[4] = {argb[1], argb[2], argb[3], argb[0]};
            std::memcpy(to, rgba, sizeof rgba);
        }
        break;
    }
}

FREE_IMAGE_TYPE bitmapType(Depth depth) noexcept
{
    switch (depth) {
    case Depth::Bits16:
        return FIT_RGBA16;
    case Depth::Float:
        return FIT_RGBAF;
    case Depth::Bits8:
        break;
    }
    return FIT_BITMAP;
}

/// The frame's pixels as a FreeImage bitmap of the file's kind: 8-bit
/// BGRA, 16-bit RGBA or float RGBA (FreeImage rows run bottom-up).
Bitmap bitmapOf(const Frame& frame)
{
    const int width = frame.width();
    const int height = frame.height();
    Bitmap bitmap(FreeImage_AllocateT(bitmapType(frame.depth()), width, height, pixelBytes(frame.depth()) * 8));
    if (bitmap == nullptr) {
        return bitmap;
    }
    for (int y = 0; y < height; ++y) {
        fileRow(frame, frame.row(y), FreeImage_GetScanLine(bitmap.get(), height - 1 - y));
    }
    return bitmap;
}

/// The frame's own pixels rearranged into the bitmap's layout, and a
/// bitmap that reads them where they are (top row first).
Bitmap bitmapInPlace(Frame& frame)
{
    for (int y = 0; y < frame.height(); ++y) {
        fileRow(frame, frame.row(y), frame.row(y));
    }
    const unsigned bits = static_cast<unsigned>(pixelBytes(frame.depth()) * 8);
    return Bitmap(FreeImage_ConvertFromRawBitsEx(FALSE, frame.row(0), bitmapType(frame.depth()), frame.width(),
                                                 frame.height(), frame.world().rowBytes, bits, FI_RGBA_RED_MASK,
                                                 FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE));
}

/// Whether every pixel of an 8-bit frame has a full alpha.
bool everyAlphaFull(const Frame& frame) noexcept
{
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* pixel = frame.row(y);
        std::uint8_t all = 0xFF;
        for (std::int32_t x = 0; x < frame.width(); ++x, pixel += 4) {
            all &= pixel[0];
        }
        if (all != 0xFF) {
            return false;
        }
    }
    return true;
}

/// zlib's own default level, for a PNG level out of range.
constexpr int kDefaultPngLevel = 6;

/// Row y of an 8- or 16-bit frame as a PNG row: red, green, blue and, with
/// `alpha`, alpha; 16-bit values on the file's scale, big-endian.
void pngRow(const Frame& frame, std::int32_t y, bool alpha, std::span<std::uint8_t> row) noexcept
{
    const std::uint8_t* from = frame.row(y);
    std::uint8_t* to = row.data();
    const std::int32_t width = frame.width();
    if (frame.depth() == Depth::Bits8) {
        for (std::int32_t x = 0; x < width; ++x, from += 4) {
            *to++ = from[1];
            *to++ = from[2];
            *to++ = from[3];
            if (alpha) {
                *to++ = from[0];
            }
        }
        return;
    }
    const auto putSixteen = [&to](std::uint16_t hostValue) {
        const std::uint16_t value = fileSixteen(hostValue);
        *to++ = static_cast<std::uint8_t>(value >> 8);
        *to++ = static_cast<std::uint8_t>(value);
    };
    for (std::int32_t x = 0; x < width; ++x, from += 8) {
        std::uint16_t argb[4];
        std::memcpy(argb, from, sizeof argb);
        putSixteen(argb[1]);
        putSixteen(argb[2]);
        putSixteen(argb[3]);
        if (alpha) {
            putSixteen(argb[0]);
        }
    }
}

/// An 8- or 16-bit frame as a PNG, on every core. An opaque 8-bit frame is
/// written without its alpha channel; a 16-bit frame always keeps it.
bool encodePngFrame(const Frame& frame, std::vector<std::uint8_t>& bytes, std::string& error, int pngLevel)
{
    const bool alpha = frame.depth() != Depth::Bits8 || !everyAlphaFull(frame);
    const PngLayout layout{frame.width(), frame.height(), alpha ? 4 : 3, frame.depth() == Depth::Bits8 ? 8 : 16};
    const int level = pngLevel < 0 || pngLevel > kLargestPngLevel ? kDefaultPngLevel : pngLevel;
    return encodePng(
        layout, [&frame, alpha](std::int32_t y, std::span<std::uint8_t> row) { pngRow(frame, y, alpha, row); },
        level, std::thread::hardware_concurrency(), bytes, error);
}

/// libtiff reports through process-wide handlers that print to the
/// terminal; a TIFF this program writes reports failure by FreeImage's
/// result instead.
void quietLibtiffOnce() noexcept
{
    static const bool quiet = [] {
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
        return true;
    }();
    static_cast<void>(quiet);
}

/// Bytes FreeImage writes through a handle of ours. libtiff aligns each
/// directory by seeking past the end of what it wrote; FreeImage's own
/// memory stream leaves such a gap holding whatever its memory held, so the
/// same frame could be written with a byte that differed from run to run.
/// Here a gap holds zeros.
struct ByteSink {
    std::vector<std::uint8_t>& bytes;
    std::size_t position = 0;

    static ByteSink& of(fi_handle handle) noexcept { return *static_cast<ByteSink*>(handle); }

    static unsigned DLL_CALLCONV read(void* buffer, unsigned size, unsigned count, fi_handle handle)
    {
        ByteSink& sink = of(handle);
        if (size == 0 || sink.position >= sink.bytes.size()) {
            return 0;
        }
        const std::size_t whole = std::min<std::size_t>(count, (sink.bytes.size() - sink.position) / size);
        std::memcpy(buffer, sink.bytes.data() + sink.position, whole * size);
        sink.position += whole * size;
        return static_cast<unsigned>(whole);
    }

    static unsigned DLL_CALLCONV write(void* buffer, unsigned size, unsigned count, fi_handle handle)
    {
        ByteSink& sink = of(handle);
        const std::size_t length = static_cast<std::size_t>(size) * count;
        try {
            if (sink.bytes.size() < sink.position + length) {
                sink.bytes.resize(sink.position + length);
            }
        } catch (const std::bad_alloc&) {
            return 0;
        }
        std::memcpy(sink.bytes.data() + sink.position, buffer, length);
        sink.position += length;
        return count;
    }

    static int DLL_CALLCONV seek(fi_handle handle, long offset, int origin)
    {
        ByteSink& sink = of(handle);
        const long long base = origin == SEEK_SET   ? 0
                               : origin == SEEK_CUR ? static_cast<long long>(sink.position)
                               : origin == SEEK_END ? static_cast<long long>(sink.bytes.size())
                                                    : -1;
        if (base < 0 || base + offset < 0) {
            return -1;
        }
        sink.position = static_cast<std::size_t>(base + offset);
        try {
            // A gap left by a seek past the end holds zeros from here on.
            if (sink.bytes.size() < sink.position) {
                sink.bytes.resize(sink.position);
            }
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return 0;
    }

    static long DLL_CALLCONV tell(fi_handle handle) { return static_cast<long>(of(handle).position); }
};

bool encodeBitmap(FIBITMAP* bitmap, Depth depth, const std::string& path, std::vector<std::uint8_t>& bytes,
                  std::string& error)
{
    if (bitmap == nullptr) {
        error = "out of memory for the output image";
        return false;
    }
    const FREE_IMAGE_FORMAT format = outputFormat(depth, path);
    if (format == FIF_TIFF) {
        quietLibtiffOnce();
    }
    bytes.clear();
    ByteSink sink{bytes};
    FreeImageIO io{&ByteSink::read, &ByteSink::write, &ByteSink::seek, &ByteSink::tell};
    if (!FreeImage_SaveToHandle(format, bitmap, &io, &sink, 0)) {
        bytes.clear();
        error = "cannot encode the image for " + path;
        return false;
    }
    return true;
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
    auto frame = std::make_unique<Frame>(depth, width, height, Frame::Start::uncleared);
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

bool encodeImage(const Frame& frame, const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                 int pngLevel)
{
    if (!canWriteImage(frame.depth(), path, error)) {
        return false;
    }
    if (outputFormat(frame.depth(), path) == FIF_PNG) {
        return encodePngFrame(frame, bytes, error, pngLevel);
    }
    const Bitmap bitmap = bitmapOf(frame);
    return encodeBitmap(bitmap.get(), frame.depth(), path, bytes, error);
}

bool encodeImageInPlace(Frame& frame, const std::string& path, std::vector<std::uint8_t>& bytes,
                        std::string& error, int pngLevel)
{
    if (!canWriteImage(frame.depth(), path, error)) {
        return false;
    }
    if (outputFormat(frame.depth(), path) == FIF_PNG) {
        // The PNG rows are made from the frame as it is.
        return encodePngFrame(frame, bytes, error, pngLevel);
    }
    const Bitmap bitmap = bitmapInPlace(frame);
    return encodeBitmap(bitmap.get(), frame.depth(), path, bytes, error);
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
    auto frame = std::make_unique<Frame>(depth, width, height, Frame::Start::uncleared);
    const std::size_t bytes = static_cast<std::size_t>(pixelBytes(depth));
    const std::size_t rowBytes = bytes * static_cast<std::size_t>(width);
    // Bands of rows on every core: most of the work is the system handing
    // out the frame's fresh pages.
    forEachRowBand(static_cast<std::size_t>(std::max(height, 0)), rowBytes, std::thread::hardware_concurrency(),
                   [&](std::size_t first, std::size_t end) {
        for (auto y = static_cast<std::int32_t>(first); y < static_cast<std::int32_t>(end); ++y) {
            const double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
            // Night-sky blue at the top to a warmer dark at the bottom: one
            // colour a row, set once and copied along it.
            frame->setChannel(0, y, 0, 1.0);
            frame->setChannel(0, y, 1, 0.02 + 0.08 * t);
            frame->setChannel(0, y, 2, 0.03 + 0.04 * t);
            frame->setChannel(0, y, 3, 0.10 - 0.04 * t);
            std::uint8_t* const row = frame->row(y);
            for (std::size_t done = bytes; done < rowBytes; done *= 2) {
                std::memcpy(row + done, row, std::min(done, rowBytes - done));
            }
        }
    });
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
