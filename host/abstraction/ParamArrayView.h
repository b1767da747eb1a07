#pragma once

#include "host/api/HostRecords.h"

#include <cstdint>

/// A point parameter's value in pixels.
struct ParamPoint {
    double x;
    double y;
};

/// Reads and writes parameter values in a command's parameter array by
/// host index (0 = the input layer). An index outside the array, or an
/// empty slot, reads as 0 (false, black) and is not written.
class ParamArrayView {
public:
    ParamArrayView(const hostapi::InData& in, hostapi::ParamDef** params) noexcept : in_(in), params_(params) {}

    /// The parameter at `index`, or null.
    hostapi::ParamDef* at(std::int32_t index) const noexcept;

    /// A slider's value; its 16.16 value when `asFixed` or on the host that
    /// declares float sliders as fixed ones.
    double floatValue(std::int32_t index, bool asFixed = false) const noexcept;
    std::int32_t intValue(std::int32_t index) const noexcept; ///< popups: 1-based choice
    bool boolValue(std::int32_t index) const noexcept;
    ParamPoint pointValue(std::int32_t index) const noexcept;
    double angleValue(std::int32_t index) const noexcept; ///< degrees
    hostapi::Pixel8 colorValue(std::int32_t index) const noexcept;

    // The setters also mark the parameter's value as changed. Fixed values
    // round half away from zero and saturate at the 16.16 range.
    void setFloatValue(std::int32_t index, double x, bool asFixed = false) const noexcept;
    void setIntValue(std::int32_t index, std::int32_t value) const noexcept;
    void setBoolValue(std::int32_t index, bool value) const noexcept;
    void setPointValue(std::int32_t index, ParamPoint point) const noexcept;
    void setAngleValue(std::int32_t index, double degrees) const noexcept;
    /// Writes red, green and blue; alpha keeps its value.
    void setColorValue(std::int32_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) const noexcept;

private:
    bool readsFixed(bool asFixed) const noexcept;

    const hostapi::InData& in_;
    hostapi::ParamDef** params_;
};

/// x as 16.16: × 65536, rounded half away from zero, saturated.
hostapi::Fixed toFixed(double x) noexcept;
/// A 16.16 value as a double.
constexpr double fromFixed(hostapi::Fixed value) noexcept
{
    return static_cast<double>(value) / 65536.0;
}
