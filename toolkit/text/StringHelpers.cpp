/*
 * Copies text between pointer, std::string and wide forms; only the wide form is converted, in two
 * wcstombs passes, one to count the bytes and one to write them.
 */
#include "toolkit/text/StringHelpers.h"

#include <cstdlib>
#include <vector>

std::string toCString(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

std::string toCString(const std::string& text)
{
    return text;
}

std::string fromCString(const std::string& text)
{
    return text;
}

std::string narrowString(const wchar_t* text)
{
    if (text == nullptr) {
        return {};
    }
    const std::size_t length = std::wcstombs(nullptr, text, 0);
    if (length == static_cast<std::size_t>(-1)) {
        return {};
    }
    // One extra byte for the terminator, which the returned string leaves out.
    std::vector<char> buffer(length + 1);
    if (std::wcstombs(buffer.data(), text, buffer.size()) == static_cast<std::size_t>(-1)) {
        return {};
    }
    return std::string(buffer.data(), length);
}
