#pragma once

#include "platform/RegistryKey.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace VY {

/// Integer and float preferences of one application, kept in the user's
/// registry under Quillane/ORV3/<appName>, one 4-byte value per key, with
/// defaults registered in memory. Used on the UI thread; not locked.
class PrefManager {
public:
    /// The one store, made on first use and never freed.
    static PrefManager& instance();

    /// Empty default maps, appName "UnknownApp".
    PrefManager() = default;

    /// True with the stored integer. Otherwise false, and `out` is the
    /// registered default (0 when none) — unless the application's key cannot
    /// be opened, when `out` is left as it was. A stored value of any size
    /// other than 4 bytes counts as missing.
    bool getInt(const std::string& key, std::int32_t& out) const;

    /// True with the stored float; a stored value of any size other than 4
    /// bytes gives false and leaves `out` unchanged. When nothing is stored:
    /// true with the registered default, or false with `out` unchanged.
    bool getFloat(const std::string& key, float& out) const;

    /// Stores the value (4 little-endian bytes); failures are not reported.
    void setInt(const std::string& key, std::int32_t value) const;
    void setFloat(const std::string& key, float value) const;

    /// The application's key name; set before the first read or write.
    std::string appName = "UnknownApp";
    /// Defaults, registered by the application for every key it reads.
    std::map<std::string, std::int32_t, std::less<>> intDefaults;
    std::map<std::string, float, std::less<>> floatDefaults;
};

/// The maker's key Quillane/ORV3, made when missing; empty when it cannot be.
std::optional<platform::RegistryKey> openMakerKey();

/// The application's key Quillane/ORV3/<appName>, made when missing; empty
/// when it cannot be.
std::optional<platform::RegistryKey> openAppKey(std::string_view appName);

/// Reads a 4-byte integer value of the application's key. When the key
/// cannot be opened: false, `out` unchanged. When the value is missing or
/// not exactly 4 bytes: false, `out` = `defaultValue`. Else true with it.
bool readRegistryValue(std::string_view appName, std::string_view valueName, std::int32_t defaultValue,
                       std::int32_t& out);

} // namespace VY
