#pragma once

#include <cstdint>
#include <string_view>

namespace standin {

/// Reads `text` as a decimal number the way every number a user types into
/// the stand-in host is read: an optional sign, digits with an optional
/// point and fraction, an optional exponent, with blanks (spaces and tabs)
/// allowed around it. Hexadecimal, "inf" and "nan" are refused, and so is a
/// number beyond the range of a double or so small that it would be read
/// as 0 or lose digits (below the smallest normal double). False, leaving
/// `value` as it was, when `text` is not such a number.
bool parseDecimal(std::string_view text, double& value);

/// The same for a whole number: an optional sign and decimal digits only,
/// blanks allowed around them, within [`lowest`, `highest`].
bool parseWholeNumber(std::string_view text, std::int64_t lowest, std::int64_t highest, std::int64_t& value);

} // namespace standin
