#pragma once

#include "host/api/HostRecords.h"

#include <cstdint>

/// The effect's version as the host reads it: 3.0.0, release stage, build 0.
inline constexpr std::uint32_t kEffectVersion = 0x180600;

/// The about command: name, version and notice into the return message.
hostapi::Error about(const hostapi::InData& in, hostapi::OutData& out) noexcept;

/// The global set-up command: fetches the host's main window, prepares the
/// renderers, the global tables, the engine's hooks and the registration,
/// and declares the effect's output flags.
hostapi::Error globalSetupCommand(hostapi::InData& in, hostapi::OutData& out);

/// The global set-down command: frees the cached host frame and the global
/// tables.
hostapi::Error globalSetdownCommand(hostapi::InData& in, hostapi::OutData& out) noexcept;
