#include "toolkit/window/DoubleClickRule.h"

#include <cstdlib>

namespace VY {

bool DoubleClickRule::press(int button, std::uint32_t timeMs, Point at) noexcept
{
    // Unsigned difference: correct across the wrap of the millisecond clock.
    const std::uint32_t elapsed = timeMs - timeMs_;
    const bool near = std::llabs(static_cast<long long>(at.x) - at_.x) <= distance_ &&
                      std::llabs(static_cast<long long>(at.y) - at_.y) <= distance_;
    const bool isDouble = armed_ && button == button_ && elapsed <= intervalMs_ && near;
    // After a double click the series starts anew.
    armed_ = !isDouble;
    button_ = button;
    timeMs_ = timeMs;
    at_ = at;
    return isDouble;
}

} // namespace VY
