#pragma once

#include "core/SharedRef.h"
#include "flare/QFFlareRecord.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ORV {

/// The largest preset file the editor reads; a larger one is refused before
/// it is read.
inline constexpr std::uint64_t kLargestPresetFile = std::uint64_t{512} << 20;

/// Why a library file cannot be taken as a whole flare.
struct FlareFileProblem {
    enum class Kind : std::uint8_t {
        Unreadable, ///< the file could not be read at all
        NotAFlare,  ///< it holds no flare header
        Damaged,    ///< the flare reader could not take all of it
    };

    Kind kind = Kind::Damaged;
    /// In the flare reader's own words ("the file ends inside element 7's
    /// image"), or why the file could not be read ("No such file or
    /// directory").
    std::string reason;

    friend bool operator==(const FlareFileProblem&, const FlareFileProblem&) = default;
};

/// The sentence the editor shows for a file it refuses, in the words
/// `orvane-host` uses for a preset: "<path> is damaged: <reason>",
/// "<path> is not a flare preset" or "cannot read <path>: <reason>".
std::string describeProblem(const std::string& path, const FlareFileProblem& problem);

/// A library file as the editor takes it: the flare when the file reads
/// whole, else why it does not.
struct FlareFileReading {
    SharedRef<QFFlareRecord> flare;          ///< empty unless the file read whole
    std::optional<FlareFileProblem> problem; ///< set exactly when `flare` is empty
};

/// Reads the flare binary format in `bytes`; a flare only when the reader
/// took every byte of it without damage.
FlareFileReading readFlareBytes(std::span<const std::uint8_t> bytes);

/// Reads the preset file at `path` (a regular file of at most
/// kLargestPresetFile bytes; a pipe or device is never waited on) as
/// readFlareBytes does. A file that does not read whole is logged on
/// "Flare": "Error reading file " + path.
FlareFileReading readFlareFile(const std::string& path);

/// As readFlareFile, keeping the file's bytes in `bytes` (empty when they
/// could not be read).
FlareFileReading readFlareFile(const std::string& path, std::vector<std::uint8_t>& bytes);

} // namespace ORV
