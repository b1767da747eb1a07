#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform {

bool writeAll(int fd, std::span<const std::uint8_t> bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool replaceFileAtomically(const std::string& path, std::string temporaryTemplate,
                           std::span<const std::uint8_t> bytes)
{
    FileDescriptor file(::mkostemp(temporaryTemplate.data(), O_CLOEXEC));
    if (!file.valid()) {
        return false;
    }
    // Synced before the rename, so that neither a full disk nor a crash can
    // leave a short file under the final name.
    const bool stored = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close() &&
                        std::rename(temporaryTemplate.c_str(), path.c_str()) == 0;
    if (!stored) {
        ::unlink(temporaryTemplate.c_str());
    }
    return stored;
}

} // namespace platform
