#pragma once

#include <cstdint>

/// The host's number for "the user cancelled": a pass that the host stops
/// with it still succeeds.
inline constexpr std::int32_t kHostUserCancel = 517;

/// Asks the host to show progress `done` of `total` for the input record
/// `host`; returns the host's number (0: go on). The effect supplies it,
/// reading the host's callback and effect reference from its input record.
using HostProgressCallback = std::int32_t (*)(void* host, std::int32_t done, std::int32_t total);

/// The progress object the effect hands the engine for a host pass. The
/// counters are 32-bit: the motion blur counts over every tile and sample
/// and passes 32767 on large frames.
struct HostProgress {
    std::int32_t base = 0;       ///< progress value of the first element of this pass
    std::int32_t total = 0;      ///< progress total reported to the host
    std::int32_t lastResult = 0; ///< what the host's callback last returned
    void* host = nullptr;        ///< the host's input record, handed to `callback`
    HostProgressCallback callback = nullptr;

    /// Reports `base` + `index` of `total`, keeps the host's answer in
    /// `lastResult` and returns it. Without a callback the answer is 0.
    std::int32_t report(std::int32_t index) noexcept;
};

/// The progress object of the effect's next host pass, or null. The effect
/// sets it (under its render lock) before renderFlare and clears it after;
/// a renderer without a progress object of its own reports to this one.
extern HostProgress* engineProgress;

/// 1 while the effect renders the sub-frames of a motion-blurred pass, 0
/// during a plain pass; set by the effect before renderFlare. The engine
/// itself only carries it.
extern std::uint8_t motionBlurPassFlag;
