#pragma once

#include <cstdint>
#include <string_view>

/// The virtual-key codes of the keys the toolkit names: the numbering the
/// window binding reports key presses in and menu shortcuts are stored in.
/// Letters and digits are their upper-case ASCII codes ('A' = 65, '0' = 48).
namespace vk {

inline constexpr std::int32_t kBackspace = 8;
inline constexpr std::int32_t kTab = 9;
inline constexpr std::int32_t kEnter = 13;
inline constexpr std::int32_t kShift = 16;
inline constexpr std::int32_t kControl = 17;
inline constexpr std::int32_t kAlt = 18;
inline constexpr std::int32_t kPause = 19;
inline constexpr std::int32_t kCapsLock = 20;
inline constexpr std::int32_t kEscape = 27;
inline constexpr std::int32_t kSpace = 32;
inline constexpr std::int32_t kPageUp = 33;
inline constexpr std::int32_t kPageDown = 34;
inline constexpr std::int32_t kEnd = 35;
inline constexpr std::int32_t kHome = 36;
inline constexpr std::int32_t kLeft = 37;
inline constexpr std::int32_t kUp = 38;
inline constexpr std::int32_t kRight = 39;
inline constexpr std::int32_t kDown = 40;
inline constexpr std::int32_t kInsert = 45;
inline constexpr std::int32_t kDelete = 46;
inline constexpr std::int32_t kF1 = 112; ///< F1 to F24 follow in order
inline constexpr std::int32_t kF24 = 135;
// Punctuation keys of a US layout, named by their unshifted character.
inline constexpr std::int32_t kSemicolon = 186;
inline constexpr std::int32_t kEquals = 187;
inline constexpr std::int32_t kComma = 188;
inline constexpr std::int32_t kMinus = 189;
inline constexpr std::int32_t kPeriod = 190;
inline constexpr std::int32_t kSlash = 191;
inline constexpr std::int32_t kGrave = 192;
inline constexpr std::int32_t kBracketLeft = 219;
inline constexpr std::int32_t kBackslash = 220;
inline constexpr std::int32_t kBracketRight = 221;
inline constexpr std::int32_t kApostrophe = 222;

/// The name a menu shows for a key ("A", "7", "Delete", "F5", ";"); empty
/// for a code that names no key.
std::string_view keyName(std::int32_t code) noexcept;

} // namespace vk
