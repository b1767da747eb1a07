#pragma once

#include "toolkit/controls/buttons/Button.h"

namespace ORV {

/// Presses or releases a toggle, redrawing it when it changes.
inline void setTogglePressed(VY::Button* toggle, bool pressed)
{
    if (toggle != nullptr && toggle->isSelected() != pressed) {
        toggle->setSelected(pressed);
        toggle->requestRedraw();
    }
}

/// Whether there is a toggle and it is pressed.
inline bool isTogglePressed(const VY::Button* toggle)
{
    return toggle != nullptr && toggle->isSelected();
}

} // namespace ORV
