#pragma once

#include <cstdint>

namespace hostapi {

/// The command numbers the host passes to the entry point. Numbers the
/// effect does not handle (2, 10, 12, 16 to 21 and above 24) are answered
/// with 0.
enum class Command : std::int32_t {
    About = 0,
    GlobalSetup = 1,
    GlobalSetdown = 3,
    ParamsSetup = 4,
    SequenceSetup = 5,
    SequenceResetup = 6,
    SequenceFlatten = 7,
    SequenceSetdown = 8,
    DoDialog = 9,
    FrameSetup = 10,
    Render = 11,
    FrameSetdown = 12,
    UserChangedParam = 13,
    UpdateParamsUI = 14,
    Event = 15,
    ArbitraryCallback = 22,
    SmartPreRender = 23,
    SmartRender = 24,
};

} // namespace hostapi
