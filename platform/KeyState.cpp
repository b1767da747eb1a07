/*
 * Holds one process-wide key source behind a mutex and turns its yes-or-no answer into a key-state
 * word.
 */
#include "platform/KeyState.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {

struct KeyStateRegistry {
    std::mutex lock;
    KeyStateSource source;
};

KeyStateRegistry& registry()
{
    // Built on first use, so even another file's static initialiser can install a source.
    static KeyStateRegistry instance;
    return instance;
}

} // namespace

void setKeyStateSource(KeyStateSource source)
{
    KeyStateRegistry& r = registry();
    const std::lock_guard guard(r.lock);
    r.source = std::move(source);
}

KeyStateSource keyStateSource()
{
    KeyStateRegistry& r = registry();
    const std::lock_guard guard(r.lock);
    // The copy is made before the guard unlocks, so a concurrent replacement leaves the caller's
    // function intact.
    return r.source;
}

std::uint16_t getAsyncKeyState(int virtualKey)
{
    const KeyStateSource source = keyStateSource();
    // Called outside the lock, so that a source may itself install another.
    if (!source) {
        return 0;
    }
    return source(virtualKey) ? kKeyDownBit : std::uint16_t{0};
}

} // namespace platform
