#pragma once

#include "toolkit/base/Rect.h"

#include <cstdint>

namespace VY {

class Control;

/// Event ids of a control. Ids 2 to 128 are single bits of the control's
/// event mask; the others are sent whenever an action is bound to them.
enum ControlEventId : std::uint32_t {
    kEventPointerEntered = 2,
    kEventPointerLeft = 4,
    kEventDragged = 8,
    kEventTrackMoved = 16,
    kEventPressed = 32,
    kEventReleased = 64,
    kEventClicked = 128,
    kEventFocusGained = 255,
    kEventFocusLost = 256,
    kEventKeyDown = 257,
    kEventKeyUp = 258,
    kEventLayoutChanged = 259,
    kEventRightPressed = 260,
};

/// The argument of every control action.
struct ControlEventInfo {
    std::int32_t reserved = 0; ///< 0 here; free for senders that fill in a time
    std::uint32_t eventId = 0;
    /// In the sending control's local coordinates; (0, 0) for events that
    /// carry no point.
    Point point;
    std::int64_t data = 0; ///< 0 here; free for subclasses' own events
    Control* sender = nullptr;
};

} // namespace VY
