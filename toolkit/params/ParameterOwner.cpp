/*
 * Keeps parameters in an owned vector, ordered by index, and forwards reads, writes, formatting
 * and parsing to the entry at a given index. The forwarding methods look entries up through
 * parameterAt, whose null for a bad index becomes a neutral result in the caller. The setters
 * raise a changed flag on the parameter after writing to it. notifyChanges then reports flagged
 * entries to the parameterChanged hook, and commitChanges lets flagged entries commit.
 * notifyChanges itself leaves the flags alone, so a commitChanges that follows it works from the
 * same flags.
 */
#include "toolkit/params/ParameterOwner.h"

#include <cmath>
#include <limits>

namespace {

/// Truncates toward zero into the int32 range; NaN gives 0 (a plain
/// conversion of NaN or an out-of-range value is undefined).
std::int32_t toInt32TowardZero(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // Both int32 limits are exactly representable as a double, so the comparisons below are exact:
    // 3e9 gives 2147483647, -3e9 gives -2147483648, and -2.9 reaches the cast and gives -2.
    constexpr double lowest = std::numeric_limits<std::int32_t>::lowest();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (value <= lowest) {
        return std::numeric_limits<std::int32_t>::lowest();
    }
    if (value >= highest) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

ParameterOwner::~ParameterOwner()
{
    // A virtual call made in a destructor runs this class's version, so an override in a subclass
    // takes no part here; a subclass that needs its own cleanup does it in its own destructor.
    deleteAllParameters();
}

int ParameterOwner::parameterCount() const
{
    return static_cast<int>(parameters_.size());
}

void ParameterOwner::deleteAllParameters()
{
    // The list is emptied before the parameters die, so a destructor that
    // looks back at its owner never sees a half-cleared vector.
    const std::vector<std::unique_ptr<Parameter>> doomed = std::move(parameters_);
    parameters_.clear();
}

void ParameterOwner::addParameter(std::unique_ptr<Parameter> parameter, std::int32_t tag, std::int32_t flags)
{
    if (!parameter) {
        return;
    }
    // The parameter learns its owner before it is in the list, so a lookup made from inside attach
    // does not find it yet.
    parameter->attach(this, tag, flags);
    // The count before the append is the index the parameter is about to get: with three entries
    // present, the new one becomes 3. Moving this below push_back would make every index one too
    // high.
    parameter->setIndex(parameterCount());
    parameters_.push_back(std::move(parameter));
}

Parameter* ParameterOwner::parameterAt(int index) const
{
    // The negative test has to come before the cast to size_t, which would turn -1 into a huge
    // index. It also lets callers pass on the -1 of a failed search unchecked.
    if (index < 0 || index >= parameterCount()) {
        return nullptr;
    }
    return parameters_[static_cast<std::size_t>(index)].get();
}

Parameter* ParameterOwner::parameterFor(std::string_view key) const
{
    // A key without a match gives -1, which parameterAt turns into null.
    return parameterAt(indexFor(key));
}

int ParameterOwner::indexFor(std::string_view key) const
{
    for (int index = 0; index < parameterCount(); ++index) {
        const Parameter* const parameter = parameterAt(index);
        // Entries may be null because subclasses can edit the list directly, so each one is tested
        // before use.
        if (parameter != nullptr && parameter->matches(key)) {
            return index;
        }
    }
    return -1;
}

int ParameterOwner::indexOf(const Parameter* parameter) const
{
    for (int index = 0; index < parameterCount(); ++index) {
        // Compares addresses, not contents. Searching for null therefore finds the first empty
        // entry, if there is one.
        if (parameterAt(index) == parameter) {
            return index;
        }
    }
    return -1;
}

bool ParameterOwner::isChanged(int index) const
{
    const Parameter* const parameter = parameterAt(index);
    return parameter != nullptr && parameter->isChanged();
}

bool ParameterOwner::isActive(int index) const
{
    const Parameter* const parameter = parameterAt(index);
    // A missing parameter counts as active, the opposite of isChanged, which reports false for it.
    return parameter == nullptr || parameter->isActive();
}

void ParameterOwner::getText(int index, std::string& out) const
{
    out.clear();
    if (const Parameter* const parameter = parameterAt(index)) {
        parameter->getText(out);
    }
}

void ParameterOwner::getValueLabel(int index, std::string& out) const
{
    out.clear();
    if (const Parameter* const parameter = parameterAt(index)) {
        // labelFor may return null for a value without a label. The test keeps that null out of
        // the string assignment, which is undefined for a null pointer, and leaves the output
        // empty.
        if (const char* const label = parameter->labelFor(parameter->getValue())) {
            out = label;
        }
    }
}

void ParameterOwner::formatValue(int index, double value, std::string& out) const
{
    out.clear();
    if (const Parameter* const parameter = parameterAt(index)) {
        parameter->format(value, out);
    }
}

double ParameterOwner::parseValue(int index, const std::string& text) const
{
    const Parameter* const parameter = parameterAt(index);
    return parameter != nullptr ? parameter->parse(text) : 0.0;
}

void ParameterOwner::formatValueAtStep(int index, unsigned step, std::string& out) const
{
    out.clear();
    if (const Parameter* const parameter = parameterAt(index)) {
        // Converts the step to a value first and then uses the general value formatting;
        // formatStep instead leaves the whole step to the parameter.
        parameter->format(parameter->valueAtStep(step), out);
    }
}

void ParameterOwner::formatStep(int index, unsigned step, std::string& out) const
{
    out.clear();
    if (const Parameter* const parameter = parameterAt(index)) {
        parameter->formatStep(step, out);
    }
}

void ParameterOwner::applyText(int index, const std::string& text)
{
    if (Parameter* const parameter = parameterAt(index)) {
        // Parsing goes through the virtual parseValue, so an override of it takes effect here,
        // while setValueFromText calls the parameter's own parse. No changed flag is raised here;
        // what follows from the new value is left to acceptValue.
        parameter->acceptValue(parseValue(index, text));
    }
}

double ParameterOwner::doubleQuery(int index) const
{
    const Parameter* const parameter = parameterAt(index);
    return parameter != nullptr ? parameter->doubleQuery() : 0.0;
}

int ParameterOwner::intQueryB(int index) const
{
    const Parameter* const parameter = parameterAt(index);
    return parameter != nullptr ? parameter->intQueryB() : 0;
}

double ParameterOwner::getValue(int index) const
{
    const Parameter* const parameter = parameterAt(index);
    return parameter != nullptr ? parameter->getValue() : 0.0;
}

int ParameterOwner::intQueryA(int index) const
{
    const Parameter* const parameter = parameterAt(index);
    return parameter != nullptr ? parameter->intQueryA() : 0;
}

void ParameterOwner::formatCurrentValue(int index, std::string& out) const
{
    out.clear();
    if (const Parameter* const parameter = parameterAt(index)) {
        parameter->format(parameter->getValue(), out);
    }
}

double ParameterOwner::getValueAsDouble(int index) const
{
    const Parameter* const parameter = parameterAt(index);
    // A dynamic_cast of a null pointer gives null, so a bad index falls through all three casts to
    // the final 0.0 without a separate test.
    if (const auto* const real = dynamic_cast<const DoubleParameter*>(parameter)) {
        return real->getTyped();
    }
    if (const auto* const integer = dynamic_cast<const IntegerParameter*>(parameter)) {
        return integer->getTyped();
    }
    if (const auto* const flag = dynamic_cast<const BoolParameter*>(parameter)) {
        return flag->getTyped() ? 1.0 : 0.0;
    }
    return 0.0;
}

void ParameterOwner::resetAllParameters()
{
    for (int index = 0; index < parameterCount(); ++index) {
        if (Parameter* const parameter = parameterAt(index)) {
            parameter->resetToDefault();
            // Raised for every entry, even one that already held its default, so the next
            // notifyChanges(false) announces the whole list.
            parameter->setChanged(true);
        }
    }
}

void ParameterOwner::setValue(int index, double value)
{
    if (Parameter* const parameter = parameterAt(index)) {
        parameter->setValue(value);
        // The flag goes up after the write and without comparing old and new, so storing an equal
        // value still counts as a change.
        parameter->setChanged(true);
    }
}

void ParameterOwner::setStep(int index, unsigned step)
{
    if (Parameter* const parameter = parameterAt(index)) {
        parameter->setStep(step);
        parameter->setChanged(true);
    }
}

void ParameterOwner::setValueAsDouble(int index, double value)
{
    Parameter* const parameter = parameterAt(index);
    // Tries the typed kinds in turn, and a null parameter matches none of them. For 2.9 a double
    // stores 2.9, an integer 2 and a bool true; 0.4 also gives true, because the bool test looks
    // at the untruncated value.
    if (auto* const real = dynamic_cast<DoubleParameter*>(parameter)) {
        real->setTyped(value);
    } else if (auto* const integer = dynamic_cast<IntegerParameter*>(parameter)) {
        integer->setTyped(toInt32TowardZero(value));
    } else if (auto* const flag = dynamic_cast<BoolParameter*>(parameter)) {
        flag->setTyped(value != 0.0);
    } else {
        return;
    }
    // Reached only when one of the casts succeeded, so the pointer cannot be null here.
    parameter->setChanged(true);
}

void ParameterOwner::setValueFromText(int index, const std::string& text)
{
    if (Parameter* const parameter = parameterAt(index)) {
        parameter->setValue(parameter->parse(text));
        parameter->setChanged(true);
    }
}

void ParameterOwner::markChanged(Parameter* parameter)
{
    if (parameter != nullptr) {
        // Ownership is not checked: the flag is raised on whatever parameter is passed, and a
        // null, alone or within a span, is skipped.
        parameter->setChanged(true);
    }
}

void ParameterOwner::markChanged(std::span<Parameter* const> parameters)
{
    for (Parameter* const parameter : parameters) {
        markChanged(parameter);
    }
}

void ParameterOwner::commitChanges()
{
    for (int index = 0; index < parameterCount(); ++index) {
        Parameter* const parameter = parameterAt(index);
        if (parameter != nullptr && parameter->isChanged()) {
            parameter->commitChange();
        }
    }
}

// Does nothing by default, so a subclass overrides it only if it wants the announcements.
void ParameterOwner::parameterChanged(int, Parameter*) {}

void ParameterOwner::notifyChanges(bool all)
{
    // The count and the flag are read afresh on each pass. If the hook marks a later entry, this
    // same walk announces it; an earlier entry is not visited again.
    for (int index = 0; index < parameterCount(); ++index) {
        Parameter* const parameter = parameterAt(index);
        if (parameter != nullptr && (all || parameter->isChanged())) {
            parameterChanged(index, parameter);
        }
    }
}
