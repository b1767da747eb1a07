// Feeds arbitrary bytes, as an image file a user hands in, to the loaders
// of the project: the stand-in host's background and layer reader (at the
// depth the last byte picks) and the flare's sprite loader, both through
// the shared checked loader (the OpenEXR header check among its steps).
// Whatever they accept must describe its pixels, and every pixel must be
// readable.
//
// Only images whose header check passes and that claim at most
// kLargestPixels are decoded: a few bytes may claim a picture of up to the
// loaders' largest side, which they then allocate as they are meant to,
// beyond the fuzzer's memory limit. The check tells the size of every
// format it lets through.

#include "flare/QFElementRecord.h"
#include "platform/UserImageFile.h"
#include "render/pixels/QFFreeImageInit.h"
#include "render/pixels/QFImageConvert.h"
#include "tools/host/ImageFiles.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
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

/// Whether the header check passes and tells a size of at most
/// kLargestPixels.
bool smallEnoughToDecode(const std::string& path)
{
    std::string error;
    const std::optional<platform::UserImageHeader> header = platform::readUserImageHeader(path.c_str(), error);
    require(header.has_value() || !error.empty());
    return header.has_value() && std::uint64_t{header->width} * header->height <= kLargestPixels;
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
    file.hold(data, size);
    if (size == 0 || !smallEnoughToDecode(file.path())) {
        return 0;
    }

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
