/*
 * Keeps one typed number with its default, range and steps behind an interface that speaks double.
 * The value is read and written through value_, which points either at the parameter's own inside_
 * or at a field bound from outside. Text and normalized positions are turned into a number and go
 * through setValue, which refuses what is out of range, while nudge stops at the nearer limit;
 * both finish in store, which writes and then notifies. The steps are derived from the limits, so
 * they are recomputed after a range change.
 */
#include "toolkit/controls/cells/NumericParamImpl.h"

#include "toolkit/params/ParamVisitor.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace VY {
namespace {

constexpr double kFloatMax = std::numeric_limits<float>::max();

/// x as a float without the undefined conversion of a finite value beyond
/// the float range: such values become infinities; NaN stays NaN.
float toFloat(double x) noexcept
{
    // NaN and infinities skip this branch, since the plain cast below keeps them. 1e39 becomes
    // infinity and -1e39 minus infinity.
    if (std::isfinite(x) && std::fabs(x) > kFloatMax) {
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(x > 0.0 ? 1.0 : -1.0));
    }
    return static_cast<float>(x);
}

/// x converted to T the way a range record is taken: integers truncate and
/// saturate (NaN gives 0), bool is x != 0, float saturates to infinities.
template <typename T>
T saturatingCast(double x) noexcept
{
    if constexpr (std::is_same_v<T, bool>) {
        return x != 0.0;
    } else if constexpr (std::is_same_v<T, float>) {
        return toFloat(x);
    } else {
        // NaN has to go first: clamp would pass it on, and converting it to an integer is
        // undefined. For int16_t, 40000 gives 32767 and -2.9 gives -2.
        if (std::isnan(x)) {
            return T{0};
        }
        constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
        return static_cast<T>(std::clamp(std::trunc(x), lo, hi));
    }
}

/// The value setValue takes from x: false when x cannot become a T inside
/// [minimum, maximum]. The test is made in double before any conversion.
template <typename T>
bool valueInRange(double x, T minimum, T maximum, T& out) noexcept
{
    if constexpr (std::is_same_v<T, bool>) {
        out = x != 0.0;
        return minimum <= out && out <= maximum;
    } else if constexpr (std::is_same_v<T, float>) {
        // Tested after conversion, so a double that rounds onto a limit passes: 0.1 lies just
        // below a minimum of 0.1f but converts to exactly that. NaN fails both comparisons.
        out = toFloat(x);
        return minimum <= out && out <= maximum;
    } else {
        // The fraction is dropped before the test: in 0 to 10, 10.9 is taken as 10 and 11 is
        // refused. The negated condition also refuses NaN, and out stays unwritten.
        const double t = std::trunc(x);
        if (!(t >= static_cast<double>(minimum) && t <= static_cast<double>(maximum))) {
            return false;
        }
        out = static_cast<T>(t);
        return true;
    }
}

// The classic locale gives a point as the decimal sign and no digit grouping, whatever the global
// locale is, which matches what parse reads.
std::ostringstream classicStream()
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    return stream;
}

} // namespace

template <typename T>
NumericParamImpl<T>::NumericParamImpl(std::string name, std::string key)
    : Param(std::move(name), std::move(key)), value_(&inside_)
{
    minimum_ = T{0};
    maximum_ = T{1};
    // For 0 to 1 with 2 decimals this gives 320 steps of 0.003125 and a large step of 0.015625.
    if constexpr (std::is_same_v<T, float>) {
        updateSteps(&minimum_, &maximum_, nullptr, 2);
    } else if constexpr (std::is_same_v<T, bool>) {
        step_ = true;
        largeStep_ = true;
    } else {
        step_ = T{1};
        largeStep_ = T{10};
    }
}

// A bound original shares its outer field with the copy, so a write through either shows in both.
// An unbound copy must point at its own inside_; copying the pointer would tie it to the
// original's member.
template <typename T>
NumericParamImpl<T>::NumericParamImpl(const NumericParamImpl& other)
    : Param(other),
      default_(other.default_),
      minimum_(other.minimum_),
      maximum_(other.maximum_),
      inside_(toStorage(other.value())),
      value_(other.isBound() ? other.value_ : &inside_),
      step_(other.step_),
      largeStep_(other.largeStep_)
{
}

template <typename T>
NumericParamImpl<T>::~NumericParamImpl() = default;

// Writes directly to the storage: no notification is sent and the default is not tested against
// the range.
template <typename T>
void NumericParamImpl<T>::resetToDefault()
{
    *value_ = toStorage(default_);
}

template <typename T>
std::unique_ptr<Param> NumericParamImpl<T>::clone() const
{
    return std::unique_ptr<Param>(new NumericParamImpl(*this));
}

// Copies the current value before moving the pointer, so the parameter keeps what the outer field
// held. On a clone of a bound parameter this ends the sharing.
template <typename T>
void NumericParamImpl<T>::detachStorage()
{
    inside_ = toStorage(value());
    value_ = &inside_;
}

// Here the value type is known, so overload resolution picks the matching visit. What out points
// to is agreed between the caller and the visitor.
template <typename T>
void NumericParamImpl<T>::accept(ParamVisitor& visitor, void* out)
{
    visitor.visit(*this, out);
}

// Tests neither range nor equality; callers do that first.
template <typename T>
void NumericParamImpl<T>::store(T v)
{
    *value_ = toStorage(v);
    notifyParamChanged();
}

template <typename T>
void NumericParamImpl<T>::nudge(float amount, bool large)
{
    const T old = value();
    T result{};
    if constexpr (std::is_same_v<T, float>) {
        // The move grows with the square of the amount: 10 pixels across a
        // range of 1 move the value by 1/150.
        double d = (static_cast<double>(maximum_) - static_cast<double>(minimum_)) / 150.0 *
                   (static_cast<double>(amount) * static_cast<double>(amount) / 100.0);
        // Squaring lost the sign. Over a range of 1, an amount of -20 gives 400 / 100 / 150, about
        // 0.027, made negative here.
        if (amount < 0.0f) {
            d = -d;
        }
        const double candidate = static_cast<double>(old) + d;
        if (std::isnan(candidate) || toFloat(candidate) == old) {
            return;
        }
        result = candidate <= minimum_ ? minimum_ : (candidate >= maximum_ ? maximum_ : toFloat(candidate));
    } else {
        // An int16_t at 32760 with a large step of 10 and an amount of 5 sums to 32810, which is
        // then held at the maximum, at most 32767.
        const double s = static_cast<double>(large ? largeStep_ : step_);
        const double sum = s * static_cast<double>(amount) + static_cast<double>(old);
        if (std::isnan(sum)) {
            return;
        }
        if constexpr (std::is_same_v<T, bool>) {
            const bool candidate = sum != 0.0;
            if (candidate == old) {
                return;
            }
            result = candidate <= minimum_ ? minimum_ : (candidate >= maximum_ ? maximum_ : candidate);
        } else {
            // Held in the range in double, so a move past the type's limits
            // saturates instead of wrapping.
            const double candidate = std::trunc(sum);
            if (candidate == static_cast<double>(old)) {
                return;
            }
            result = candidate <= minimum_ ? minimum_
                                           : (candidate >= maximum_ ? maximum_ : static_cast<T>(candidate));
        }
    }
    store(result);
}

template <typename T>
void NumericParamImpl<T>::recomputeSteps(int decimals)
{
    if constexpr (std::is_same_v<T, float>) {
        updateSteps(&minimum_, &maximum_, nullptr, decimals);
    } else if constexpr (std::is_same_v<T, bool>) {
        // A bool's limits are fixed here, which is why setRange passes over them.
        minimum_ = false;
        maximum_ = true;
        step_ = true;
        largeStep_ = true;
    } else {
        // Every span of 3 or more gets step 1; a span of 2 gets 2, 1 gets 1
        // and an empty one 0. In 64-bit, so no span overflows.
        const std::int64_t span = std::int64_t{maximum_} - std::int64_t{minimum_};
        const std::int64_t step = span >= 2 ? span / (span - 1) : span;
        step_ = saturatingCast<T>(static_cast<double>(step));
        largeStep_ = saturatingCast<T>(10.0 * static_cast<double>(step));
    }
}

// Mode 1 is the one accepted; another mode changes nothing and returns false. Null decimals count
// as 0.
template <typename T>
bool NumericParamImpl<T>::setStepMode(int mode, const int* decimals)
{
    if (mode != 1) {
        return false;
    }
    recomputeSteps(decimals != nullptr ? *decimals : 0);
    return true;
}

// The current value is not touched, so it may lie outside the new limits until the next write.
// Steps come last because they are computed from the limits set here.
template <typename T>
void NumericParamImpl<T>::setRange(const ParamRange& range)
{
    default_ = saturatingCast<T>(range.defaultValue);
    if constexpr (!std::is_same_v<T, bool>) {
        minimum_ = saturatingCast<T>(range.minimum);
        maximum_ = saturatingCast<T>(range.maximum);
    }
    recomputeSteps(range.decimals);
}

template <typename T>
void NumericParamImpl<T>::parse(std::string_view text)
{
    std::istringstream stream{std::string(text)};
    stream.imbue(std::locale::classic());
    T v{};
    // Reading stops after the number, so "7 px" gives 7. Text without a leading number, or one the
    // type cannot hold such as 40000 for int16_t, keeps the old value.
    if (!(stream >> v)) {
        return;
    }
    setValue(static_cast<double>(v));
}

template <typename T>
void NumericParamImpl<T>::toString(std::string& out) const
{
    std::ostringstream stream = classicStream();
    stream << value();
    out = stream.str();
}

template <typename T>
void NumericParamImpl<T>::setValue(double x)
{
    T v{};
    // An out-of-range value is dropped, not clamped: in 0 to 10, 12 changes nothing. An equal
    // value is dropped too, so listeners hear of real changes only.
    if (!valueInRange(x, minimum_, maximum_, v) || v == value()) {
        return;
    }
    store(v);
}

// In 20 to 60, position 0.25 gives 30. Position 1.5 asks for 80, which setValue refuses.
template <typename T>
void NumericParamImpl<T>::setNormalized(double position)
{
    const double lo = static_cast<double>(minimum_);
    setValue(lo + position * (static_cast<double>(maximum_) - lo));
}

template <typename T>
double NumericParamImpl<T>::getNormalized() const
{
    const double lo = static_cast<double>(minimum_);
    const double span = static_cast<double>(maximum_) - lo;
    // An empty range would divide by zero. Otherwise this is the inverse of setNormalized: 30 in
    // 20 to 60 gives 0.25, and a value outside the range gives a result outside 0 to 1.
    if (span == 0.0) {
        return 0.0;
    }
    return (static_cast<double>(value()) - lo) / span;
}

template <typename T>
void NumericParamImpl<T>::rangeText(std::string& minimum, std::string& maximum) const
{
    std::ostringstream stream = classicStream();
    // The format flags outlive the change of text below, so both limits get three digits: 0.5
    // reads "0.500". Integers print without a fraction.
    stream << std::fixed << std::setprecision(3) << minimum_;
    minimum = stream.str();
    stream.str(std::string());
    stream << maximum_;
    maximum = stream.str();
}

template <typename T>
bool NumericParamImpl<T>::isDefault() const
{
    return value() == default_;
}

template <typename T>
void NumericParamImpl<T>::bindStorage(Storage* field)
{
    if (field == nullptr) {
        return;
    }
    // Read before the pointer moves, so listeners are told only if the visible value differs. The
    // field is not owned and must live as long as it is bound.
    const T before = value();
    value_ = field;
    if (value() != before) {
        notifyParamChanged();
    }
}

// Sets the limits given (null keeps the stored one) and spreads positions evenly over the span,
// returning the number of gaps between them. A stepCount of 11 over a span of 1 gives a step of
// 0.1, a large step of 0.5 and returns 10.
template <typename T>
int NumericParamImpl<T>::updateSteps(const float* minimum, const float* maximum, const int* stepCount, int decimals)
    requires std::is_same_v<T, float>
{
    if (minimum != nullptr) {
        minimum_ = static_cast<T>(*minimum);
    }
    if (maximum != nullptr) {
        maximum_ = static_cast<T>(*maximum);
    }
    const auto span = static_cast<float>(maximum_ - minimum_);
    // The doubling below never ends for a span that is not positive.
    if (!(span > 0.0f) || !std::isfinite(span)) {
        // The limits are already stored by now; the steps keep their earlier values.
        return 0;
    }
    constexpr double kMaxCount = std::numeric_limits<int>::max();
    const double n = stepCount != nullptr && *stepCount > 0 ? static_cast<double>(*stepCount) : span;
    int count = static_cast<int>(std::min(std::trunc(n), kMaxCount));
    if (count < 10) {
        // Enough positions for the decimals shown, at least 200 of them.
        float r = span;
        // A span of 1 with 2 decimals starts at 10 and doubles to 320, which makes 321 positions.
        if (decimals > 1) {
            r = toFloat(static_cast<double>(r) * std::pow(10.0, decimals - 1));
        }
        while (r < 200.0f) {
            r = static_cast<float>(static_cast<double>(r) * 2.0);
        }
        count = static_cast<int>(std::min(std::trunc(static_cast<double>(r) + 1.5), kMaxCount));
    }
    if (count <= 1) {
        return count;
    }
    step_ = static_cast<T>(span / static_cast<float>(count - 1));
    largeStep_ = static_cast<T>(toFloat(static_cast<double>(step_) * 5.0));
    return count - 1;
}

// The member bodies live in this source file, so a further value type needs its own line here to
// link. The requires clause keeps updateSteps out of the types other than float.
template class NumericParamImpl<bool>;
template class NumericParamImpl<float>;
template class NumericParamImpl<std::int32_t>;
template class NumericParamImpl<std::int16_t>;

} // namespace VY
