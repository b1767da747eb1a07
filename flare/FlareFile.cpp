#include "flare/FlareFile.h"

#include "flare/FlareStreams.h"
#include "flare/FlareWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

/// Tries before giving up on finding a free temporary name.
constexpr int kTemporaryNameAttempts = 16;

/// Makes a new, empty file beside `path` under a name of its own and returns
/// that name; empty when none can be made. The file is created exclusively,
/// so an existing file or link of that name is never written through, and a
/// concurrent save of the same preset gets a file of its own.
std::filesystem::path createTemporaryBeside(const std::filesystem::path& path)
{
    std::random_device random;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::filesystem::path temporary = path;
        temporary += "." + std::to_string(random()) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return temporary;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return {};
}

} // namespace

bool writeFlareFile(const QFFlareRecord& flare, const std::filesystem::path& path)
{
    const std::filesystem::path temporary = createTemporaryBeside(path);
    if (temporary.empty()) {
        return false;
    }
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        FlareStreamWriter out{file, file.good()};
        if (!writeFlare(flare, out) || !file.flush()) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return !error;
}
