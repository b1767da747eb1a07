/*
 * Turns typed text into numbers, touching the caller's variable only once the whole text is
 * accepted. Both parsers trim blanks, step over one sign, let std::from_chars convert the digits
 * and put the sign back last. The decimal parser walks the grammar itself first, so from_chars
 * only meets text whose form has already been checked.
 */
#include "tools/host/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace standin {

namespace {

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text) noexcept
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

/// Skips a sign at `at`; true when it was a minus.
bool skipSign(std::string_view text, std::size_t& at) noexcept
{
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        return text[at++] == '-';
    }
    return false;
}

/// Skips digits at `at`; how many there were, and whether any was not 0.
std::size_t skipDigits(std::string_view text, std::size_t& at, bool& nonZero) noexcept
{
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at])) {
        nonZero = nonZero || text[at] != '0';
        ++at;
    }
    return at - start;
}

} // namespace

bool parseDecimal(std::string_view text, double& value)
{
    text = trimmed(text);
    std::size_t at = 0;
    skipSign(text, at);
    const std::size_t numberStart = at;
    bool nonZero = false;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while a lone
    // "." fails.
    std::size_t digits = skipDigits(text, at, nonZero);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits += skipDigits(text, at, nonZero);
    }
    if (digits == 0) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        skipSign(text, at);
        // Kept apart from nonZero, so that "0e5" still counts as a plain zero.
        bool exponentNonZero = false;
        if (skipDigits(text, at, exponentNonZero) == 0) {
            return false;
        }
    }
    if (at != text.size()) {
        return false;
    }
    // from_chars takes no plus sign: the number is read without its sign.
    double magnitude = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + numberStart, end, magnitude);
    // A text with a nonzero digit must reach the smallest normal double: "1e-310" is refused,
    // while "0.000" passes because nonZero stayed false.
    if (error != std::errc{} || stop != end || !std::isfinite(magnitude) ||
        (nonZero && !(magnitude >= std::numeric_limits<double>::min()))) {
        return false;
    }
    value = text.front() == '-' ? -magnitude : magnitude;
    return true;
}

bool parseWholeNumber(std::string_view text, std::int64_t lowest, std::int64_t highest, std::int64_t& value)
{
    text = trimmed(text);
    std::size_t at = 0;
    const bool negative = skipSign(text, at);
    const std::string_view digits = text.substr(at);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    std::uint64_t magnitude = 0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc{} || stop != digits.data() + digits.size()) {
        return false;
    }
    // Compared as magnitudes first, so that no value out of range wraps
    // into it.
    std::int64_t number = 0;
    if (negative) {
        // The magnitude of lowest, computed without overflow even for the smallest int64: for -5
        // it is 4 + 1 = 5, so "-6" is refused. With lowest at 0 or above, only "-0" gets past.
        if (lowest >= 0 ? magnitude != 0 : magnitude > static_cast<std::uint64_t>(-(lowest + 1)) + 1) {
            return false;
        }
        // Taking 1 off before the cast lets a magnitude of 2^63 fit: it becomes -(2^63 - 1) - 1.
        number = magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
    } else {
        if (highest < 0 || magnitude > static_cast<std::uint64_t>(highest)) {
            return false;
        }
        number = static_cast<std::int64_t>(magnitude);
    }
    // Each branch has tested one bound only; this catches "3" in [5, 10] and "-3" in [-10, -5].
    if (number < lowest || number > highest) {
        return false;
    }
    value = number;
    return true;
}

} // namespace standin
