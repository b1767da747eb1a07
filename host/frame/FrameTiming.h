#pragma once

#include "host/api/HostRecords.h"

#include <cstdint>

/// Frames per second of the effect's layer: time scale ÷ local time step
/// (a step of 0 counts as 1); never below 1.
double framesPerSecond(const hostapi::InData& in) noexcept;

/// The frame number of effect time `time`: time ÷ time step, whole frames
/// (a step of 0 counts as 1).
std::int32_t frameNumber(const hostapi::InData& in, std::int32_t time) noexcept;

/// The effect time of the next frame: current time + local time step, but
/// never past the total time.
std::int32_t nextFrameTime(const hostapi::InData& in) noexcept;
