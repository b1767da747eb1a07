#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

/// Writes every byte to `fd`, resuming after interruptions and short writes.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) noexcept;

/// Replaces the file at `path` with `bytes` as one step: they go into a new
/// file made from `temporaryTemplate` (a path in the same folder ending in
/// "XXXXXX", created exclusively, so no existing file or link is written
/// through and concurrent writers each get their own), which is synced and
/// closed before it is renamed onto `path`. False on any failure; the
/// temporary file is removed and whatever `path` held is left as it was.
bool replaceFileAtomically(const std::string& path, std::string temporaryTemplate,
                           std::span<const std::uint8_t> bytes);

} // namespace platform
