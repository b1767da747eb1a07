#pragma once

#include "toolkit/params/ParamRange.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ORV {

/// The parameter bits. Each stands for one parameter, one key and one field
/// of the element record; a type's mask says which of them get a row.
namespace ParamBit {
inline constexpr std::int32_t pos = 0x2;
inline constexpr std::int32_t bright = 0x4;
inline constexpr std::int32_t scale = 0x8;
inline constexpr std::int32_t soft = 0x10;
inline constexpr std::int32_t angle = 0x20;
inline constexpr std::int32_t check1 = 0x40;
inline constexpr std::int32_t count = 0x80;
inline constexpr std::int32_t sides = 0x100;
inline constexpr std::int32_t rand1 = 0x200;
inline constexpr std::int32_t rand2 = 0x400;
inline constexpr std::int32_t rand3 = 0x800;
inline constexpr std::int32_t check2 = 0x1000;
inline constexpr std::int32_t color1 = 0x2000;
inline constexpr std::int32_t color2 = 0x4000;
inline constexpr std::int32_t ext0 = 0x8000;
inline constexpr std::int32_t ext1 = 0x10000;
inline constexpr std::int32_t ext2 = 0x20000;
inline constexpr std::int32_t ext3 = 0x40000;
inline constexpr std::int32_t ext4 = 0x80000;
inline constexpr std::int32_t aux1 = 0x100000;
inline constexpr std::int32_t blend = 0x200000;
inline constexpr std::int32_t noiseType = 0x400000;
inline constexpr std::int32_t noiseTrack = 0x800000;
inline constexpr std::int32_t noiseBright = 0x1000000;
inline constexpr std::int32_t noiseScale = 0x2000000;
} // namespace ParamBit

/// The element record field a parameter bit reads and writes. The field's
/// C++ type decides the parameter class: float fields get a float
/// parameter, the 16-bit settings a short one, the texture id a 32-bit
/// one, the flag bytes a bool one stored as a byte, the colours an
/// ORVColorParam.
enum class ElementField : std::uint8_t {
    Colour1,
    Colour2,
    Position,
    Brightness,
    Scale,
    Ext0,
    Ext1,
    Ext2,
    Ext3,
    Ext4,
    Softness,
    Angle,
    Aux1,
    Blend,
    Check1,
    Count,
    Sides,
    Seed1,
    Seed2,
    Seed3,
    Check2,
    TextureId,
    NoisePosition,
    NoiseAmount,
    TextureScale,
};

/// The cells the property editor's rows use. Each kind is one cell object,
/// shared by every row of that kind; the angle, the Image Sprite's check
/// boxes and the spreads' tracking number have cells of their own.
enum class ElementCellKind : std::uint8_t {
    Numeric,
    AngleNumeric,
    CheckBox,
    Colour,
    NoiseList,
    BlendList,
    XYList,
    LensTextureList,
    SpriteImageButton,
    SpriteCheckBox,
    HorizontalSpreadTracking,
    RectangularSpreadTracking,
};

/// One parameter bit: its key, field, and what a row gets when the element
/// type overrides nothing (label, cell, range, default, integer steps).
/// Float ranges are meant with two decimals.
struct ElementParamBit {
    std::int32_t bit;
    std::string_view key;
    ElementField field;
    std::string_view label;
    ElementCellKind cell;
    double minimum;
    double maximum;
    double defaultValue;
    std::int16_t step = 1;
    std::int16_t largeStep = 10;
};

/// Decimals the built-in float ranges are set with.
inline constexpr std::int32_t kBuiltinFloatDecimals = 2;

/// The mask of every bit: the rows of a type the table does not know.
inline constexpr std::int32_t kAllParamBits = -1;

/// The 25 bits in row order (the order of the rows in the property editor).
extern const std::array<ElementParamBit, 25> kElementParamBits;

/// What one element type changes for one bit: its own label (empty: the
/// bit's), range and cell.
struct ElementParamOverride {
    std::int32_t bit;
    std::string_view label;
    std::optional<ParamRange> range;
    std::optional<ElementCellKind> cell;
};

/// One element type: which bits get a row, and its overrides.
struct ElementTypeParams {
    std::int16_t type;
    std::int32_t mask;
    std::span<const ElementParamOverride> overrides;
};

/// Every element type the editor knows, in type-code order (7 and 8 and
/// unknown codes have no entry).
std::span<const ElementTypeParams> elementTypeParams();

/// The bit's entry, or null for a value that is not one of the 25 bits.
const ElementParamBit* findElementParamBit(std::int32_t bit);

} // namespace ORV
