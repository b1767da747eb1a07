#include "platform/RegistryKey.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/KnownFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool needsEscape(unsigned char byte) noexcept
{
    return byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\' || byte == '%';
}

void appendEscaped(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

/// Reads to the end of the file; empty when reading fails or the file holds
/// more than `limit` bytes.
std::optional<std::vector<std::uint8_t>> readAll(int fd, std::size_t limit)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        const auto count = static_cast<std::size_t>(got);
        if (bytes.size() + count > limit) {
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

} // namespace

namespace platform {

std::string escapeRegistryName(std::string_view name)
{
    if (name == ".") {
        return "%2E";
    }
    if (name == "..") {
        return "%2E%2E";
    }
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            appendEscaped(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}

RegistryKey RegistryKey::currentUser()
{
    return RegistryKey(configFolder());
}

std::optional<RegistryKey> RegistryKey::createSubKey(std::string_view name) const
{
    if (name.empty()) {
        return std::nullopt;
    }
    std::string folder = joinPath(folder_, escapeRegistryName(name));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        return std::nullopt;
    }
    return RegistryKey(std::move(folder));
}

std::optional<std::vector<std::uint8_t>> RegistryKey::readValue(std::string_view name) const
{
    if (name.empty()) {
        return std::nullopt;
    }
    const std::string path = joinPath(folder_, escapeRegistryName(name));
    // Non-blocking, so that a pipe of that name is turned down below instead
    // of waiting for a writer; reads of a plain file are not affected.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return readAll(file.get(), kMaxValueBytes);
}

bool RegistryKey::writeValue(std::string_view name, std::span<const std::uint8_t> bytes) const
{
    if (name.empty() || bytes.size() > kMaxValueBytes) {
        return false;
    }
    const std::string path = joinPath(folder_, escapeRegistryName(name));
    // A value that is not a plain file (a pipe would wait for a reader) is
    // turned down, as reading turns it down.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return false;
    }
    return !writeFileAtomically(path, bytes);
}

} // namespace platform
