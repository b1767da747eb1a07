#include "flare/FlareFile.h"

#include "flare/FlareStreams.h"
#include "flare/FlareWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

/// Tries before giving up on finding a free temporary name.
constexpr int kTemporaryNameAttempts = 16;

/// A file descriptor closed when it goes out of scope (a close on an error
/// path whose result no longer matters).
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int get() const noexcept { return fd_; }

    void reset(int fd) noexcept
    {
        close();
        fd_ = fd;
    }

    /// Closes now and reports whether the close succeeded: some file systems
    /// report a full disk or quota only here.
    bool close() noexcept
    {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    int fd_;
};

/// A new, empty file beside the preset under a name of its own, open for
/// writing. Created exclusively and written through the descriptor it was
/// created with, so an existing file or link of that name is never written
/// through, and a concurrent save of the same preset gets a file of its own.
struct TemporaryFile {
    std::filesystem::path path;
    FileDescriptor fd;
};

bool createTemporaryBeside(const std::filesystem::path& path, TemporaryFile& temporary)
{
    std::random_device random;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::filesystem::path candidate = path;
        candidate += "." + std::to_string(random()) + ".tmp";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.path = std::move(candidate);
            temporary.fd.reset(fd);
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return false;
}

/// Writes every byte, resuming after interruptions and short writes.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

/// The flare in the binary format, or nothing when the record cannot be
/// written (a count outside the record, say).
std::optional<std::string> encodeFlare(const QFFlareRecord& flare)
{
    std::ostringstream stream(std::ios::binary);
    FlareStreamWriter out{stream, true};
    if (!writeFlare(flare, out) || !stream) {
        return std::nullopt;
    }
    return std::move(stream).str();
}

/// Fills the temporary file and makes it durable before it may replace the
/// preset, so neither a full disk nor a crash can leave a short preset.
bool fillAndClose(TemporaryFile& temporary, std::string_view bytes)
{
    const int fd = temporary.fd.get();
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    return temporary.fd.close() && written;
}

} // namespace

bool writeFlareFile(const QFFlareRecord& flare, const std::filesystem::path& path)
{
    const std::optional<std::string> bytes = encodeFlare(flare);
    if (!bytes) {
        return false;
    }
    TemporaryFile temporary;
    if (!createTemporaryBeside(path, temporary)) {
        return false;
    }
    std::error_code error;
    if (fillAndClose(temporary, *bytes)) {
        std::filesystem::rename(temporary.path, path, error);
    } else {
        error = std::make_error_code(std::errc::io_error);
    }
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary.path, ignored);
    }
    return !error;
}
