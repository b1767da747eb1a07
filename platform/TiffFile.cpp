#include "platform/TiffFile.h"

#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace platform {

namespace {

/// The most libtiff may reserve at once for a file (a strip's compressed or
/// decoded bytes): far more than any strip of the largest image a user
/// hands in needs, far less than what a damaged count can claim.
constexpr tmsize_t kLargestLibtiffBlock = tmsize_t{256} << 20;

/// The longest scan line and the largest tile decoded here: a scan line
/// of the largest side in four floats takes 256 KB, and tiles are some
/// hundreds of pixels a side.
constexpr std::uint64_t kLargestLineBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kLargestTileBytes = std::uint64_t{256} << 20;

// ---- The file as libtiff reads it --------------------------------------------------

/// Read with pread from `fd` at `offset`: nothing else moves the offset, and
/// a file cut short while mapped cannot fault the process.
struct Source {
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

tmsize_t readSource(thandle_t handle, void* buffer, tmsize_t size)
{
    Source& source = *static_cast<Source*>(handle);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    tmsize_t done = 0;
    while (done < size && source.offset < source.size) {
        const ssize_t got = ::pread(source.fd, bytes + done, static_cast<std::size_t>(size - done),
                                    static_cast<off_t>(source.offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return done > 0 ? done : (got < 0 ? -1 : 0);
        }
        done += got;
        source.offset += static_cast<std::uint64_t>(got);
    }
    return done;
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekSource(thandle_t handle, toff_t offset, int whence)
{
    Source& source = *static_cast<Source*>(handle);
    std::uint64_t base = 0;
    switch (whence) {
    case SEEK_SET: break;
    case SEEK_CUR: base = source.offset; break;
    case SEEK_END: base = source.size; break;
    default: return static_cast<toff_t>(-1);
    }
    // A move backwards comes as an offset wrapped round 2^64. Beyond the
    // end of the file reads find nothing; past what pread can address they
    // are refused.
    const std::uint64_t target = base + offset;
    if (target > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return static_cast<toff_t>(-1);
    }
    source.offset = target;
    return source.offset;
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sourceSize(thandle_t handle)
{
    return static_cast<Source*>(handle)->size;
}

int mapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

// ---- libtiff's messages ------------------------------------------------------------

/// A message as one line that cannot act on a terminal (a message may quote
/// bytes of the file).
std::string printable(std::string line)
{
    std::replace_if(line.begin(), line.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, '?');
    return line;
}

std::string printed(const char* format, va_list arguments)
{
    char text[512];
    const int length = std::vsnprintf(text, sizeof(text), format, arguments);
    if (length < 0) {
        return {};
    }
    return printable(std::string(text, std::min(static_cast<std::size_t>(length), sizeof(text) - 1)));
}

int keepFirstError(TIFF*, void* firstError, const char*, const char* format, va_list arguments)
{
    auto& kept = *static_cast<std::string*>(firstError);
    if (kept.empty()) {
        kept = printed(format, arguments);
    }
    return 1; // handled: the process-wide handlers never see it
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const noexcept { TIFFOpenOptionsFree(options); }
};

// ---- What the pixels are and what they become ----------------------------------------

enum class Route {
    Samples, ///< 8-bit, 16-bit and float grey or RGB, with or without alpha, kept as they are
    Rgba,    ///< everything else, through libtiff's conversion to 8-bit RGBA
};

struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Route route = Route::Rgba;
    bool tiled = false;
    bool separatePlanes = false;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t sampleBytes = 1; ///< in the file: 1, 2 (an integer or a half float) or 4
    bool floats = false;
    int usedSamples = 1; ///< 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
};

/// The bitmap a layout becomes: its type, its values per pixel ("slots")
/// and the file sample each slot takes.
struct Target {
    FREE_IMAGE_TYPE type = FIT_BITMAP;
    int bitsPerPixel = 32;
    int slots = 4;
    int slotBytes = 1;
    std::array<int, 4> sourceOfSlot{};
};

Target targetOf(const Layout& layout)
{
    if (layout.route == Route::Rgba) {
        return {};
    }
    const auto colour = [&](int channel) { return layout.usedSamples >= 3 ? channel : 0; };
    const int alpha = layout.usedSamples == 4 ? 3 : 1;
    const bool withAlpha = layout.usedSamples % 2 == 0;
    const bool grey = layout.usedSamples == 1;
    Target target;
    target.slots = grey ? 1 : (withAlpha ? 4 : 3);
    if (layout.sampleBytes == 1) {
        target.type = FIT_BITMAP;
        target.slotBytes = 1;
        // FreeImage's own byte order for colour.
        target.sourceOfSlot[FI_RGBA_RED] = colour(0);
        target.sourceOfSlot[FI_RGBA_GREEN] = colour(1);
        target.sourceOfSlot[FI_RGBA_BLUE] = colour(2);
        target.sourceOfSlot[FI_RGBA_ALPHA] = alpha;
        if (grey) {
            target.sourceOfSlot[0] = 0;
        }
    } else {
        target.slotBytes = layout.floats ? 4 : 2;
        if (layout.floats) {
            target.type = grey ? FIT_FLOAT : (withAlpha ? FIT_RGBAF : FIT_RGBF);
        } else {
            target.type = grey ? FIT_UINT16 : (withAlpha ? FIT_RGBA16 : FIT_RGB16);
        }
        target.sourceOfSlot = {colour(0), colour(1), colour(2), alpha};
    }
    target.bitsPerPixel = target.slots * target.slotBytes * 8;
    return target;
}

std::string sampleKind(std::uint16_t format)
{
    switch (format) {
    case SAMPLEFORMAT_IEEEFP: return "float";
    case SAMPLEFORMAT_INT: return "signed integer";
    case SAMPLEFORMAT_COMPLEXINT:
    case SAMPLEFORMAT_COMPLEXIEEEFP: return "complex";
    default: return "format " + std::to_string(format);
    }
}

std::string colourModel(std::uint16_t photometric)
{
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: return "grey";
    case PHOTOMETRIC_RGB: return "RGB";
    case PHOTOMETRIC_PALETTE: return "a palette";
    case PHOTOMETRIC_SEPARATED: return "CMYK";
    case PHOTOMETRIC_YCBCR: return "YCbCr";
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: return "L*a*b*";
    default: return "colour model " + std::to_string(photometric);
    }
}

/// Bytes of the file's samples per pixel in one plane.
std::uint64_t planePixelBytes(const Layout& layout)
{
    return std::uint64_t{layout.sampleBytes} * (layout.separatePlanes ? 1u : layout.samplesPerPixel);
}

/// Whether libtiff's scan lines or tiles hold exactly the samples the
/// layout says, within the bounds above.
bool blocksMatch(TIFF* tiff, const Layout& layout, std::string& problem)
{
    if (!layout.tiled) {
        const std::uint64_t expected = layout.width * planePixelBytes(layout);
        if (expected > kLargestLineBytes || static_cast<std::uint64_t>(TIFFScanlineSize64(tiff)) != expected) {
            problem = "its scan lines do not hold " + std::to_string(layout.width) + " pixels of its samples";
            return false;
        }
        return true;
    }
    std::uint32_t tileWidth = 0;
    std::uint32_t tileLength = 0;
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength) ||
        tileWidth < 1 || tileLength < 1) {
        problem = "it is tiled but its tiles have no size";
        return false;
    }
    const std::uint64_t rowBytes = tileWidth * planePixelBytes(layout);
    if (rowBytes * tileLength > kLargestTileBytes ||
        static_cast<std::uint64_t>(TIFFTileRowSize64(tiff)) != rowBytes ||
        static_cast<std::uint64_t>(TIFFTileSize64(tiff)) < rowBytes * tileLength) {
        problem = "its tiles of " + std::to_string(tileWidth) + "x" + std::to_string(tileLength) +
                  " pixels do not hold their samples";
        return false;
    }
    return true;
}

/// What the first directory says the pixels are; false with `problem` set
/// for pixels this reader does not decode.
bool readLayout(TIFF* tiff, Layout& layout, std::string& problem)
{
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height) || layout.width < 1 || layout.height < 1) {
        problem = "its image has no pixels";
        return false;
    }
    std::uint16_t bits = 1;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = 0xFFFF; // none: libtiff's colour conversion guesses
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    layout.tiled = TIFFIsTiled(tiff) != 0;
    layout.separatePlanes = planar == PLANARCONFIG_SEPARATE;

    const bool integers = format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID;
    const bool floats = format == SAMPLEFORMAT_IEEEFP;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && layout.samplesPerPixel >= 1;
    const bool rgb = photometric == PHOTOMETRIC_RGB && layout.samplesPerPixel >= 3;
    const bool keptBits = (integers && (bits == 8 || bits == 16)) || (floats && (bits == 16 || bits == 32));
    if ((grey || rgb) && keptBits) {
        layout.route = Route::Samples;
        layout.sampleBytes = static_cast<std::uint16_t>(bits / 8);
        layout.floats = floats;
        layout.usedSamples = rgb ? std::min<int>(layout.samplesPerPixel, 4) : std::min<int>(layout.samplesPerPixel, 2);
        return blocksMatch(tiff, layout, problem);
    }
    if (!integers) {
        problem = "it holds " + std::to_string(bits) + "-bit " + sampleKind(format) + " samples of " +
                  colourModel(photometric) + ", which this reader does not decode";
        return false;
    }
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message)) {
        problem = printable(message);
        return false;
    }
    layout.route = Route::Rgba;
    return true;
}

// ---- Decoding ---------------------------------------------------------------------

float halfToFloat(std::uint16_t half) noexcept
{
    const std::uint32_t sign = std::uint32_t{half & 0x8000u} << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1Fu;
    const std::uint32_t mantissa = half & 0x3FFu;
    if (exponent == 0) {
        // Zero or subnormal: mantissa × 2^-24.
        const float magnitude = static_cast<float>(mantissa) * 0x1p-24f;
        return sign != 0 ? -magnitude : magnitude;
    }
    // Infinities and NaNs keep their all-ones exponent; others are rebased
    // from 15 to 127.
    const std::uint32_t bits =
        sign | (exponent == 0x1F ? 0x7F800000u : (exponent + 112) << 23) | (mantissa << 13);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

/// Puts `count` pixels of the file's samples into a bitmap row from pixel
/// `x` on: `samples` holds `stride` samples a pixel, the first being
/// sample `first` of the file's pixel (all of a pixel's samples when they
/// are contiguous, one plane's when they are separate).
void placeSamples(const Layout& layout, const Target& target, const std::uint8_t* samples, int stride, int first,
                  std::uint32_t x, std::uint32_t count, std::uint8_t* row)
{
    const std::size_t inBytes = layout.sampleBytes;
    const std::size_t inStep = inBytes * static_cast<std::size_t>(stride);
    const std::size_t pixelBytes = static_cast<std::size_t>(target.slots * target.slotBytes);
    for (int slot = 0; slot < target.slots; ++slot) {
        const int sample = target.sourceOfSlot[static_cast<std::size_t>(slot)] - first;
        if (sample < 0 || sample >= stride) {
            continue;
        }
        const std::uint8_t* in = samples + static_cast<std::size_t>(sample) * inBytes;
        std::uint8_t* out = row + x * pixelBytes + static_cast<std::size_t>(slot * target.slotBytes);
        if (layout.floats && inBytes == 2) {
            for (std::uint32_t i = 0; i < count; ++i, in += inStep, out += pixelBytes) {
                std::uint16_t half = 0;
                std::memcpy(&half, in, sizeof(half));
                const float value = halfToFloat(half);
                std::memcpy(out, &value, sizeof(value));
            }
            continue;
        }
        for (std::uint32_t i = 0; i < count; ++i, in += inStep, out += pixelBytes) {
            std::memcpy(out, in, inBytes);
        }
    }
}

/// The bitmap row of the file's row `y` (FreeImage keeps the bottom row
/// first).
std::uint8_t* bitmapRow(FIBITMAP* bitmap, const Layout& layout, std::uint32_t y)
{
    return FreeImage_GetScanLine(bitmap, static_cast<int>(layout.height - 1 - y));
}

/// The planes read and the samples a pixel has in each.
int planeCount(const Layout& layout)
{
    return layout.separatePlanes ? layout.usedSamples : 1;
}

int planeStride(const Layout& layout)
{
    return layout.separatePlanes ? 1 : layout.samplesPerPixel;
}

bool readStrips(TIFF* tiff, const Layout& layout, const Target& target, FIBITMAP* bitmap)
{
    std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
    for (int plane = 0; plane < planeCount(layout); ++plane) {
        for (std::uint32_t y = 0; y < layout.height; ++y) {
            if (TIFFReadScanline(tiff, line.data(), y, static_cast<std::uint16_t>(plane)) < 0) {
                return false;
            }
            placeSamples(layout, target, line.data(), planeStride(layout), layout.separatePlanes ? plane : 0, 0,
                         layout.width, bitmapRow(bitmap, layout, y));
        }
    }
    return true;
}

bool readTiles(TIFF* tiff, const Layout& layout, const Target& target, FIBITMAP* bitmap)
{
    std::uint32_t tileWidth = 0;
    std::uint32_t tileLength = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    const auto rowBytes = static_cast<std::size_t>(TIFFTileRowSize64(tiff));
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize64(tiff)));
    for (int plane = 0; plane < planeCount(layout); ++plane) {
        for (std::uint32_t top = 0; top < layout.height; top += std::min(tileLength, layout.height - top)) {
            for (std::uint32_t left = 0; left < layout.width; left += std::min(tileWidth, layout.width - left)) {
                if (TIFFReadTile(tiff, tile.data(), left, top, 0, static_cast<std::uint16_t>(plane)) < 0) {
                    return false;
                }
                const std::uint32_t rows = std::min(tileLength, layout.height - top);
                const std::uint32_t columns = std::min(tileWidth, layout.width - left);
                for (std::uint32_t r = 0; r < rows; ++r) {
                    placeSamples(layout, target, tile.data() + r * rowBytes, planeStride(layout),
                                 layout.separatePlanes ? plane : 0, left, columns, bitmapRow(bitmap, layout, top + r));
                }
            }
        }
    }
    return true;
}

/// Through libtiff's colour conversion, straight into the bitmap: its
/// packed A, B, G, R words with the bottom row first are FreeImage's
/// 32-bit rows once red and blue trade places.
bool readRgba(TIFF* tiff, const Layout& layout, FIBITMAP* bitmap, std::string& problem)
{
    if (FreeImage_GetPitch(bitmap) != std::uint64_t{layout.width} * 4) {
        problem = "its rows do not fit a 32-bit bitmap";
        return false;
    }
    char message[1024] = {};
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tiff, 1, message)) {
        problem = printable(message);
        return false;
    }
    image.req_orientation = ORIENTATION_BOTLEFT;
    std::uint8_t* const bits = FreeImage_GetBits(bitmap);
    const int read = TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(bits), layout.width, layout.height);
    TIFFRGBAImageEnd(&image);
    if (read == 0) {
        return false;
    }
    const std::size_t pixels = std::size_t{layout.width} * layout.height;
    for (std::uint8_t* pixel = bits; pixel != bits + 4 * pixels; pixel += 4) {
        const std::array<std::uint8_t, 4> rgba{pixel[0], pixel[1], pixel[2], pixel[3]};
        pixel[FI_RGBA_RED] = rgba[0];
        pixel[FI_RGBA_GREEN] = rgba[1];
        pixel[FI_RGBA_BLUE] = rgba[2];
        pixel[FI_RGBA_ALPHA] = rgba[3];
    }
    return true;
}

} // namespace

struct TiffFile::State {
    std::string path;
    Source source;
    std::string firstError; ///< libtiff's first error about this file
    TIFF* tiff = nullptr;
    Layout layout;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        if (tiff != nullptr) {
            TIFFClose(tiff);
        }
    }

    std::string refusal(const std::string& problem) const
    {
        const std::string why = !problem.empty() ? problem : (!firstError.empty() ? firstError : "it is damaged");
        return "cannot read " + path + " as TIFF: " + why;
    }
};

TiffFile::TiffFile(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}

TiffFile::~TiffFile() = default;

std::unique_ptr<TiffFile> TiffFile::open(int fd, const std::string& path, std::string& error)
{
    auto state = std::make_unique<State>();
    state->path = path;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    state->source = {fd, static_cast<std::uint64_t>(info.st_size), 0};
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (options == nullptr) {
        error = "cannot read " + path + ": out of memory";
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepFirstError, &state->firstError);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kLargestLibtiffBlock);
    state->tiff = TIFFClientOpenExt(path.c_str(), "r", &state->source, readSource, writeNothing, seekSource,
                                    closeNothing, sourceSize, mapNothing, unmapNothing, options.get());
    std::string problem;
    if (state->tiff == nullptr || !state->firstError.empty() || !readLayout(state->tiff, state->layout, problem)) {
        error = state->refusal(problem);
        return nullptr;
    }
    return std::unique_ptr<TiffFile>(new TiffFile(std::move(state)));
}

std::uint32_t TiffFile::width() const noexcept
{
    return state_->layout.width;
}

std::uint32_t TiffFile::height() const noexcept
{
    return state_->layout.height;
}

FreeImageBitmap TiffFile::decode(std::string& error)
{
    State& state = *state_;
    const Layout& layout = state.layout;
    constexpr auto kWidest = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    const Target target = targetOf(layout);
    FreeImageBitmap bitmap(layout.width > kWidest || layout.height > kWidest
                               ? nullptr
                               : FreeImage_AllocateT(target.type, static_cast<int>(layout.width),
                                                     static_cast<int>(layout.height), target.bitsPerPixel,
                                                     FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (bitmap == nullptr) {
        error = "cannot read " + state.path + ": out of memory for its " + std::to_string(layout.width) + "x" +
                std::to_string(layout.height) + " pixels";
        return nullptr;
    }
    std::string problem;
    bool read = false;
    try {
        if (layout.route == Route::Rgba) {
            read = readRgba(state.tiff, layout, bitmap.get(), problem);
        } else {
            read = layout.tiled ? readTiles(state.tiff, layout, target, bitmap.get())
                                : readStrips(state.tiff, layout, target, bitmap.get());
        }
    } catch (const std::bad_alloc&) {
        problem = "out of memory";
    }
    // Whatever libtiff reported, the pixels are not all there.
    if (!read || !state.firstError.empty()) {
        error = state.refusal(problem);
        return nullptr;
    }
    return bitmap;
}

} // namespace platform
