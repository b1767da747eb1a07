#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// The registry of the current user, kept as files: a key is a folder under
/// the config folder (e.g. Quillane/ORV3/Vantorel3/), a value is one file in
/// it holding the value's exact bytes (4 little-endian bytes for integers and
/// floats, raw bytes for binary values).
///
/// Key and value names are escaped into file names (see `escapeRegistryName`),
/// so a name can neither leave its folder nor turn into another name. Unlike
/// the Windows registry, a value and a sub-key of one key must not share a
/// name: the second one cannot be made (its write or creation fails).
class RegistryKey {
public:
    /// Values larger than this are refused on writing and read as missing.
    static constexpr std::size_t kMaxValueBytes = std::size_t{1} << 20;

    /// The root of the current user's keys: the config folder at the time of
    /// the call. Nothing is created on disk.
    static RegistryKey currentUser();

    /// Opens the sub-key `name`, creating it (and the folders above it) when
    /// missing. Empty when the name is empty or the folder cannot be made.
    std::optional<RegistryKey> createSubKey(std::string_view name) const;

    /// The bytes of value `name`; empty when the value is missing, is not a
    /// plain file, cannot be read or is larger than kMaxValueBytes.
    std::optional<std::vector<std::uint8_t>> readValue(std::string_view name) const;

    /// Stores `bytes` as value `name`, replacing it in one step: the bytes go
    /// to a temporary file in the key's folder, which is then renamed into
    /// place, so readers see the old value or the new one, never a mixture.
    /// False when the name is empty, the data too large or a step failed
    /// (the old value is then unchanged).
    bool writeValue(std::string_view name, std::span<const std::uint8_t> bytes) const;

    /// The key's folder.
    const std::string& folder() const noexcept { return folder_; }

private:
    explicit RegistryKey(std::string folder) : folder_(std::move(folder)) {}

    std::string folder_;
};

/// The file name of a key or value name: "/", "\", "%", control bytes (0x00 to
/// 0x1F, 0x7F) become "%XX" (two upper-case hex digits) and the names "." and
/// ".." become "%2E" and "%2E%2E"; every other byte stays as it is. Distinct
/// names give distinct file names.
std::string escapeRegistryName(std::string_view name);

} // namespace platform
