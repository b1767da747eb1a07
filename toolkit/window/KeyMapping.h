#pragma once

#include <cstdint>
#include <vector>

namespace VY {

/// The virtual-key code of a GDK key value (letters by their upper-case
/// letter, digits by their digit, keypad keys as the keys they double), or 0
/// for a key the toolkit has no code for.
std::int32_t virtualKeyOf(unsigned keyval) noexcept;

/// The code a key that types no character reaches the panes with: the
/// arrows as 28 (left), 30 (up), 29 (right), 31 (down) and Delete as 127;
/// 0 for every other key (those reach the panes as characters).
std::int32_t paneKeyOf(std::int32_t virtualKey) noexcept;

/// The codes a key press types, in the order the panes get them. Ctrl with a
/// letter gives its control character (Ctrl+A is 1); Backspace, Tab, Enter
/// and Escape give 8, 9, 13 and 27; a printable character gives its code
/// when it is ASCII, else the bytes of its UTF-8 form one by one (toolkit
/// text is UTF-8). Keys without a character, Delete, presses with Alt and
/// Ctrl with anything but a letter or those four keys give nothing.
std::vector<std::int32_t> typedCharacters(unsigned keyval, bool ctrl, bool alt);

} // namespace VY
