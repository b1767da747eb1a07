// Feeds arbitrary bytes, as an image file a user hands in, to the loaders
// of the project: the stand-in host's background and layer reader (at the
// depth the last byte picks) and the flare's sprite loader. Whatever they
// accept must describe its pixels, and every pixel must be readable.
//
// Only images whose size FreeImage can learn from the header alone, and
// that claim at most kLargestPixels, are decoded: a few bytes may claim a
// picture of gigabytes, which the loaders then allocate as they are meant
// to, beyond the fuzzer's memory limit. OpenEXR files are left out: on some
// damaged headers FreeImage's OpenEXR reader never returns (a fault of the
// library, not of the loaders).

#include "flare/QFElementRecord.h"
#include "render/pixels/QFFreeImageInit.h"
#include "render/pixels/QFImageConvert.h"
#include "tools/host/ImageFiles.h"

#include <FreeImage.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr std::uint64_t kLargestPixels = std::uint64_t{2048} * 2048;

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

/// A file in memory that the loaders open by name.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("fuzz-image", MFD_CLOEXEC)), path_("/proc/self/fd/" + std::to_string(fd_))
    {
        require(fd_ >= 0);
    }

    const std::string& path() const noexcept { return path_; }

    void hold(const std::uint8_t* data, std::size_t size)
    {
        require(::ftruncate(fd_, 0) == 0);
        require(::pwrite(fd_, data, size, 0) == static_cast<ssize_t>(size));
    }

private:
    int fd_;
    std::string path_;
};

/// Whether the header names a format that can be sized without decoding
/// and an image of at most kLargestPixels.
bool smallEnoughToDecode(const std::uint8_t* data, std::size_t size)
{
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
    if (memory == nullptr) {
        return false;
    }
    bool small = false;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
    if (format != FIF_UNKNOWN && format != FIF_EXR && FreeImage_FIFSupportsNoPixels(format)) {
        if (FIBITMAP* header = FreeImage_LoadFromMemory(format, memory, FIF_LOAD_NOPIXELS)) {
            small = std::uint64_t{FreeImage_GetWidth(header)} * FreeImage_GetHeight(header) <= kLargestPixels;
            FreeImage_Unload(header);
        }
    }
    FreeImage_CloseMemory(memory);
    return small;
}

void checkFrame(const standin::Frame& frame)
{
    require(frame.width() >= 1 && frame.height() >= 1);
    volatile double sink = 0;
    for (std::int32_t y = 0; y < frame.height(); ++y) {
        for (std::int32_t x = 0; x < frame.width(); ++x) {
            sink = sink + frame.channel(x, y, 0) + frame.channel(x, y, 3);
        }
    }
}

void checkSprite(const QFElementImage& image)
{
    require(image.imageFormat == kImageFormatBGRA && image.imageWidth >= 1 && image.imageHeight >= 1);
    require(image.imageRowBytes == 4 * image.imageWidth);
    volatile std::uint8_t sink = 0;
    for (std::uint64_t b = 0; b < imageByteCount(image); ++b) {
        sink = static_cast<std::uint8_t>(sink + image.imagePixels[b]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = (initFreeImageOnce(), true);
    static MemoryFile file;
    static_cast<void>(started);
    if (size == 0 || !smallEnoughToDecode(data, size)) {
        return 0;
    }
    file.hold(data, size);

    const standin::Depth depths[] = {standin::Depth::Bits8, standin::Depth::Bits16, standin::Depth::Float};
    std::string error;
    if (const auto frame = standin::readImage(file.path(), depths[data[size - 1] % 3], error)) {
        checkFrame(*frame);
    } else {
        require(!error.empty());
    }

    QFElementImage sprite{};
    if (loadSpriteImage(file.path().c_str(), &sprite)) {
        checkSprite(sprite);
    } else {
        require(sprite.imagePixels == nullptr);
    }
    std::free(sprite.imagePixels);
    return 0;
}
