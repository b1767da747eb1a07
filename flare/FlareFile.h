#pragma once

#include <filesystem>

struct QFFlareRecord;

/// Writes `flare` in the flare binary format to `path`: into a new
/// temporary file of its own beside it, then renamed into place, so a failed
/// write never leaves a half-written file and never damages what was there.
/// False on any failure (the temporary file is removed).
bool writeFlareFile(const QFFlareRecord& flare, const std::filesystem::path& path);
