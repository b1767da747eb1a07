#pragma once

#include <filesystem>

struct QFFlareRecord;

/// Writes `flare` in the flare binary format to `path` through the atomic
/// file writer (platform/AtomicFile): a failed write never leaves a
/// half-written file and never damages what was there; a link is written
/// through and an existing file keeps its permission bits. False on any
/// failure.
bool writeFlareFile(const QFFlareRecord& flare, const std::filesystem::path& path);
