/*
 * Opens a path and then judges the open descriptor rather than the name, so the checks and the
 * reads concern the same file. Type and size are checked before memory is reserved or a byte is
 * read. The bytes gather in a local vector that reaches the caller only on success.
 */
#include "platform/RegularFile.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

namespace {

std::string cannotRead(const std::string& path, int number)
{
    return "cannot read " + path + ": " + std::strerror(number);
}

// Whole megabytes are given in MB, anything else in bytes: 16777216 becomes "16 MB", while 1572864
// stays "1572864 bytes".
std::string sizeInWords(std::uint64_t bytes)
{
    constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
    return bytes >= kMegabyte && bytes % kMegabyte == 0 ? std::to_string(bytes / kMegabyte) + " MB"
                                                        : std::to_string(bytes) + " bytes";
}

} // namespace

bool readRegularFile(const std::string& path, std::uint64_t largest, std::vector<std::uint8_t>& bytes,
                     std::string& error)
{
    // Without O_NONBLOCK, opening a pipe that nobody writes to waits for
    // ever; the descriptor is refused below before anything reads.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        error = cannotRead(path, errno);
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        error = cannotRead(path, errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > largest) {
        error = path + " is larger than " + sizeInWords(largest);
        return false;
    }
    std::vector<std::uint8_t> read;
    try {
        read.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        error = "cannot read " + path + ": out of memory";
        return false;
    }
    // The size stated when the file was opened is what is read: a file
    // growing meanwhile is not followed further.
    std::size_t done = 0;
    // One read may return fewer bytes than asked for, so the next continues at `done`: after 4096
    // of 10000 bytes, 5904 are requested.
    while (done < read.size()) {
        const ssize_t got = ::read(file.get(), read.data() + done, read.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = cannotRead(path, errno);
            return false;
        }
        // The file ended before its stated size, as when it is cut short meanwhile: the vector
        // shrinks to what arrived and the call still succeeds.
        if (got == 0) {
            read.resize(done);
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes = std::move(read);
    return true;
}

} // namespace platform
