/*
 * Gives checked access to the parameter array of a command. Each getter and setter finds its
 * record through at(), so a null result there becomes a zero value or a skipped write. Points and
 * angles are held as 16.16 numbers and pass through fromFixed and toFixed, while sliders do so
 * only when readsFixed says so. The view stores no values itself: setters write straight into the
 * host's records, which is why they can be const.
 */
#include "host/abstraction/ParamArrayView.h"

#include <cmath>
#include <limits>

hostapi::Fixed toFixed(double x) noexcept
{
    constexpr double kLowest = std::numeric_limits<hostapi::Fixed>::min();
    constexpr double kHighest = std::numeric_limits<hostapi::Fixed>::max();
    // For example, 1.5 becomes 98304, while 40000.0 scales to 2621440000 and saturates at the
    // maximum.
    const double scaled = std::round(x * 65536.0);
    // The comparison is negated so that NaN, which fails every ordering test, enters this branch
    // too and becomes 0. Both range checks must precede the cast, because converting an
    // out-of-range double to an integer is undefined.
    if (!(scaled >= kLowest)) {
        return std::isnan(scaled) ? 0 : std::numeric_limits<hostapi::Fixed>::min();
    }
    if (scaled > kHighest) {
        return std::numeric_limits<hostapi::Fixed>::max();
    }
    return static_cast<hostapi::Fixed>(scaled);
}

hostapi::ParamDef* ParamArrayView::at(std::int32_t index) const noexcept
{
    // paramCount is the exclusive upper bound, so index 5 of 5 parameters is refused. The slot
    // returned may itself be null, so callers test the result either way.
    if (params_ == nullptr || index < 0 || index >= in_.paramCount) {
        return nullptr;
    }
    return params_[index];
}

bool ParamArrayView::readsFixed(bool asFixed) const noexcept
{
    return asFixed || in_.appId == hostapi::kAppFixedSliders;
}

double ParamArrayView::floatValue(std::int32_t index, bool asFixed) const noexcept
{
    const hostapi::ParamDef* param = at(index);
    if (param == nullptr) {
        return 0.0;
    }
    // The slider's record is a union, so the member read here must be the one the parameter was
    // declared with; setFloatValue makes the same choice through readsFixed.
    return readsFixed(asFixed) ? fromFixed(param->u.fixedSlider.value) : param->u.floatSlider.value;
}

std::int32_t ParamArrayView::intValue(std::int32_t index) const noexcept
{
    const hostapi::ParamDef* param = at(index);
    // Choices start at 1, so 0 cannot be mistaken for a real choice.
    return param != nullptr ? param->u.popup.value : 0;
}

bool ParamArrayView::boolValue(std::int32_t index) const noexcept
{
    const hostapi::ParamDef* param = at(index);
    return param != nullptr && param->u.checkbox.value != 0;
}

ParamPoint ParamArrayView::pointValue(std::int32_t index) const noexcept
{
    const hostapi::ParamDef* param = at(index);
    if (param == nullptr) {
        return {0.0, 0.0};
    }
    return {fromFixed(param->u.point.x), fromFixed(param->u.point.y)};
}

double ParamArrayView::angleValue(std::int32_t index) const noexcept
{
    const hostapi::ParamDef* param = at(index);
    return param != nullptr ? fromFixed(param->u.angle.value) : 0.0;
}

hostapi::Pixel8 ParamArrayView::colorValue(std::int32_t index) const noexcept
{
    const hostapi::ParamDef* param = at(index);
    // The fallback is value-initialised, so its alpha is 0 as well.
    return param != nullptr ? param->u.color.value : hostapi::Pixel8{};
}

void ParamArrayView::setFloatValue(std::int32_t index, double x, bool asFixed) const noexcept
{
    hostapi::ParamDef* param = at(index);
    if (param == nullptr) {
        return;
    }
    if (readsFixed(asFixed)) {
        param->u.fixedSlider.value = toFixed(x);
    } else {
        param->u.floatSlider.value = x;
    }
    // Assigned rather than combined, so flags set earlier on this parameter are replaced.
    param->changeFlags = hostapi::kChangeValue;
}

void ParamArrayView::setIntValue(std::int32_t index, std::int32_t value) const noexcept
{
    if (hostapi::ParamDef* param = at(index)) {
        param->u.popup.value = value;
        param->changeFlags = hostapi::kChangeValue;
    }
}

void ParamArrayView::setBoolValue(std::int32_t index, bool value) const noexcept
{
    if (hostapi::ParamDef* param = at(index)) {
        param->u.checkbox.value = value ? 1 : 0;
        param->changeFlags = hostapi::kChangeValue;
    }
}

void ParamArrayView::setPointValue(std::int32_t index, ParamPoint point) const noexcept
{
    if (hostapi::ParamDef* param = at(index)) {
        // Each coordinate is rounded and saturated on its own, so a point far outside the range is
        // clamped per axis.
        param->u.point.x = toFixed(point.x);
        param->u.point.y = toFixed(point.y);
        param->changeFlags = hostapi::kChangeValue;
    }
}

void ParamArrayView::setAngleValue(std::int32_t index, double degrees) const noexcept
{
    if (hostapi::ParamDef* param = at(index)) {
        // Degrees are stored without wrapping: 90.0 becomes 5898240, and 450.0 stays a turn and a
        // quarter.
        param->u.angle.value = toFixed(degrees);
        param->changeFlags = hostapi::kChangeValue;
    }
}

void ParamArrayView::setColorValue(std::int32_t index, std::uint8_t red, std::uint8_t green,
                                   std::uint8_t blue) const noexcept
{
    if (hostapi::ParamDef* param = at(index)) {
        param->u.color.value.red = red;
        param->u.color.value.green = green;
        param->u.color.value.blue = blue;
        param->changeFlags = hostapi::kChangeValue;
    }
}
