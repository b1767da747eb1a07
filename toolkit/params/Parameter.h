#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ParameterOwner;

/// A value that a root pane owns and its panes bind (ParameterOwner). Every
/// operation is supplied by the subclass; the owner only forwards to them.
/// A parameter carries a changed flag that the owner announces once per tick
/// and then lets the parameter commit.
class Parameter {
public:
    Parameter() = default;
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;
    virtual ~Parameter() = default;

    /// Called once when the parameter is added; `tag` and `flags` are passed
    /// through unchanged from ParameterOwner::addParameter.
    virtual void attach(ParameterOwner* owner, std::int32_t tag, std::int32_t flags) = 0;
    virtual bool isActive() const = 0;
    /// The parameter's position in its owner's list.
    virtual void setIndex(int index) = 0;
    virtual void getText(std::string& out) const = 0;
    virtual bool matches(std::string_view key) const = 0;
    /// A text for a value, or null when the parameter has none.
    virtual const char* labelFor(double value) const = 0;

    virtual void setChanged(bool changed) = 0;
    virtual void commitChange() = 0;
    virtual bool isChanged() const = 0;

    /// Takes a value entered by the user.
    virtual void acceptValue(double value) = 0;
    virtual double valueAtStep(unsigned step) const = 0;
    virtual double getValue() const = 0;
    virtual void setValue(double value) = 0;

    /// Queries that the owner passes through unchanged.
    virtual int intQueryA() const = 0;
    virtual double doubleQuery() const = 0;
    virtual int intQueryB() const = 0;

    virtual void setStep(unsigned step) = 0;
    virtual void format(double value, std::string& out) const = 0;
    virtual double parse(const std::string& text) const = 0;
    virtual void formatStep(unsigned step, std::string& out) const = 0;
    virtual void resetToDefault() = 0;
};

/// A parameter whose typed value is a double.
class DoubleParameter : public Parameter {
public:
    virtual double getTyped() const = 0;
    virtual void setTyped(double value) = 0;
};

/// A parameter whose typed value is a 32-bit integer.
class IntegerParameter : public Parameter {
public:
    virtual std::int32_t getTyped() const = 0;
    virtual void setTyped(std::int32_t value) = 0;
};

/// A parameter whose typed value is a bool.
class BoolParameter : public Parameter {
public:
    virtual bool getTyped() const = 0;
    virtual void setTyped(bool value) = 0;
};
