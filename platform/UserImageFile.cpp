#include "platform/UserImageFile.h"

#include "platform/ImageSizeCheck.h"
#include "platform/OpenExrHeader.h"
#include "platform/TiffFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

/// How much of a file is read for its header at first, and at most: an
/// OpenEXR header holds names, windows and such, and now and then a preview
/// image of some megabytes; a GIF may hold comments and a JP2 file colour
/// profiles and metadata before its image.
constexpr std::size_t kFirstHeadBytes = std::size_t{64} << 10;
constexpr std::size_t kLargestHeadBytes = std::size_t{64} << 20;

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

unsigned readFile(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<std::FILE*>(handle)));
}

unsigned writeNothing(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

int seekFile(fi_handle handle, long offset, int origin)
{
    return std::fseek(static_cast<std::FILE*>(handle), offset, origin);
}

long tellFile(fi_handle handle)
{
    return std::ftell(static_cast<std::FILE*>(handle));
}

/// An image file opened once: every check and the decoding read the same
/// file, whatever happens to its name meanwhile.
class OpenedImage {
public:
    explicit OpenedImage(const char* path) : path_(path != nullptr ? path : "") {}

    bool open(std::string& error)
    {
        // Without O_NONBLOCK, opening a pipe that nobody writes to waits for
        // ever; the descriptor is refused below before anything reads.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            error = "cannot read " + path_ + ": " + std::strerror(errno);
            return false;
        }
        file_.reset(::fdopen(fd, "rb"));
        if (file_ == nullptr) {
            error = "cannot read " + path_ + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            error = path_ + " is not a regular file";
            return false;
        }
        size_ = static_cast<std::uint64_t>(info.st_size);
        return true;
    }

    /// The format by the file's first bytes, else by its name.
    bool readFormat(std::string& error)
    {
        header_.format = rewind() ? FreeImage_GetFileTypeFromHandle(&io_, file_.get(), 0) : FIF_UNKNOWN;
        if (header_.format == FIF_UNKNOWN) {
            header_.format = FreeImage_GetFIFFromFilename(path_.c_str());
        }
        if (header_.format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(header_.format)) {
            error = cannotRead();
            return false;
        }
        return true;
    }

    /// Whether the file is of format `only`, or of any when that is
    /// FIF_UNKNOWN.
    bool isOfFormat(FREE_IMAGE_FORMAT only, std::string& error) const
    {
        if (only == FIF_UNKNOWN || header_.format == only) {
            return true;
        }
        const char* name = FreeImage_GetFormatFromFIF(only);
        error = "cannot read " + path_ + " as " + (name != nullptr ? name : "an image");
        return false;
    }

    /// The size the header claims, where it can be read without decoding;
    /// an OpenEXR header is checked whole, and a TIFF is read by libtiff
    /// from here on.
    bool readSize(std::string& error)
    {
        if (header_.format == FIF_EXR) {
            return checkOpenExr(error);
        }
        if (header_.format == FIF_TIFF) {
            return openTiff(error);
        }
        if (sizesItself(header_.format) || !FreeImage_FIFSupportsNoPixels(header_.format)) {
            return checkOtherSize(error);
        }
        const FreeImageBitmap header(
            rewind() ? FreeImage_LoadFromHandle(header_.format, &io_, file_.get(), FIF_LOAD_NOPIXELS) : nullptr);
        if (header == nullptr) {
            error = cannotRead();
            return false;
        }
        header_.width = FreeImage_GetWidth(header.get());
        header_.height = FreeImage_GetHeight(header.get());
        return true;
    }

    /// Decodes the image whose header claims at most kLargestUserImageSide
    /// pixels on a side (or does not tell), and holds the result to it too.
    FreeImageBitmap decode(std::string& error)
    {
        if (!fitsLargestSide(header_.width, header_.height, error)) {
            return nullptr;
        }
        if (tiff_ != nullptr) {
            return tiff_->decode(error);
        }
        FreeImageBitmap bitmap(rewind() ? FreeImage_LoadFromHandle(header_.format, &io_, file_.get(), 0) : nullptr);
        if (bitmap == nullptr) {
            error = cannotRead();
            return nullptr;
        }
        if (!fitsLargestSide(FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get()), error)) {
            return nullptr;
        }
        return bitmap;
    }

    const UserImageHeader& header() const noexcept { return header_; }

private:
    bool rewind() noexcept { return std::fseek(file_.get(), 0, SEEK_SET) == 0; }

    std::string cannotRead() const { return "cannot read " + path_ + " as an image"; }

    bool fitsLargestSide(std::uint32_t width, std::uint32_t height, std::string& error) const
    {
        if (width <= kLargestUserImageSide && height <= kLargestUserImageSide) {
            return true;
        }
        error = "cannot read " + path_ + ": it claims " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels, more than " + std::to_string(kLargestUserImageSide) + " on a side";
        return false;
    }

    bool openTiff(std::string& error)
    {
        tiff_ = TiffFile::open(::fileno(file_.get()), path_, error);
        if (tiff_ == nullptr) {
            return false;
        }
        header_.width = tiff_->width();
        header_.height = tiff_->height();
        return true;
    }

    bool checkOpenExr(std::string& error)
    {
        return checkHead("OpenEXR", [this](std::span<const std::uint8_t> head) {
            const OpenExrHeaderCheck check = checkOpenExrHeader(head, size_, kLargestUserImageSide);
            using Verdict = OpenExrHeaderCheck::Verdict;
            return ImageSizeCheck{check.verdict == Verdict::Sound
                                 ? ImageSizeCheck::Verdict::Sized
                                 : (check.verdict == Verdict::Damaged ? ImageSizeCheck::Verdict::Refused
                                                                      : ImageSizeCheck::Verdict::NeedsMoreBytes),
                             check.problem, check.width, check.height};
        }, error);
    }

    /// The formats FreeImage sizes only by decoding them, and icons.
    bool checkOtherSize(std::string& error)
    {
        const char* name = FreeImage_GetFormatFromFIF(header_.format);
        return checkHead(name != nullptr ? name : "an image", [this](std::span<const std::uint8_t> head) {
            return checkImageSize(header_.format, head, size_);
        }, error);
    }

    /// Reads as much of the head as `check` needs (doubling, up to
    /// kLargestHeadBytes) and takes the size it finds; `format` names the
    /// format in messages.
    template <typename Check>
    bool checkHead(const std::string& format, Check check, std::string& error)
    {
        std::vector<std::uint8_t> head;
        for (std::size_t wanted = kFirstHeadBytes;; wanted *= 2) {
            const std::size_t had = head.size();
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, size_));
            head.resize(count);
            if (std::fseek(file_.get(), static_cast<long>(had), SEEK_SET) != 0 ||
                std::fread(head.data() + had, 1, count - had, file_.get()) != count - had) {
                error = cannotRead();
                return false;
            }
            const ImageSizeCheck verdict = check(std::span<const std::uint8_t>(head));
            switch (verdict.verdict) {
            case ImageSizeCheck::Verdict::Sized:
                header_.width = verdict.width;
                header_.height = verdict.height;
                return true;
            case ImageSizeCheck::Verdict::Refused:
                error = "cannot read " + path_ + " as " + format + ": " + verdict.problem;
                return false;
            case ImageSizeCheck::Verdict::NeedsMoreBytes:
                if (count >= kLargestHeadBytes) {
                    error = "cannot read " + path_ + " as " + format + ": its header is longer than " +
                            std::to_string(kLargestHeadBytes >> 20) + " MB";
                    return false;
                }
                break;
            }
        }
    }

    std::string path_;
    File file_;
    std::uint64_t size_ = 0;
    FreeImageIO io_{readFile, writeNothing, seekFile, tellFile};
    UserImageHeader header_;
    std::unique_ptr<TiffFile> tiff_; ///< set for a TIFF once its directory is read
};

} // namespace

std::optional<UserImageHeader> readUserImageHeader(const char* path, std::string& error)
{
    OpenedImage image(path);
    if (!image.open(error) || !image.readFormat(error) || !image.readSize(error)) {
        return std::nullopt;
    }
    return image.header();
}

FreeImageBitmap loadUserImage(const char* path, std::string& error, FREE_IMAGE_FORMAT only)
{
    OpenedImage image(path);
    if (!image.open(error) || !image.readFormat(error) || !image.isOfFormat(only, error) || !image.readSize(error)) {
        return nullptr;
    }
    return image.decode(error);
}

} // namespace platform
