/*
 * Answers time readings from one process-wide atomic function pointer, falling back to the steady
 * clock while it is null; the release store pairs with the acquire load, so a reading thread also
 * sees what was prepared before the source was installed.
 */
#include "toolkit/UiClock.h"

#include <atomic>
#include <chrono>

namespace VY {
namespace {

std::uint32_t steadyMilliseconds() noexcept
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::atomic<MillisecondSource>& source()
{
    static std::atomic<MillisecondSource> installed{nullptr};
    return installed;
}

} // namespace

std::uint32_t uiMilliseconds() noexcept
{
    // Loaded once, so a null stored between the test and the call cannot be called.
    const MillisecondSource installed = source().load(std::memory_order_acquire);
    return installed != nullptr ? installed() : steadyMilliseconds();
}

double uiSeconds() noexcept
{
    return uiMilliseconds() * 0.001;
}

void setMillisecondSource(MillisecondSource installed) noexcept
{
    source().store(installed, std::memory_order_release);
}

} // namespace VY
