/*
 * Checks, creates, copies, removes and reads library files, turning file-system failures into
 * return values. Reading and copying both start from openRegularFile, which settles the file type
 * on the open descriptor. Writing goes through the platform's atomic create and replace functions,
 * so a name found free by makeUniqueFileName is only a proposal, and writeNewFile searches again
 * when it is lost.
 */
#include "editor/library/LibraryFiles.h"

#include "editor/library/LibraryPaths.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

#include <boost/filesystem.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace ORV {

namespace {

namespace fs = boost::filesystem;
using platform::FileDescriptor;

/// Names tried before giving up when other writers keep taking them.
constexpr int kMaxNameAttempts = 100;
constexpr std::size_t kCopyChunk = 1 << 16;

std::error_code lastError() noexcept
{
    // Call this straight after the failing call, since a later system call may overwrite errno.
    return {errno, std::generic_category()};
}

bool isTaken(const std::string& path) noexcept
{
    // lstat looks at a link itself, so a link to nothing still takes its name.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path)
{
    boost::system::error_code error;
    return fs::is_directory(fs::status(path, error));
}

std::size_t lastSeparator(const std::string& path) noexcept
{
    return path.find_last_of('/');
}

/// The folder a new file of `path` is made in.
std::string folderOf(const std::string& path)
{
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos) {
        return ".";
    }
    // A separator at position 0 would leave an empty string, so "/x" gives "/", while "/a/x" gives
    // "/a".
    return separator == 0 ? "/" : path.substr(0, separator);
}

/// Opens the regular file at `path` for reading: the descriptor, or -1 with
/// errno set (a pipe or device is never read: it could block or never end).
int openRegularFile(const std::string& path)
{
    // Without O_NONBLOCK, opening a pipe would wait for a writer before its type could be checked.
    // O_NOCTTY keeps a terminal from becoming the process's controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

/// Copies everything `from` holds to `to`.
bool copyBytes(int from, int to)
{
    std::array<std::uint8_t, kCopyChunk> chunk{};
    while (true) {
        const ssize_t got = ::read(from, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        // A read may return less than a full chunk, so only the bytes it delivered are passed on.
        if (!platform::writeAll(to, std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(got)))) {
            return false;
        }
    }
}

} // namespace

bool pathExists(const std::string& path)
{
    boost::system::error_code error;
    const bool exists = fs::exists(fs::path(path), error);
    return exists && !error;
}

bool createDirectories(const std::string& path, bool withParents)
{
    boost::system::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::exists(status)) {
        return fs::is_directory(status);
    }
    std::string parent;
    // This ends the recursion: "Presets" and "/data" have no parent by parentPath, so they are
    // refused when they do not exist.
    if (!parentPath(path, parent)) {
        return false;
    }
    // The recursion makes the topmost missing folder first. Without withParents the parent has to
    // be a folder already.
    const bool parentMade = withParents && createDirectories(parent, true);
    if (!parentMade && !isFolder(parent)) {
        return false;
    }
    fs::create_directory(path, error);
    // Another process may have made the folder in the meantime; create_directory reports no error
    // for that, and it counts as success.
    return !error && isFolder(path);
}

bool makeUniqueFileName(const std::string& path, std::string& out)
{
    const std::size_t separator = lastSeparator(path);
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::string folder = path.substr(0, nameStart);
    const std::string name = path.substr(nameStart);
    const std::size_t dot = name.rfind('.');
    // Without a dot, rfind gives npos and substr keeps the whole name. "/d/x.qfp" splits into
    // "/d/", "x" and ".qfp", so the second candidate is "/d/x 1.qfp".
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);

    std::string candidate = path;
    for (unsigned long long n = 1; isTaken(candidate); ++n) {
        candidate = folder + base + " " + std::to_string(n) + extension;
    }
    out = std::move(candidate);
    return true;
}

bool copyFileReplacing(const std::string& source, const std::string& target)
{
    FileDescriptor input(openRegularFile(source));
    if (!input.valid()) {
        return false;
    }
    // Replacing a file with itself would remove what it is copied from.
    struct stat from {};
    struct stat onto {};
    // Device and inode identify the file, so another hard link to the source is refused too. The
    // target is asked with lstat, so a symbolic link to the source has its own inode and is
    // replaced.
    if (::fstat(input.get(), &from) != 0 ||
        (::lstat(target.c_str(), &onto) == 0 && from.st_dev == onto.st_dev && from.st_ino == onto.st_ino)) {
        return false;
    }
    // With no separator, npos + 1 wraps to 0 and the whole target is the name.
    const std::string targetName = target.substr(lastSeparator(target) + 1);
    if (targetName.empty() || targetName == "." || targetName == "..") {
        return false;
    }
    // The result is not checked here; what the function returns depends on the replacement below.
    createDirectories(folderOf(target), true);
    return !platform::replaceFileAtomically(target, [&input](int output) { return copyBytes(input.get(), output); });
}

bool removeFile(const std::string& path)
{
    boost::system::error_code error;
    // symlink_status does not follow a link, so a link to a folder is removed as a link and the
    // folder stays.
    const fs::file_status status = fs::symlink_status(path, error);
    // Tested before the error code, which may also be set for a missing path.
    if (status.type() == fs::file_not_found) {
        return true;
    }
    if (error || fs::is_directory(status)) {
        return false;
    }
    fs::remove(path, error);
    return !error && !isTaken(path);
}

std::error_code writeNewFile(std::string& path, std::span<const std::uint8_t> bytes)
{
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::string candidate;
        // Each attempt starts from the caller's name, not the lost candidate, so losing "x 1.qfp"
        // leads to "x 2.qfp" and not "x 1 1.qfp".
        makeUniqueFileName(path, candidate);
        const std::error_code error = platform::createFileAtomically(candidate, bytes);
        if (error == std::errc::file_exists) {
            // Another writer took the name first.
            continue;
        }
        if (!error) {
            path = std::move(candidate);
        }
        return error;
    }
    return std::make_error_code(std::errc::file_exists);
}

std::error_code readRegularFile(const std::string& path, std::uint64_t largest, std::vector<std::uint8_t>& out)
{
    out.clear();
    FileDescriptor input(openRegularFile(path));
    struct stat info {};
    if (!input.valid() || ::fstat(input.get(), &info) != 0) {
        return lastError();
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Compared before the buffer is allocated, so the limit also bounds the memory used.
    if (size > largest) {
        return std::make_error_code(std::errc::file_too_large);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // A read may return fewer bytes than asked for, so the loop goes on from done. Bytes appended
    // after the size was taken are not read.
    while (done < bytes.size()) {
        const ssize_t got = ::read(input.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return lastError();
        }
        if (got == 0) {
            // The file shrank while it was read: what it holds now is all.
            bytes.resize(done);
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    // Handed over only after a complete read; the earlier returns leave out cleared.
    out = std::move(bytes);
    return {};
}

} // namespace ORV
