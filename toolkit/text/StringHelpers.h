#pragma once

#include <string>

// Text inside the toolkit is UTF-8; the strings of the native boundary are
// UTF-8 too, so the conversions to and from them are identities.

/// The text as a native string; null gives the empty string.
std::string toCString(const char* text);
std::string toCString(const std::string& text);

/// A native string as toolkit text.
std::string fromCString(const std::string& text);

/// A wide string in the multibyte encoding of the current C locale; the
/// empty string for null or for text the locale cannot represent.
std::string narrowString(const wchar_t* text);
