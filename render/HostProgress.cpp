#include "render/HostProgress.h"

#include <algorithm>
#include <limits>

HostProgress* engineProgress = nullptr;
std::uint8_t motionBlurPassFlag = 0;

std::int32_t HostProgress::report(std::int32_t index) noexcept
{
    // The sum is formed in 64 bits and saturated, so no base can overflow.
    constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
    const auto done = static_cast<std::int32_t>(std::clamp(std::int64_t{base} + index, kLowest, kHighest));
    lastResult = callback != nullptr ? callback(host, done, total) : 0;
    return lastResult;
}
