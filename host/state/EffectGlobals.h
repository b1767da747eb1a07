#pragma once

#include "host/api/HostSuites.h"
#include "host/state/LiveSequenceRecords.h"
#include "host/state/ORVBufferDesc.h"
#include "render/QFRenderer.h"

#include <cstdint>
#include <mutex>

/// Bytes of the effect's global data (`GlobalTables`): the engine's 8-bit
/// screen table in the first 64 KB, the un-multiply divide table in the
/// second.
inline constexpr std::uint32_t kGlobalTablesBytes = 0x20000;
inline constexpr std::uint32_t kDivideTableOffset = 0x10000;

/// The effect's process-wide state: one per loaded module, made on first
/// use and kept until the module unloads.
struct EffectGlobals {
    EffectGlobals() noexcept;
    EffectGlobals(const EffectGlobals&) = delete;
    EffectGlobals& operator=(const EffectGlobals&) = delete;
    ~EffectGlobals();

    /// Renders every host frame and holds the flare the editor gets.
    QFRenderer effectRenderer;
    /// Configured like effectRenderer at global set-up; never renders.
    QFRenderer spareRenderer;
    /// The host's main window, fetched at every global set-up.
    void* hostMainWindow = nullptr;
    /// The id the host gave the effect at registration (not on Premiere Pro).
    hostapi::PluginId aegpPluginId = 0;
    /// Premiere Pro: seconds of the last handled user-changed-parameter
    /// command.
    std::int64_t lastPremiereParamChange = 0;
    /// Premiere Pro: the next update-parameters-UI command does nothing.
    bool skipNextParamsUIUpdate = false;
    /// Every instance's live sequence record, registered when it is made
    /// and removed when it is disposed of.
    LiveSequenceRecords liveSequences;
    /// Premiere Pro: the last input frame rendered, which the editor shows
    /// (Premiere gives the dialog command no frame of its own). Read and
    /// written under the render lock; freed at global set-down.
    TempFrameBuffer cachedHostFrame;
    /// The cache holds each row twice (a field-rendered frame).
    bool cachedFrameRowsDoubled = false;
};

/// The one instance.
EffectGlobals& effectGlobals() noexcept;

/// The module's base address, kept by the module start and cleared by its
/// end (a plain value, valid while static objects are being destroyed).
void*& moduleInstance() noexcept;

/// Serialises rendering and the dialog command across the host's threads.
/// Re-entrant: smart render takes it and then runs the render command.
std::recursive_mutex& renderLock() noexcept;

/// Allocation hooks the effect installs in the engine: an uninitialised
/// std::uint8_t[size] (null when it cannot be had) and its release.
void* engineAlloc(std::size_t size) noexcept;
void engineFree(void* block) noexcept;
