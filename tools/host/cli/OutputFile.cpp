/*
 * Tests an output name before a command does its work and writes the finished bytes afterwards,
 * with "-" standing for standard output. The tests reserve nothing, so writeOutput still reports
 * its own failures.
 */
#include "tools/host/cli/OutputFile.h"

#include "platform/AtomicFile.h"
#include "tools/host/cli/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace hostcli {

void requireOutputTarget(const std::string& path)
{
    if (path == "-" && ::isatty(STDOUT_FILENO) == 1) {
        throw UsageError("--out - writes binary data, and standard output is a terminal: redirect it or name a file");
    }
}

void requireWritableTarget(const std::string& path)
{
    requireOutputTarget(path);
    if (path == "-") {
        return;
    }
    namespace fs = std::filesystem;
    // With an error code the queries below return false instead of throwing filesystem_error, so
    // the user gets a Failure worded here.
    std::error_code error;
    if (fs::is_directory(path, error)) {
        throw Failure("cannot write " + path + ": it is a folder");
    }
    const fs::path parent = fs::path(path).parent_path();
    // A bare name such as "a.png" has an empty parent path, so the current folder is tested
    // instead.
    const fs::path folder = parent.empty() ? fs::path(".") : parent;
    if (!fs::is_directory(folder, error)) {
        throw Failure("cannot write " + path + ": there is no folder " + folder.string());
    }
    // Asks about the folder, not the file; errno is read straight after the call that set it.
    if (::access(folder.c_str(), W_OK) != 0) {
        throw Failure("cannot write " + path + ": " + std::strerror(errno));
    }
}

void writeOutput(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path == "-") {
        if (!platform::writeAll(STDOUT_FILENO, bytes)) {
            throw Failure("cannot write to standard output: " + std::string(std::strerror(errno)));
        }
        return;
    }
    if (const std::error_code error = platform::writeFileAtomically(path, bytes); error) {
        throw Failure("cannot write " + path + ": " + error.message());
    }
}

std::string outputName(const std::string& path)
{
    return path == "-" ? "standard output" : path;
}

} // namespace hostcli
