#include "host/frame/FrameTiming.h"

#include <algorithm>
#include <limits>

namespace {

std::int64_t stepOrOne(std::int32_t step) noexcept
{
    return step != 0 ? step : 1;
}

std::int32_t saturated(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

double framesPerSecond(const hostapi::InData& in) noexcept
{
    // A time-reversed layer steps back through time: its frames come as
    // often as a forward layer's.
    const std::int64_t step = stepOrOne(in.localTimeStep);
    const double fps = static_cast<double>(in.timeScale) / static_cast<double>(step < 0 ? -step : step);
    return fps > 0.0 ? fps : 1.0;
}

std::int32_t frameNumber(const hostapi::InData& in, std::int32_t time) noexcept
{
    // In 64 bits: the smallest time divided by a step of -1 has no 32-bit
    // quotient.
    return saturated(std::int64_t{time} / stepOrOne(in.timeStep));
}

std::int32_t nextFrameTime(const hostapi::InData& in) noexcept
{
    return saturated(std::min<std::int64_t>(std::int64_t{in.currentTime} + in.localTimeStep, in.totalTime));
}
