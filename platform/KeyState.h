#pragma once

#include <cstdint>
#include <functional>

namespace platform {

/// The virtual-key codes the toolkit asks about, with the values the
/// system's key numbering gives them.
inline constexpr int kVkShift = 0x10;
inline constexpr int kVkControl = 0x11;
inline constexpr int kVkMenu = 0x12; ///< the Alt key
inline constexpr int kVkSpace = 0x20;

/// Bit set in a key-state word while the key is down.
inline constexpr std::uint16_t kKeyDownBit = 0x8000;

/// Answers whether a virtual key is down at this moment. The native window
/// binding installs one that follows the display's keyboard; tests install
/// fakes. It may be called from any thread that asks for a snapshot.
using KeyStateSource = std::function<bool(int virtualKey)>;

/// Installs the source that `getAsyncKeyState` consults; an empty function
/// restores the default, which reports every key as up.
void setKeyStateSource(KeyStateSource source);
/// The source installed now (empty: the default).
KeyStateSource keyStateSource();

/// The state of one key now: kKeyDownBit set while it is down, 0 otherwise.
std::uint16_t getAsyncKeyState(int virtualKey);

} // namespace platform
