#pragma once

#include "toolkit/params/Param.h"
#include "toolkit/params/ParamRange.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace VY {

/// The toolkit's numeric parameter: one value of type T with a default, a
/// range, a small and a large step, text forms and a normalised position.
/// Instances exist for bool, float, std::int32_t ("long") and std::int16_t
/// ("short").
///
/// The value lives inside the parameter until bindStorage points it at an
/// outside field (an element record's float, 16-bit setting or flag byte);
/// from then on every read and write goes through to that field, which must
/// outlive the parameter or be detached first. The parameter never owns it.
///
/// A bool value is stored as a byte: a flag byte read from a file or a host
/// record may hold any value, and reading such a byte as a C++ bool is
/// undefined. Any non-zero byte reads as true; writes store 0 or 1.
///
/// Values handed in as doubles are range-checked in double before they are
/// converted to T, so an out-of-range or non-finite input is dropped instead
/// of wrapping into range or converting with undefined behaviour.
///
/// Every operation that changes the value notifies through
/// notifyParamChanged afterwards; resetToDefault and the plain setters of
/// the range, default and steps do not.
template <typename T>
class NumericParamImpl : public Param {
public:
    /// What the value is stored as: T itself, a byte for bool.
    using Storage = std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>;

    /// Value 0 held inside, default 0, range 0..1; steps 1 and 10 (bool: 1
    /// and 1; float: 0.003125 and 0.015625, the steps of 0..1 at 2 decimals).
    NumericParamImpl(std::string name, std::string key);
    /// A copy for clone: name, key, range, default and steps, and the current
    /// value as its own inside value. A copy of a bound parameter stays bound
    /// to the same outside field, so it writes where the original writes.
    NumericParamImpl(const NumericParamImpl& other);
    NumericParamImpl& operator=(const NumericParamImpl&) = delete;
    /// Leaves a bound field as it is.
    ~NumericParamImpl() override;

    /// value = default, without a notification.
    void resetToDefault() override;
    std::unique_ptr<Param> clone() const override;
    /// Copies the current value inside and stops writing through to the
    /// outside field (see storage() for the field that was bound).
    void detachStorage() override;
    void accept(ParamVisitor& visitor, void* out) override;
    /// Integers: moves by amount x (large step or step), truncated; float:
    /// moves by (range / 150) x amount^2 / 100 in the direction of amount
    /// (the large flag plays no part). A move that changes nothing does
    /// nothing; otherwise the result is held in the range and notified, even
    /// when holding brings it back to the old value.
    void nudge(float amount, bool large) override;
    /// Mode 1 recomputes the steps from the current range (float: at
    /// *decimals, 0 when null) and answers true; other modes answer false.
    bool setStepMode(int mode, const int* decimals) override;
    /// Default, minimum and maximum from the record (converted to T,
    /// saturating), then the steps are recomputed; the value is untouched.
    /// bool takes only the default (non-zero = true) and keeps 0..1.
    void setRange(const ParamRange& range) override;
    /// Reads one T as a standard stream does (bool: the digit 0 or 1) and
    /// applies it like setValue; text without a number changes nothing.
    void parse(std::string_view text) override;
    /// The value as a standard stream writes it: integers in decimal, bool
    /// as 1 or 0, float with 6 significant digits ("0.25", "1", "0.333333").
    void toString(std::string& out) const override;
    /// Converts to T (integers truncate toward zero, bool is x != 0) and
    /// takes the result only when it lies in the range and differs from the
    /// value; a value outside the range is dropped, not clamped.
    void setValue(double x) override;
    /// setValue(minimum + position x (maximum - minimum)).
    void setNormalized(double position) override;
    /// (value - minimum) / (maximum - minimum); 0 for an empty range.
    double getNormalized() const override;
    /// The minimum and the maximum in fixed notation with 3 decimals
    /// ("0.000" and "1.000"; integers print without decimals).
    void rangeText(std::string& minimum, std::string& maximum) const override;
    /// value == default (float: exactly).
    bool isDefault() const override;

    /// Points the value at `field` (not owned); notifies when the field holds
    /// another value than the parameter did. Null is ignored.
    void bindStorage(Storage* field);

    T value() const noexcept { return load(*value_); }
    T defaultValue() const noexcept { return default_; }
    T minimum() const noexcept { return minimum_; }
    T maximum() const noexcept { return maximum_; }
    T step() const noexcept { return step_; }
    T largeStep() const noexcept { return largeStep_; }
    /// Where the value lives: the inside value or the bound field.
    Storage* storage() const noexcept { return value_; }
    bool isBound() const noexcept { return value_ != &inside_; }

    /// Plain setters for the makers that configure a parameter after binding
    /// it; none notifies and none touches the value.
    void setDefaultValue(T value) noexcept { default_ = value; }
    void setLimits(T minimum, T maximum) noexcept
    {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    void setSteps(T step, T largeStep) noexcept
    {
        step_ = step;
        largeStep_ = largeStep;
    }

    /// Float only: stores the range and recomputes the steps for a slider of
    /// `*stepCount` positions (null, or a count below 10: positions fine
    /// enough for `decimals`). Returns the number of steps across the range.
    /// A range that is empty, inverted or not finite keeps the old steps
    /// and returns 0.
    int updateSteps(const float* minimum, const float* maximum, const int* stepCount, int decimals)
        requires std::is_same_v<T, float>;

private:
    static T load(Storage stored) noexcept
    {
        if constexpr (std::is_same_v<T, bool>) {
            return stored != 0;
        } else {
            return stored;
        }
    }
    static Storage toStorage(T v) noexcept { return static_cast<Storage>(v); }

    /// The step rule of the instance for the current range.
    void recomputeSteps(int decimals);
    /// Writes a value that passed the checks and notifies.
    void store(T v);

    T default_{};
    T minimum_{};
    T maximum_{};
    Storage inside_{};
    Storage* value_;
    T step_{};
    T largeStep_{};
};

extern template class NumericParamImpl<bool>;
extern template class NumericParamImpl<float>;
extern template class NumericParamImpl<std::int32_t>;
extern template class NumericParamImpl<std::int16_t>;

} // namespace VY
