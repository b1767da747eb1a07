#pragma once

#include "toolkit/params/Parameter.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// An ordered list of owned parameters that the panes of one window bind
/// and that the root reads, writes, formats and parses by index. Once per
/// tick the root calls notifyChanges(false), runs its pane tree's update
/// walk, then commitChanges().
///
/// The forwarding operations accept any index: one outside [0, count), or
/// an empty entry, gives null, 0, 0.0 or false (isActive: true) and leaves
/// output strings empty.
class ParameterOwner {
public:
    ParameterOwner() = default;
    ParameterOwner(const ParameterOwner&) = delete;
    ParameterOwner& operator=(const ParameterOwner&) = delete;
    /// Deletes every parameter.
    virtual ~ParameterOwner();

    virtual int parameterCount() const;
    virtual void deleteAllParameters();
    /// Takes ownership: attaches the parameter (passing `tag` and `flags`
    /// through), gives it the next index and appends it. Null: nothing.
    virtual void addParameter(std::unique_ptr<Parameter> parameter, std::int32_t tag, std::int32_t flags);
    /// The entry at `index`, null outside the list. The owner keeps it.
    virtual Parameter* parameterAt(int index) const;
    virtual Parameter* parameterFor(std::string_view key) const;
    /// The first index whose parameter matches `key`; -1 when none does.
    virtual int indexFor(std::string_view key) const;
    /// The first index holding `parameter`; -1 when none does.
    virtual int indexOf(const Parameter* parameter) const;

    virtual bool isChanged(int index) const;
    virtual bool isActive(int index) const;
    virtual void getText(int index, std::string& out) const;
    /// The label for the parameter's current value; empty when it has none.
    virtual void getValueLabel(int index, std::string& out) const;
    virtual void formatValue(int index, double value, std::string& out) const;
    virtual double parseValue(int index, const std::string& text) const;
    virtual void formatValueAtStep(int index, unsigned step, std::string& out) const;
    virtual void formatStep(int index, unsigned step, std::string& out) const;
    /// Parses `text` and hands the result to the parameter's acceptValue.
    virtual void applyText(int index, const std::string& text);
    virtual double doubleQuery(int index) const;
    virtual int intQueryB(int index) const;
    virtual double getValue(int index) const;
    virtual int intQueryA(int index) const;
    virtual void formatCurrentValue(int index, std::string& out) const;
    /// The typed value as a double (bool: 1.0 or 0.0); 0.0 for other kinds.
    virtual double getValueAsDouble(int index) const;

    /// Resets every parameter to its default and marks it changed.
    virtual void resetAllParameters();
    virtual void setValue(int index, double value);
    virtual void setStep(int index, unsigned step);
    /// Writes the typed value from a double and marks the parameter changed:
    /// an integer takes the value truncated toward zero and clamped to its
    /// range (NaN gives 0), a bool takes value != 0 (NaN counts as true).
    /// Other kinds: nothing.
    virtual void setValueAsDouble(int index, double value);
    virtual void setValueFromText(int index, const std::string& text);

    virtual void markChanged(Parameter* parameter);
    virtual void markChanged(std::span<Parameter* const> parameters);
    /// Lets every changed parameter commit its change.
    virtual void commitChanges();
    /// Hook called by notifyChanges for each announced parameter.
    virtual void parameterChanged(int index, Parameter* parameter);
    /// Announces every parameter (`all`) or only the changed ones.
    virtual void notifyChanges(bool all);

protected:
    /// The owned list itself, for subclasses that manage entries directly;
    /// entries may be null.
    std::vector<std::unique_ptr<Parameter>>& parameterList() { return parameters_; }

private:
    std::vector<std::unique_ptr<Parameter>> parameters_;
};
