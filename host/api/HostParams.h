#pragma once

#include "host/api/HostTypes.h"
#include "host/api/HostWorld.h"

#include <cstddef>
#include <cstdint>

namespace hostapi {

/// The kinds of effect parameter.
enum class ParamType : std::int32_t {
    Layer = 0,
    FixedSlider = 1,
    FloatSlider = 2,
    Angle = 3,
    Checkbox = 4,
    Color = 5,
    Point = 6,
    Popup = 7,
    ArbitraryData = 8,
    GroupStart = 9,
    GroupEnd = 10,
};

/// A layer parameter: the layer's frame when checked out (data null when
/// the parameter names no layer or the layer has no pixels at that time).
struct LayerParam {
    World world;
    std::int32_t defaultLayer; ///< 0: none
    std::int32_t layerId;      ///< host's id of the chosen layer, 0 none
};

/// A slider of 16.16 values.
struct FixedSliderParam {
    Fixed value;
    Fixed validMin;
    Fixed validMax;
    Fixed sliderMin;
    Fixed sliderMax;
    Fixed defaultValue;
    std::int16_t precision; ///< decimals shown
    std::int16_t displayFlags;
};

/// A slider of double values (ranges and default as floats).
struct FloatSliderParam {
    double value;
    float validMin;
    float validMax;
    float sliderMin;
    float sliderMax;
    float defaultValue;
    float curveTolerance;
    std::int16_t precision;
    std::int16_t displayFlags;
    std::uint8_t useExponent;
    std::uint8_t reserved[3];
    float exponent;
};

/// An angle in degrees, 16.16.
struct AngleParam {
    Fixed value;
    Fixed defaultValue;
};

struct CheckboxParam {
    std::int32_t value; ///< non-zero: on
    std::int32_t defaultValue;
    const char* label; ///< text beside the box, owned by the effect
};

struct ColorParam {
    Pixel8 value;
    Pixel8 defaultValue;
};

/// A point in layer pixels, 16.16.
struct PointParam {
    Fixed x;
    Fixed y;
    Fixed defaultX;
    Fixed defaultY;
    std::uint8_t restrictBounds; ///< 1: kept inside the layer
    std::uint8_t reserved[3];
};

struct PopupParam {
    std::int32_t value; ///< 1-based choice
    std::int16_t choiceCount;
    std::int16_t defaultValue;
    const char* choices; ///< "First|Second|...", owned by the effect
};

/// Data of the effect's own kind in a host handle, handled through the
/// arbitrary-data callbacks.
struct ArbitraryParam {
    std::int16_t id;
    std::int16_t reserved;
    Handle defaultValue;
    Handle value;
    void* refcon; ///< the effect's tag, handed back to its callbacks
};

union ParamValue {
    LayerParam layer;
    FixedSliderParam fixedSlider;
    FloatSliderParam floatSlider;
    AngleParam angle;
    CheckboxParam checkbox;
    ColorParam color;
    PointParam point;
    PopupParam popup;
    ArbitraryParam arbitrary;
};

/// Longest parameter name, terminator included.
inline constexpr std::size_t kParamNameBytes = 32;

/// One parameter: its declaration at set-up, its value in the parameter
/// array of a command.
struct ParamDef {
    ParamType type;
    std::int32_t id;      ///< the effect's stable id of the parameter
    std::int32_t flags;   ///< kParam... flags
    std::int32_t uiFlags; ///< kUI... flags
    std::int16_t uiWidth; ///< custom control size
    std::int16_t uiHeight;
    std::int32_t changeFlags; ///< kChange... flags, written by the effect
    char name[kParamNameBytes];
    ParamValue u;
};

static_assert(sizeof(ParamValue) == 56);
static_assert(sizeof(ParamDef) == 112);

} // namespace hostapi
