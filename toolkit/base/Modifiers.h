#pragma once

/// The modifier keys held during an input event, in this order. `command`
/// is the Ctrl key again on this platform.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool command = false;
    bool space = false;

    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

/// The last known modifier keys of the toolkit's windows, all clear at start:
/// the window binding keeps it up to date from its key presses and its timer
/// tick. Used on the UI thread only.
inline Modifiers currentModifiers;

/// Reads the five keys now through the platform's key state
/// (platform::getAsyncKeyState): Shift, Ctrl, Alt, Ctrl again and Space.
Modifiers modifierSnapshot();
