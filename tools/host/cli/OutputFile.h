#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace hostcli {

/// Throws UsageError when `path` is "-" and standard output is a terminal:
/// binary data is not for a terminal. Checked before a command does its
/// work.
void requireOutputTarget(const std::string& path);

/// Writes `bytes` to `path` through the atomic file writer (a link is
/// written through, a device or pipe written into, a regular file replaced
/// whole), or to standard output for "-". Throws Failure "cannot write
/// PATH: reason".
void writeOutput(const std::string& path, std::span<const std::uint8_t> bytes);

/// The name messages use for `path` ("standard output" for "-").
std::string outputName(const std::string& path);

} // namespace hostcli
