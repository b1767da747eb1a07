/*
 * Keeps the back end's switches in one process-wide array of atomics, indexed by flag code minus
 * the first code. The setters and the getter go through flagState, which answers null for a code
 * outside the range.
 */
#include "render/gl/OGLFlag.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace {

constexpr std::int32_t kFirstFlag = kOglWindow;
constexpr std::int32_t kLastFlag = kOglZeroSizeWindow;
// 1015 - 1001 + 1 = 15 slots; a new last flag needs kLastFlag moved and an initial state added.
constexpr std::size_t kFlagCount = kLastFlag - kFirstFlag + 1;

using FlagStates = std::array<std::atomic<bool>, kFlagCount>;

FlagStates& flagStates() noexcept
{
    // Initial states, codes 1001 to 1015: only the software fall-back (1004)
    // and the B, G, R orders of read-back, upload and the read-back
    // converters (1009, 1010, 1012) start on.
    static FlagStates states{false, false, false, true,  false, false, false, false,
                             true,  true,  false, true,  false, false, false};
    return states;
}

std::atomic<bool>* flagState(std::int32_t code) noexcept
{
    if (code < kFirstFlag || code > kLastFlag) {
        return nullptr;
    }
    // Code 1004 lands in slot 3.
    return &flagStates()[static_cast<std::size_t>(code - kFirstFlag)];
}

} // namespace

void oglEnable(std::int32_t code) noexcept
{
    if (auto* state = flagState(code)) {
        // Relaxed order suffices for a lone switch; it does not publish other data to threads.
        state->store(true, std::memory_order_relaxed);
    }
}

void oglDisable(std::int32_t code) noexcept
{
    if (auto* state = flagState(code)) {
        state->store(false, std::memory_order_relaxed);
    }
}

bool oglIsEnabled(std::int32_t code) noexcept
{
    const auto* state = flagState(code);
    return state != nullptr && state->load(std::memory_order_relaxed);
}
