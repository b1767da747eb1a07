/*
 * Translates GDK key values into the toolkit's own codes by three routes: virtual keys for key
 * identity, pane keys for the arrows and Delete, and character codes for text. The first and last
 * start from the same GDK value, while the pane key is derived from the virtual key. The functions
 * keep no state between calls, so they may be called in any order. Delete belongs to the pane-key
 * route alone, which keeps one press from arriving twice.
 */
#include "toolkit/window/KeyMapping.h"

#include "toolkit/base/VirtualKeys.h"

#include <gdk/gdk.h>

#include <utility>

namespace VY {

namespace {

// Searched from the top, so the first match wins; a miss means the key has no code. Letters,
// digits and F1 to F24 are absent because virtualKeyOf settles them by range first. Several GDK
// values share one code where left, right, keypad or shifted forms count as the same key.
constexpr std::pair<unsigned, std::int32_t> kKeyTable[] = {
    {GDK_KEY_BackSpace, vk::kBackspace},
    {GDK_KEY_Tab, vk::kTab},
    {GDK_KEY_ISO_Left_Tab, vk::kTab}, // Shift+Tab
    {GDK_KEY_KP_Tab, vk::kTab},
    {GDK_KEY_Return, vk::kEnter},
    {GDK_KEY_KP_Enter, vk::kEnter},
    {GDK_KEY_Shift_L, vk::kShift},
    {GDK_KEY_Shift_R, vk::kShift},
    {GDK_KEY_Control_L, vk::kControl},
    {GDK_KEY_Control_R, vk::kControl},
    {GDK_KEY_Alt_L, vk::kAlt},
    {GDK_KEY_Alt_R, vk::kAlt},
    {GDK_KEY_Meta_L, vk::kAlt},
    {GDK_KEY_Meta_R, vk::kAlt},
    {GDK_KEY_Pause, vk::kPause},
    {GDK_KEY_Caps_Lock, vk::kCapsLock},
    {GDK_KEY_Escape, vk::kEscape},
    {GDK_KEY_space, vk::kSpace},
    {GDK_KEY_KP_Space, vk::kSpace},
    {GDK_KEY_Page_Up, vk::kPageUp},
    {GDK_KEY_KP_Page_Up, vk::kPageUp},
    {GDK_KEY_Page_Down, vk::kPageDown},
    {GDK_KEY_KP_Page_Down, vk::kPageDown},
    {GDK_KEY_End, vk::kEnd},
    {GDK_KEY_KP_End, vk::kEnd},
    {GDK_KEY_Home, vk::kHome},
    {GDK_KEY_KP_Home, vk::kHome},
    {GDK_KEY_Left, vk::kLeft},
    {GDK_KEY_KP_Left, vk::kLeft},
    {GDK_KEY_Up, vk::kUp},
    {GDK_KEY_KP_Up, vk::kUp},
    {GDK_KEY_Right, vk::kRight},
    {GDK_KEY_KP_Right, vk::kRight},
    {GDK_KEY_Down, vk::kDown},
    {GDK_KEY_KP_Down, vk::kDown},
    {GDK_KEY_Insert, vk::kInsert},
    {GDK_KEY_KP_Insert, vk::kInsert},
    {GDK_KEY_Delete, vk::kDelete},
    {GDK_KEY_KP_Delete, vk::kDelete},
    // Punctuation keys by either of their two characters.
    {GDK_KEY_semicolon, vk::kSemicolon},
    {GDK_KEY_colon, vk::kSemicolon},
    {GDK_KEY_equal, vk::kEquals},
    {GDK_KEY_plus, vk::kEquals},
    {GDK_KEY_comma, vk::kComma},
    {GDK_KEY_less, vk::kComma},
    {GDK_KEY_minus, vk::kMinus},
    {GDK_KEY_underscore, vk::kMinus},
    {GDK_KEY_period, vk::kPeriod},
    {GDK_KEY_greater, vk::kPeriod},
    {GDK_KEY_slash, vk::kSlash},
    {GDK_KEY_question, vk::kSlash},
    {GDK_KEY_grave, vk::kGrave},
    {GDK_KEY_asciitilde, vk::kGrave},
    {GDK_KEY_bracketleft, vk::kBracketLeft},
    {GDK_KEY_braceleft, vk::kBracketLeft},
    {GDK_KEY_backslash, vk::kBackslash},
    {GDK_KEY_bar, vk::kBackslash},
    {GDK_KEY_bracketright, vk::kBracketRight},
    {GDK_KEY_apostrophe, vk::kApostrophe},
    {GDK_KEY_quotedbl, vk::kApostrophe},
};

bool isLetter(unsigned keyval) noexcept
{
    return (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) || (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z);
}

// Expects a value that isLetter accepted. Lower-case values lie above the upper-case ones, so one
// comparison tells the cases apart: both c and C give 67.
std::int32_t upperLetter(unsigned keyval) noexcept
{
    return static_cast<std::int32_t>(keyval >= GDK_KEY_a ? keyval - GDK_KEY_a + 'A' : keyval - GDK_KEY_A + 'A');
}

// Pushes one to four bytes, each as its own element. The lead byte holds the top bits and each
// following byte six more: U+20AC gives E2, 82, AC.
void appendUtf8(std::vector<std::int32_t>& out, std::uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<std::int32_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<std::int32_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<std::int32_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<std::int32_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<std::int32_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::int32_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<std::int32_t>(0xF0 | (c >> 18)));
        out.push_back(static_cast<std::int32_t>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<std::int32_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::int32_t>(0x80 | (c & 0x3F)));
    }
}

} // namespace

// Tries the contiguous ranges by arithmetic and falls back to the table for the rest.
std::int32_t virtualKeyOf(unsigned keyval) noexcept
{
    if (isLetter(keyval)) {
        return upperLetter(keyval);
    }
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        return static_cast<std::int32_t>(keyval - GDK_KEY_0 + '0');
    }
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
        return static_cast<std::int32_t>(keyval - GDK_KEY_KP_0 + '0');
    }
    // F1 to F24 are consecutive in GDK, so the offset carries over: F5 gives vk::kF1 + 4.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) {
        return static_cast<std::int32_t>(keyval - GDK_KEY_F1) + vk::kF1;
    }
    for (const auto& [gdkKey, code] : kKeyTable) {
        if (gdkKey == keyval) {
            return code;
        }
    }
    return 0;
}

// Takes a code from virtualKeyOf, not a GDK value, so the keypad arrows are already merged with
// the plain ones.
std::int32_t paneKeyOf(std::int32_t virtualKey) noexcept
{
    switch (virtualKey) {
    case vk::kLeft:
        return 28;
    case vk::kRight:
        return 29;
    case vk::kUp:
        return 30;
    case vk::kDown:
        return 31;
    case vk::kDelete:
        return 127;
    default:
        return 0;
    }
}

std::vector<std::int32_t> typedCharacters(unsigned keyval, bool ctrl, bool alt)
{
    std::vector<std::int32_t> out;
    // Tested before everything else, so Alt suppresses even Backspace, Enter and Ctrl
    // combinations.
    if (alt) {
        return out;
    }
    // These keys come before the Ctrl test, so Ctrl+Enter still gives 13.
    switch (keyval) {
    case GDK_KEY_BackSpace:
        return {8};
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
        return {9};
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return {13};
    case GDK_KEY_Escape:
        return {27};
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        return out; // Delete reaches the panes as key 127 only
    default:
        break;
    }
    if (ctrl) {
        if (isLetter(keyval)) {
            // Either case gives the same code: Ctrl+c and Ctrl+C are both 67 - 65 + 1 = 3.
            out.push_back(upperLetter(keyval) - 'A' + 1);
        }
        return out;
    }
    // GDK answers 0 for a key without a character; the lower bound drops that together with the
    // control codes.
    const std::uint32_t c = gdk_keyval_to_unicode(keyval);
    if (c >= 0x20 && c != 0x7F) {
        appendUtf8(out, c);
    }
    return out;
}

} // namespace VY
