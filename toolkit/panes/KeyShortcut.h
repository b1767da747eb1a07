#pragma once

#include "toolkit/base/Modifiers.h"

#include <cstdint>

/// A key with the modifiers held, as menus and the Edit commands match key
/// presses. `key` is the virtual-key code the window binding reports (the
/// upper-case letter for letters, 78 for N); 0 means no shortcut.
struct KeyShortcut {
    std::int32_t key = 0;
    Modifiers modifiers;

    friend bool operator==(const KeyShortcut&, const KeyShortcut&) = default;
};
