#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace hostcli {

/// Throws UsageError when `path` is "-" and standard output is a terminal:
/// binary data is not for a terminal. Checked before a command does its
/// work.
void requireOutputTarget(const std::string& path);

/// requireOutputTarget, and for a file: throws Failure "cannot write PATH:
/// reason" when it names a folder or lies in a folder that does not exist
/// or cannot be written. For a command whose output comes only after the
/// user's work, which a bad name would otherwise lose.
void requireWritableTarget(const std::string& path);

/// Writes `bytes` to `path` through the atomic file writer (a link is
/// written through, a device or pipe written into, a regular file replaced
/// whole), or to standard output for "-". Throws Failure "cannot write
/// PATH: reason".
void writeOutput(const std::string& path, std::span<const std::uint8_t> bytes);

/// The name messages use for `path` ("standard output" for "-").
std::string outputName(const std::string& path);

} // namespace hostcli
