#pragma once

#include "host/api/EffectEvents.h"
#include "host/api/HostRecords.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The data of the "Light Source Naming" parameter, in memory and
/// flattened alike: the text that selects the composition lights the
/// effect follows.
struct LightNameData {
    std::int32_t version; ///< 1
    char name[64];        ///< zero-terminated
    std::int32_t reserved;
};
static_assert(sizeof(LightNameData) == 72);

inline constexpr std::uint32_t kLightNameDataBytes = sizeof(LightNameData);
inline constexpr std::int32_t kLightNameVersion = 1;
inline constexpr std::string_view kDefaultLightName = "Light";
/// The buffer size the print callback asks the host for.
inline constexpr std::uint32_t kLightNamePrintSize = 864;

/// A new block: version 1, name "Light". 0, or 4 when the host has no
/// handle for it.
hostapi::Error newLightNameData(const hostapi::InData& in, hostapi::Handle* out) noexcept;

/// Copies `source` into `dest` when both are blocks; 4 when either is
/// missing.
hostapi::Error copyLightNameData(const hostapi::InData& in, hostapi::Handle source, hostapi::Handle dest) noexcept;
/// No blending between names: the result takes the left block.
void interpolateLightNameData(const hostapi::InData& in, hostapi::Handle left, hostapi::Handle right,
                              hostapi::Handle result) noexcept;
/// kCompareEqual when both are blocks with equal versions and names (case
/// counts); otherwise `*result` is left as it is.
void compareLightNameData(const hostapi::InData& in, hostapi::Handle a, hostapi::Handle b,
                          std::int32_t* result) noexcept;
/// The version, a line break, the name and a line break, cut to fit
/// `size` bytes with the terminator.
void printLightNameData(const hostapi::InData& in, hostapi::Handle block, std::uint32_t size, char* buffer) noexcept;
/// Reads a printed block: the version from the start of the text, the name
/// from the first word after the first line break (at most 63 characters;
/// without a line break the name is left as it is).
void scanLightNameData(const hostapi::InData& in, std::string_view text, hostapi::Handle block) noexcept;

/// The text that selects the lights to render at: the name held by the
/// "Light Source Naming" value in `params` (its first 64 characters),
/// "Light" when the parameter has no data.
std::string lightSourceName(const hostapi::InData& in, hostapi::ParamDef** params);
/// The name a parameter value holds, read through a bounded copy; empty
/// when the handle is not a block or cannot be locked.
std::optional<std::string> lightNameOf(const hostapi::InData& in, hostapi::Handle block);
/// Stores `name` (cut to 63 bytes at a character boundary) into the block;
/// false, writing nothing, unless the handle is a 72-byte block that locks.
bool storeLightName(const hostapi::InData& in, hostapi::Handle block, std::string_view name) noexcept;
/// `name` cut to at most 63 bytes without splitting a UTF-8 character.
std::string_view fittedLightName(std::string_view name) noexcept;

/// The arbitrary-data command: the host's callbacks for the block.
hostapi::Error handleArbitraryCallback(const hostapi::InData& in, hostapi::ArbitraryExtra& extra);
