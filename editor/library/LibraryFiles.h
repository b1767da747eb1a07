#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace ORV {

// File-system functions of the libraries. None of them throws: every
// failure of the file system ends in false (or an error code).

/// Whether something exists at the path (a link to nothing does not; a
/// status query that fails counts as not existing).
bool pathExists(const std::string& path);

/// Whether the path is a folder afterwards: it exists as one, or it is
/// created (with its missing parents when `withParents`). False when
/// something else is in the way or the folder cannot be made.
bool createDirectories(const std::string& path, bool withParents);

/// The first free name among the path itself and "<base> N.<extension>" in
/// the same folder for N = 1, 2, 3 ... ("x.qfp", "x 1.qfp", "x 2.qfp"; a
/// name already ending in a number gets a second one: "Glow 1 1.qfp").
/// Anything at a name, a dangling link included, takes it; a name whose
/// status cannot be asked counts as free. Always true.
bool makeUniqueFileName(const std::string& path, std::string& out);

/// Copies the file at `source` to `target`, replacing whatever file or link
/// is there (a link itself, never the file it names), as one step through
/// platform::replaceFileAtomically: a failure leaves the old target as it
/// was, and a regular file replaced keeps its permission bits. The target's
/// folder is made when missing. False when the source is no regular file,
/// is the target itself, or anything fails.
bool copyFileReplacing(const std::string& source, const std::string& target);

/// Removes the file or link at the path; true when nothing is there
/// afterwards. A folder is never removed (false).
bool removeFile(const std::string& path);

/// Creates a new file holding `bytes`, as one step through
/// platform::createFileAtomically: the name is `path` made unique, never an
/// existing name or a link, and a name that another writer takes in between
/// is retried with the next free one. On success `path` holds the name
/// written. On failure nothing is left behind and the system's error is
/// returned.
std::error_code writeNewFile(std::string& path, std::span<const std::uint8_t> bytes);

/// Reads the whole regular file at `path` into `out`. A pipe or device is
/// never read (it could block or never end: std::errc::invalid_argument),
/// and a file larger than `largest` bytes is refused before anything is
/// read (std::errc::file_too_large). On failure `out` is left empty.
std::error_code readRegularFile(const std::string& path, std::uint64_t largest, std::vector<std::uint8_t>& out);

} // namespace ORV
