#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <system_error>

namespace platform {

/// Writes every byte to `fd`, resuming after interruptions and short writes.
/// False with errno set when the descriptor takes no more.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) noexcept;

/// Writes `bytes` as the file `path` names, so that no reader and no crash
/// ever sees a part of them and a failure leaves what was there:
/// - a symbolic link is followed to the file it names (created when it does
///   not exist yet); the link stays a link;
/// - an existing device, pipe or socket gets the bytes written into it (a
///   pipe is waited on until it has a reader), and stays what it was;
/// - a regular file is replaced as one step: the bytes go into a new file
///   of its own beside the target (never an existing name, so no planted
///   file or link is written through, and concurrent writers each leave a
///   whole file), which takes the old file's permission bits (a new file
///   gets 0644 under the umask), is synced, renamed onto the target, and
///   the folder synced. On any failure the new file is removed.
/// Returns the system's error for the step that failed (EISDIR for a
/// folder), or no error.
std::error_code writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

/// Writes a new file's content into the open descriptor; false with errno
/// set when it cannot.
using ContentWriter = std::function<bool(int fd)>;

/// Replaces whatever file or link stands at `path` (a link itself, never
/// the file it names) with what `write` writes, as writeFileAtomically
/// replaces a regular file: a new file beside it, synced and renamed onto
/// the name, a regular file's permission bits kept. EISDIR for a folder.
std::error_code replaceFileAtomically(const std::string& path, const ContentWriter& write);

/// Creates the file `path` holding `bytes`, as one step: it appears whole
/// under its name or not at all (a new file beside it, synced, then given
/// the name, which never replaces one). EEXIST, leaving what is there alone,
/// when anything has the name already, a link to nothing included.
std::error_code createFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace platform
