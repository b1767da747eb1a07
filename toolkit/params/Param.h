// Include circle with ParamChangedNotification: sent on each change, carrying a copy of the parameter.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct ParamRange;

namespace VY {

class ParamVisitor;

/// A named, keyed value that a control edits and others watch. Every change
/// of the value ends with notifyParamChanged, which hands a copy of the
/// parameter to every listener of the NotificationCenter.
///
/// A parameter made from a name and an id is entered in the ParamRegistry
/// under its id for its whole life; copies (the clones that notifications
/// carry) are not. Parameters are made with `new` and usually held in a
/// SharedRef<Param>.
class Param {
public:
    /// Copies both texts and registers the parameter under `id`.
    Param(std::string name, std::string id);
    Param& operator=(const Param&) = delete;
    /// Removes the parameter's own registry entry (never another's).
    virtual ~Param();

    virtual void resetToDefault() = 0;
    /// A full copy of the parameter, owned by the caller; not registered.
    virtual std::unique_ptr<Param> clone() const = 0;
    /// Stops writing through to outside storage; nothing in the base.
    virtual void detachStorage();
    /// Calls the visitor's overload for the parameter's own type.
    virtual void accept(ParamVisitor& visitor, void* out);
    virtual void nudge(float amount, bool large);
    /// Recomputes the steps in `mode` (with `decimals` when given); false
    /// when the parameter has no such mode, as in the base.
    virtual bool setStepMode(int mode, const int* decimals);
    virtual void setRange(const ParamRange& range);
    virtual void parse(std::string_view text);
    /// Writes the value as text; the base leaves `out` untouched.
    virtual void toString(std::string& out) const;
    virtual void setValue(double value);
    virtual void setNormalized(double position);
    virtual double getNormalized() const;
    /// The minimum and maximum as texts; both empty in the base.
    virtual void rangeText(std::string& minimum, std::string& maximum) const;
    /// True when `other` exists and both text forms are equal.
    virtual bool equals(const Param* other) const;
    virtual bool isDefault() const;

    const std::string& name() const { return name_; }
    /// The key listeners tell parameters apart by ("canvas.flare.center").
    const char* id() const { return id_.c_str(); }
    /// The tooltip of the parameter's label; empty until set, and in copies.
    const std::string& helpText() const { return helpText_; }
    void setHelpText(std::string text) { helpText_ = std::move(text); }

    /// Sends a ParamChangedNotification carrying a clone of this parameter
    /// to every listener, synchronously on the calling thread.
    void notifyParamChanged();

protected:
    /// For clone: copies name and id, leaves the help text empty and does
    /// not register the copy.
    Param(const Param& other);

private:
    std::string name_;
    std::string id_;
    std::string helpText_;
};

} // namespace VY
