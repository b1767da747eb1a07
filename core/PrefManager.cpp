/*
 * Keeps 32-bit integers and floats as four-byte registry values, floats by their bit pattern. Each
 * get and set opens the keys afresh from the current user's root and creates those that are
 * missing, so even a read can create the application's key. Defaults come from the maps in memory
 * and are not written to the registry by a read.
 */
#include "core/PrefManager.h"

#include <array>
#include <bit>
#include <span>

namespace {

using Bytes4 = std::array<std::uint8_t, 4>;

// Shifts fix the byte order whatever the machine's own: 0x12345678 becomes 78 56 34 12.
Bytes4 littleEndianBytes(std::uint32_t value) noexcept
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::uint32_t fromLittleEndian(std::span<const std::uint8_t, 4> bytes) noexcept
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

/// The value's 4 bytes as an unsigned word; empty when missing or of
/// another size.
std::optional<std::uint32_t> readWord(const platform::RegistryKey& key, std::string_view name)
{
    const auto bytes = key.readValue(name);
    // The size is tested before the span is made, because its fixed extent requires exactly 4
    // bytes.
    if (!bytes || bytes->size() != 4) {
        return std::nullopt;
    }
    return fromLittleEndian(std::span<const std::uint8_t, 4>(bytes->data(), 4));
}

void writeWord(std::string_view appName, std::string_view name, std::uint32_t word)
{
    if (const auto key = VY::openAppKey(appName)) {
        const Bytes4 bytes = littleEndianBytes(word);
        key->writeValue(name, bytes);
    }
}

} // namespace

namespace VY {

PrefManager& PrefManager::instance()
{
    static PrefManager* const store = new PrefManager;
    return *store;
}

bool PrefManager::getInt(const std::string& key, std::int32_t& out) const
{
    const auto found = intDefaults.find(key);
    // The fallback is only passed on here; readRegistryValue puts it into `out` once the key is
    // open.
    const std::int32_t fallback = found != intDefaults.end() ? found->second : 0;
    return readRegistryValue(appName, key, fallback, out);
}

bool PrefManager::getFloat(const std::string& key, float& out) const
{
    // Does not use readWord, which reports a missing value and a wrong size alike. Here they
    // differ: with a default of 0.5, a missing value or an unopenable key gives true and 0.5,
    // while a stored 2-byte value gives false at once.
    if (const auto appKey = openAppKey(appName)) {
        if (const auto bytes = appKey->readValue(key)) {
            if (bytes->size() != 4) {
                return false;
            }
            out = std::bit_cast<float>(fromLittleEndian(std::span<const std::uint8_t, 4>(bytes->data(), 4)));
            return true;
        }
    }
    const auto found = floatDefaults.find(key);
    if (found == floatDefaults.end()) {
        return false;
    }
    out = found->second;
    return true;
}

void PrefManager::setInt(const std::string& key, std::int32_t value) const
{
    // The cast keeps the bits, so -1 is stored as 0xFFFFFFFF and getInt casts it back to -1.
    writeWord(appName, key, static_cast<std::uint32_t>(value));
}

void PrefManager::setFloat(const std::string& key, float value) const
{
    // For example, 1.0f is the word 0x3F800000, stored as 00 00 80 3F.
    writeWord(appName, key, std::bit_cast<std::uint32_t>(value));
}

std::optional<platform::RegistryKey> openMakerKey()
{
    const auto quillane = platform::RegistryKey::currentUser().createSubKey("Quillane");
    if (!quillane) {
        return std::nullopt;
    }
    return quillane->createSubKey("ORV3");
}

std::optional<platform::RegistryKey> openAppKey(std::string_view appName)
{
    const auto maker = openMakerKey();
    if (!maker) {
        return std::nullopt;
    }
    return maker->createSubKey(appName);
}

bool readRegistryValue(std::string_view appName, std::string_view valueName, std::int32_t defaultValue,
                       std::int32_t& out)
{
    const auto appKey = openAppKey(appName);
    if (!appKey) {
        return false;
    }
    // Set after the key check and before the read, so a caller gets the default for a bad value
    // but keeps its own when the key fails to open.
    out = defaultValue;
    const auto word = readWord(*appKey, valueName);
    if (!word) {
        return false;
    }
    out = static_cast<std::int32_t>(*word);
    return true;
}

} // namespace VY
