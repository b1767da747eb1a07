/*
 * Sends timeGetTime() through one process-wide atomic function pointer, which starts at the steady
 * clock and can be swapped while other threads read it.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<platform::MillisecondSource>& currentSource() noexcept
{
    // Local to the function, so it is ready even for calls during static initialisation.
    static std::atomic<platform::MillisecondSource> source{&platform::steadyMilliseconds};
    return source;
}

} // namespace

namespace platform {

std::uint32_t steadyMilliseconds() noexcept
{
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // Keeping the low 32 bits gives the counter its wrap-around.
    return static_cast<std::uint32_t>(milliseconds);
}

void setMillisecondSource(MillisecondSource source) noexcept
{
    // Null is never stored, so timeGetTime() can call the pointer unchecked.
    currentSource().store(source != nullptr ? source : &steadyMilliseconds, std::memory_order_release);
}

} // namespace platform

std::uint32_t timeGetTime() noexcept
{
    return currentSource().load(std::memory_order_acquire)();
}
