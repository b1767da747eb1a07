#pragma once

#include "host/api/HostRecords.h"
#include "render/HostProgress.h"

#include <cstdint>

/// A progress object whose reports go to the host of `in`: `base` + the
/// element's index of `total`.
HostProgress hostProgress(const hostapi::InData& in, std::int32_t base, std::int32_t total) noexcept;

/// Points the engine at a progress object, and at nothing again afterwards.
class ScopedEngineProgress {
public:
    explicit ScopedEngineProgress(HostProgress& progress) noexcept { engineProgress = &progress; }
    ScopedEngineProgress(const ScopedEngineProgress&) = delete;
    ScopedEngineProgress& operator=(const ScopedEngineProgress&) = delete;
    ~ScopedEngineProgress() { engineProgress = nullptr; }
};
