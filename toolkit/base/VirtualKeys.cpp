/*
 * Turns a virtual-key code into menu text, trying the letter, digit and function-key ranges by
 * offset before a linear search of the remaining named keys. The views it returns point into
 * string literals, so they stay valid for the whole run and nothing is allocated.
 */
#include "toolkit/base/VirtualKeys.h"

#include <array>
#include <utility>

namespace vk {

namespace {

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

// Indexed by code - kF1, so the order must follow the codes: 116 - 112 = 4 gives "F5".
constexpr std::array<std::string_view, kF24 - kF1 + 1> kFunctionKeys = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

// The size is written out, so it must change with the rows; a spare slot would pair code 0 with an
// empty name.
constexpr std::array<std::pair<std::int32_t, std::string_view>, 31> kNamedKeys = {{
    {kBackspace, "Backspace"},
    {kTab, "Tab"},
    {kEnter, "Enter"},
    {kShift, "Shift"},
    {kControl, "Ctrl"},
    {kAlt, "Alt"},
    {kPause, "Pause"},
    {kCapsLock, "Caps Lock"},
    {kEscape, "Esc"},
    {kSpace, "Space"},
    {kPageUp, "Page Up"},
    {kPageDown, "Page Down"},
    {kEnd, "End"},
    {kHome, "Home"},
    {kLeft, "Left"},
    {kUp, "Up"},
    {kRight, "Right"},
    {kDown, "Down"},
    {kInsert, "Insert"},
    {kDelete, "Delete"},
    {kSemicolon, ";"},
    {kEquals, "="},
    {kComma, ","},
    {kMinus, "-"},
    {kPeriod, "."},
    {kSlash, "/"},
    {kGrave, "`"},
    {kBracketLeft, "["},
    {kBackslash, "\\"},
    {kBracketRight, "]"},
    {kApostrophe, "'"},
}};

} // namespace

std::string_view keyName(std::int32_t code) noexcept
{
    if (code >= 'A' && code <= 'Z') {
        return kLetters.substr(static_cast<std::size_t>(code - 'A'), 1);
    }
    if (code >= '0' && code <= '9') {
        return kDigits.substr(static_cast<std::size_t>(code - '0'), 1);
    }
    // Codes are keys, not characters: 112 is 'p' in ASCII but names F1.
    if (code >= kF1 && code <= kF24) {
        return kFunctionKeys[static_cast<std::size_t>(code - kF1)];
    }
    for (const auto& [key, name] : kNamedKeys) {
        if (key == code) {
            return name;
        }
    }
    return {};
}

} // namespace vk
