#pragma once

#include "host/api/HostTypes.h"
#include "host/api/PanelSuites.h"

#include <cstdint>

// The extra records of the event and arbitrary-data commands.

namespace hostapi {

/// Event kinds of EventExtra::eventType.
inline constexpr std::int32_t kEventClick = 2;
inline constexpr std::int32_t kEventDraw = 4;

/// Where an event happened.
inline constexpr std::int32_t kWindowEffectControls = 2;
inline constexpr std::int32_t kAreaControl = 2;

// Answers in EventExtra::outFlags.
inline constexpr std::uint32_t kEventHandled = 0x1;
inline constexpr std::uint32_t kEventAlwaysUpdate = 0x2;
inline constexpr std::uint32_t kEventUpdateNow = 0x8;

/// An event in the effect's custom controls.
struct EventExtra {
    std::int32_t eventType;
    std::int32_t windowType;
    std::int32_t area;
    std::int32_t paramIndex;
    Rect frame; ///< the control's area in the window
    EventContext context; ///< the host's context of the event (its window)
    std::uint32_t outFlags;
    std::int32_t reserved;
};

/// The host's arbitrary-data callbacks (ArbitraryExtra::function).
enum class ArbitraryFunction : std::int32_t {
    New = 0,
    Dispose = 1,
    Copy = 2,
    FlatSize = 3,
    Flatten = 4,
    Unflatten = 5,
    Interpolate = 6,
    Compare = 7,
    PrintSize = 8,
    Print = 9,
    Scan = 10,
};

/// Results of a comparison.
inline constexpr std::int32_t kCompareEqual = 0;
inline constexpr std::int32_t kCompareNotEqual = 3;

struct ArbitraryNew {
    Handle* result;
};
struct ArbitraryDispose {
    Handle data;
};
struct ArbitraryCopy {
    Handle source;
    Handle* result;
};
struct ArbitraryFlatSize {
    Handle data;
    std::uint32_t* size;
};
struct ArbitraryFlatten {
    Handle data;
    std::uint32_t bufferSize;
    void* buffer;
};
struct ArbitraryUnflatten {
    std::uint32_t bufferSize;
    const void* buffer;
    Handle* result;
};
struct ArbitraryInterpolate {
    Handle left;
    Handle right;
    double t;
    Handle* result;
};
struct ArbitraryCompare {
    Handle a;
    Handle b;
    std::int32_t* result;
};
struct ArbitraryPrintSize {
    Handle data;
    std::uint32_t* size;
};
struct ArbitraryPrint {
    std::uint32_t flags;
    Handle data;
    std::uint32_t bufferSize;
    char* buffer;
};
struct ArbitraryScan {
    const char* text;
    std::uint32_t length; ///< bytes of `text`, which need not be terminated
    Handle* result;
};

/// The extra record of the arbitrary-data command.
struct ArbitraryExtra {
    ArbitraryFunction function;
    std::int16_t id; ///< the parameter's id
    std::int16_t reserved;
    void* refcon; ///< the refcon the parameter was declared with
    union {
        ArbitraryNew newData;
        ArbitraryDispose dispose;
        ArbitraryCopy copy;
        ArbitraryFlatSize flatSize;
        ArbitraryFlatten flatten;
        ArbitraryUnflatten unflatten;
        ArbitraryInterpolate interpolate;
        ArbitraryCompare compare;
        ArbitraryPrintSize printSize;
        ArbitraryPrint print;
        ArbitraryScan scan;
    } u;
};

} // namespace hostapi

namespace hostapi {

/// The extra record of the user-changed-parameter command.
struct UserChangedParamExtra {
    std::int32_t paramIndex;
};

} // namespace hostapi
