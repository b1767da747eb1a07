#pragma once

#include "host/api/HostRecords.h"

#include <cstdint>

/// Frames per second of the effect's layer: time scale ÷ the size of the
/// local time step, which is negative on a time-reversed layer (a step of 0
/// counts as 1); 1 when the time scale is 0.
double framesPerSecond(const hostapi::InData& in) noexcept;

/// The frame number of effect time `time`: time ÷ time step, whole frames
/// (a step of 0 counts as 1).
std::int32_t frameNumber(const hostapi::InData& in, std::int32_t time) noexcept;

/// The effect time of the next frame: current time + local time step, but
/// never past the total time.
std::int32_t nextFrameTime(const hostapi::InData& in) noexcept;
