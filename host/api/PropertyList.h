#pragma once

#include "host/api/HostTypes.h"
#include "platform/FourCC.h"

#include <cstdint>

// The plug-in property list: how the host finds the effect in a module
// before calling it. Every number is little-endian: a 16-bit version 1, a
// 32-bit 0, the 32-bit property count; then per property the vendor code,
// the key, a 32-bit id 0, the 32-bit data length and the data, padded with
// zeros to a multiple of four bytes. Codes are stored as little-endian
// values of fourCC, so the vendor "8BIM" reads "MIB8" in the bytes.

namespace hostapi {

/// The module's exported data symbols: the list's bytes and their count
/// (a std::uint32_t).
inline constexpr const char* kPropertyListSymbol = "EffectPropertyList";
inline constexpr const char* kPropertyListSizeSymbol = "EffectPropertyListSize";

inline constexpr std::uint16_t kPropertyListVersion = 1;
inline constexpr std::uint32_t kPropertyVendor = platform::fourCC("8BIM");

// Property keys.
inline constexpr std::uint32_t kPropKind = platform::fourCC("kind");
inline constexpr std::uint32_t kPropName = platform::fourCC("name");
inline constexpr std::uint32_t kPropCategory = platform::fourCC("catg");
inline constexpr std::uint32_t kPropEntryPointX64 = platform::fourCC("8664");
inline constexpr std::uint32_t kPropPiPLVersion = platform::fourCC("ePVR");
inline constexpr std::uint32_t kPropEffectApiVersion = platform::fourCC("eSVR");
inline constexpr std::uint32_t kPropEffectVersion = platform::fourCC("eVER");
inline constexpr std::uint32_t kPropEffectInfoFlags = platform::fourCC("eINF");
inline constexpr std::uint32_t kPropOutFlags = platform::fourCC("eGLO");
inline constexpr std::uint32_t kPropOutFlags2 = platform::fourCC("eGL2");
inline constexpr std::uint32_t kPropMatchName = platform::fourCC("eMNA");
inline constexpr std::uint32_t kPropReserved = platform::fourCC("aeFL");

/// The kind of an effect plug-in.
inline constexpr std::uint32_t kKindEffect = platform::fourCC("eFKT");

} // namespace hostapi
