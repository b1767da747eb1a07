#pragma once

#include <cstdint>

namespace platform {

/// A source of milliseconds for `timeGetTime`; must be callable from any thread.
using MillisecondSource = std::uint32_t (*)() noexcept;

/// Milliseconds of the system's steady clock, truncated to 32 bits.
std::uint32_t steadyMilliseconds() noexcept;

/// Makes `source` the clock behind `timeGetTime` for the whole process (tests
/// install a fake clock this way); null restores the steady clock.
void setMillisecondSource(MillisecondSource source) noexcept;

} // namespace platform

/// A steady millisecond counter that wraps every 2^32 ms (about 49.7 days),
/// like the Win32 call of that name: compare two readings by their unsigned
/// difference, never by `<`.
std::uint32_t timeGetTime() noexcept;
