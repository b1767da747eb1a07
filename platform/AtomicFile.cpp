#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>

namespace platform {

namespace {

/// Links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;
/// Random names tried before a temporary name is given up.
constexpr int kMaxNameAttempts = 100;
constexpr mode_t kNewFileMode = 0644;

std::error_code lastError() noexcept
{
    return {errno, std::generic_category()};
}

std::error_code errorOf(int code) noexcept
{
    return {code, std::generic_category()};
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The path a chain of symbolic links ends at (the last one may dangle:
/// its target is where the file is to be made).
std::error_code followLinks(const std::string& path, std::string& target)
{
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = std::move(current);
            return {};
        }
        std::array<char, PATH_MAX> link{};
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0) {
            return lastError();
        }
        if (static_cast<std::size_t>(length) >= link.size()) {
            return errorOf(ENAMETOOLONG);
        }
        const std::string next(link.data(), static_cast<std::size_t>(length));
        current = next.front() == '/' ? next : folderOf(current) + "/" + next;
    }
    return errorOf(ELOOP);
}

/// Six characters a file name may hold, from the kernel's random source
/// (falling back on the clock and a counter).
std::string randomSuffix()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<std::uint8_t, 6> random{};
    if (::getrandom(random.data(), random.size(), GRND_NONBLOCK) != static_cast<ssize_t>(random.size())) {
        static std::atomic<std::uint64_t> counter{0};
        std::uint64_t mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(::getpid());
        for (std::uint8_t& byte : random) {
            byte = static_cast<std::uint8_t>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string suffix;
    for (const std::uint8_t byte : random) {
        suffix += kAlphabet[byte % (sizeof(kAlphabet) - 1)];
    }
    return suffix;
}

/// A hidden name beside `name` for a temporary file, within the name limit.
std::string temporaryName(const std::string& name)
{
    constexpr std::size_t kRoom = NAME_MAX - 8; // ".", "." and six characters
    std::string temporary(1, '.');
    temporary.append(name, 0, kRoom);
    temporary += '.';
    temporary += randomSuffix();
    return temporary;
}

/// How a new file takes the target's name.
enum class Placement : std::uint8_t {
    Replace, ///< whatever has the name is replaced
    NewName, ///< the name must be free
};

/// The new file's bytes before they take the target's name. It is made
/// without a name where the file system allows, so that nothing is left
/// behind however the process ends; it gets a name of its own only for the
/// moment before the rename.
class TemporaryFile {
public:
    TemporaryFile(int folder, std::string targetName) noexcept : folder_(folder), targetName_(std::move(targetName))
    {
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!name_.empty()) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
    }

    /// Creates the file with `mode` (under the umask).
    std::error_code create(mode_t mode)
    {
        // The unnamed file is named later through its /proc entry.
        if (::access("/proc/self/fd", X_OK) == 0) {
            file_.reset(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
            if (file_.valid()) {
                return {};
            }
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return lastError();
            }
        }
        // No unnamed files on this file system: an exclusively created name.
        for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
            std::string name = temporaryName(targetName_);
            file_.reset(::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (file_.valid()) {
                name_ = std::move(name);
                return {};
            }
            if (errno != EEXIST) {
                return lastError();
            }
        }
        return errorOf(EEXIST);
    }

    int fd() const noexcept { return file_.get(); }

    /// Syncs and closes the file and gives it the target's name: renamed
    /// onto it (`Placement::Replace`), or only when the name is free, else
    /// EEXIST (`Placement::NewName`). Then syncs the folder so that the new
    /// name survives a crash.
    std::error_code commit(Placement placement)
    {
        if (::fsync(file_.get()) != 0) {
            return lastError();
        }
        if (name_.empty()) {
            if (const std::error_code error = giveName(); error) {
                return error;
            }
        }
        if (!file_.close()) {
            return lastError();
        }
        if (placement == Placement::Replace) {
            if (::renameat(folder_, name_.c_str(), folder_, targetName_.c_str()) != 0) {
                return lastError();
            }
            name_.clear();
        } else if (const std::error_code error = takeFreeName(); error) {
            return error;
        }
        // Some file systems cannot sync a folder; the name stands.
        if (::fsync(folder_) != 0 && errno != EINVAL) {
            return lastError();
        }
        return {};
    }

private:
    /// Gives the named file the target's name unless something has it
    /// (EEXIST).
    std::error_code takeFreeName()
    {
        if (::renameat2(folder_, name_.c_str(), folder_, targetName_.c_str(), RENAME_NOREPLACE) == 0) {
            name_.clear();
            return {};
        }
        if (errno != EINVAL) {
            return lastError();
        }
        // A file system that cannot rename so: a link never replaces a name
        // either, and the temporary name goes with this object.
        if (::linkat(folder_, name_.c_str(), folder_, targetName_.c_str(), 0) != 0) {
            return lastError();
        }
        return {};
    }

    /// Links the unnamed file under a fresh name (a link never replaces an
    /// existing name).
    std::error_code giveName()
    {
        const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
        for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
            std::string name = temporaryName(targetName_);
            if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = std::move(name);
                return {};
            }
            if (errno != EEXIST) {
                return lastError();
            }
        }
        return errorOf(EEXIST);
    }

    int folder_;
    std::string targetName_;
    FileDescriptor file_{-1};
    std::string name_;
};

/// Writes what `write` writes as the file `target` names, as one step: the
/// name's folder gets a new file, placed as `placement` says. A regular
/// file replaced gives its permission bits to the new one.
std::error_code commitFile(const std::string& target, const ContentWriter& write, Placement placement)
{
    const std::string name = nameOf(target);
    if (name.empty() || name == "." || name == "..") {
        return errorOf(EISDIR);
    }
    const FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return lastError();
    }
    struct stat existing {};
    std::optional<mode_t> keptMode;
    if (::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (placement == Placement::NewName) {
            return errorOf(EEXIST);
        }
        if (S_ISDIR(existing.st_mode)) {
            return errorOf(EISDIR);
        }
        if (S_ISREG(existing.st_mode)) {
            keptMode = existing.st_mode & 07777;
        }
    }
    TemporaryFile file(folder.get(), name);
    // Made private when it is to take the old file's bits, so that it is
    // never more open than either.
    if (const std::error_code error = file.create(keptMode ? 0600 : kNewFileMode); error) {
        return error;
    }
    if (keptMode && ::fchmod(file.fd(), *keptMode) != 0) {
        return lastError();
    }
    if (!write(file.fd())) {
        return lastError();
    }
    return file.commit(placement);
}

ContentWriter writerOf(std::span<const std::uint8_t> bytes)
{
    return [bytes](int fd) { return writeAll(fd, bytes); };
}

/// Writes into a device, pipe or socket that is already open.
std::error_code writeInto(FileDescriptor& node, std::span<const std::uint8_t> bytes)
{
    if (!writeAll(node.get(), bytes) || !node.close()) {
        return lastError();
    }
    return {};
}

} // namespace

bool writeAll(int fd, std::span<const std::uint8_t> bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

std::error_code writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path.empty()) {
        return errorOf(ENOENT);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return errorOf(EISDIR);
        }
        if (!S_ISREG(info.st_mode)) {
            // Replacing the node would break whoever else uses it (and turn
            // /dev/null into a file); the bytes go into it, as with a shell's
            // redirection. Opened without truncation, so a node that became
            // a regular file meanwhile is left as it was.
            FileDescriptor node(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
            if (!node.valid()) {
                return lastError();
            }
            struct stat opened {};
            if (::fstat(node.get(), &opened) != 0) {
                return lastError();
            }
            if (!S_ISREG(opened.st_mode)) {
                return writeInto(node, bytes);
            }
        }
    }
    std::string target;
    if (const std::error_code error = followLinks(path, target); error) {
        return error;
    }
    return commitFile(target, writerOf(bytes), Placement::Replace);
}

std::error_code replaceFileAtomically(const std::string& path, const ContentWriter& write)
{
    if (path.empty()) {
        return errorOf(ENOENT);
    }
    return commitFile(path, write, Placement::Replace);
}

std::error_code createFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path.empty()) {
        return errorOf(ENOENT);
    }
    return commitFile(path, writerOf(bytes), Placement::NewName);
}

} // namespace platform
