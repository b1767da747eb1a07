/*
 * Polls the platform key state once per field and returns the answers as a value; the shared
 * currentModifiers is not touched here.
 */
#include "toolkit/base/Modifiers.h"

#include "platform/KeyState.h"

namespace {

bool isDown(int virtualKey)
{
    return (platform::getAsyncKeyState(virtualKey) & platform::kKeyDownBit) != 0;
}

} // namespace

Modifiers modifierSnapshot()
{
    Modifiers m;
    m.shift = isDown(platform::kVkShift);
    m.ctrl = isDown(platform::kVkControl);
    m.alt = isDown(platform::kVkMenu);
    m.command = isDown(platform::kVkControl);
    m.space = isDown(platform::kVkSpace);
    return m;
}
