#pragma once

#include <cstdint>

namespace VY {

/// A source of milliseconds for the toolkit's clock; must not throw.
using MillisecondSource = std::uint32_t (*)() noexcept;

/// The millisecond counter behind tooltips, idle throttling and animations:
/// a steady clock truncated to 32 bits, so it wraps every 2^32 ms; compare
/// two readings by their unsigned difference.
std::uint32_t uiMilliseconds() noexcept;

/// The same clock in seconds (milliseconds x 0.001), the time base of the
/// tweens.
double uiSeconds() noexcept;

/// Makes `source` the toolkit's clock (tests install a fake clock this way);
/// null restores the steady clock.
void setMillisecondSource(MillisecondSource source) noexcept;

} // namespace VY
