#pragma once

#include "toolkit/base/Rect.h"

#include <cstdint>

namespace VY {

/// Tells which presses of a button are double clicks, the way the system's
/// windows count them: a press completes a double click when the previous
/// press was of the same button, not itself the end of a double click, no
/// longer than the double-click time before it and no farther away than the
/// double-click distance in either direction. The third press of a quick
/// series is a plain press again.
class DoubleClickRule {
public:
    DoubleClickRule(std::uint32_t intervalMs, int distance) noexcept : intervalMs_(intervalMs), distance_(distance) {}

    /// Records a press (times in milliseconds, wrapping) and answers whether
    /// it completes a double click.
    bool press(int button, std::uint32_t timeMs, Point at) noexcept;
    /// Forgets the previous press.
    void reset() noexcept { armed_ = false; }

private:
    std::uint32_t intervalMs_;
    int distance_;
    bool armed_ = false;
    int button_ = 0;
    std::uint32_t timeMs_ = 0;
    Point at_;
};

} // namespace VY
