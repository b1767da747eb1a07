// The module's plug-in property list, exported as data: the bytes a host
// reads to find the effect, its entry point and its flags before calling it.

#include "host/GlobalCommands.h"
#include "host/api/HostFlags.h"
#include "host/api/PropertyList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace hostapi;

/// Output flags as the property list declares them: wide time input,
/// flattened sequence data, own dialog, custom UI, shutter angle, the list
/// overrides the set-up flags, deep colour.
constexpr std::uint32_t kPropertyOutFlags = kOutWideTimeInput | kOutSequenceDataNeedsFlattening | kOutIDoDialog |
                                            kOutCustomUI | kOutIUseShutterAngle | kOutPiPLOverridesOutDataFlags |
                                            kOutDeepColorAware;
static_assert(kPropertyOutFlags == 0x2888032);
constexpr std::uint32_t kPropertyOutFlags2 = kOut2UsesCamera | kOut2UsesLights | kOut2GroupStartCollapsedFlag |
                                             kOut2SupportsSmartRender | kOut2FloatColorAware;
static_assert(kPropertyOutFlags2 == 0x140E);

constexpr std::size_t padded(std::size_t length)
{
    return (length + 3) / 4 * 4;
}

/// A growing byte image of the list, built at compile time.
template <std::size_t Capacity>
struct ListBytes {
    std::array<std::uint8_t, Capacity> bytes{};
    std::size_t size = 0;

    constexpr void put8(std::uint8_t value) { bytes[size++] = value; }
    constexpr void put16(std::uint16_t value)
    {
        put8(static_cast<std::uint8_t>(value));
        put8(static_cast<std::uint8_t>(value >> 8));
    }
    constexpr void put32(std::uint32_t value)
    {
        put16(static_cast<std::uint16_t>(value));
        put16(static_cast<std::uint16_t>(value >> 16));
    }
    constexpr void header(std::uint32_t key, std::size_t length)
    {
        put32(kPropertyVendor);
        put32(key);
        put32(0);
        put32(static_cast<std::uint32_t>(length));
    }
    constexpr void pad(std::size_t length)
    {
        for (std::size_t i = length; i < padded(length); ++i) {
            put8(0);
        }
    }
    constexpr void value32(std::uint32_t key, std::uint32_t value)
    {
        header(key, 4);
        put32(value);
    }
    /// A string with its length in the first byte.
    constexpr void pascalString(std::uint32_t key, std::string_view text)
    {
        header(key, text.size() + 1);
        put8(static_cast<std::uint8_t>(text.size()));
        for (const char c : text) {
            put8(static_cast<std::uint8_t>(c));
        }
        pad(text.size() + 1);
    }
    /// A zero-terminated string.
    constexpr void cString(std::uint32_t key, std::string_view text)
    {
        header(key, text.size() + 1);
        for (const char c : text) {
            put8(static_cast<std::uint8_t>(c));
        }
        put8(0);
        pad(text.size() + 1);
    }
    constexpr void rawBytes(std::uint32_t key, std::initializer_list<std::uint8_t> data)
    {
        header(key, data.size());
        for (const std::uint8_t b : data) {
            put8(b);
        }
        pad(data.size());
    }
};

constexpr std::size_t kPropertyCount = 12;

constexpr auto buildPropertyList()
{
    ListBytes<512> list;
    list.put16(kPropertyListVersion);
    list.put32(0);
    list.put32(kPropertyCount);
    list.value32(kPropKind, kKindEffect);
    list.pascalString(kPropName, " Orvane");
    list.pascalString(kPropCategory, "Zarnel Orvane");
    list.cString(kPropEntryPointX64, kEntryPointName);
    list.rawBytes(kPropPiPLVersion, {0x02, 0x00, 0x00, 0x00});
    list.rawBytes(kPropEffectApiVersion, {0x0D, 0x00, 0x00, 0x00});
    list.value32(kPropEffectVersion, kEffectVersion);
    list.rawBytes(kPropEffectInfoFlags, {0x00, 0x00});
    list.value32(kPropOutFlags, kPropertyOutFlags);
    list.value32(kPropOutFlags2, kPropertyOutFlags2);
    list.pascalString(kPropMatchName, "QVLT Custom Flare");
    list.value32(kPropReserved, 8);
    return list;
}

constexpr auto kList = buildPropertyList();

constexpr std::array<std::uint8_t, kList.size> propertyListBytes()
{
    std::array<std::uint8_t, kList.size> bytes{};
    for (std::size_t i = 0; i < kList.size; ++i) {
        bytes[i] = kList.bytes[i];
    }
    return bytes;
}

} // namespace

// The names are those of hostapi::kPropertyListSymbol and
// kPropertyListSizeSymbol.
extern "C" __attribute__((visibility("default"))) const std::array<std::uint8_t, kList.size> EffectPropertyList =
    propertyListBytes();
extern "C" __attribute__((visibility("default"))) const std::uint32_t EffectPropertyListSize = kList.size;
