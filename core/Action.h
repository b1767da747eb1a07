#pragma once

#include "core/SharedRef.h"

namespace VY {

/// A callback on one argument type. Holders keep it as
/// SharedRef<ActionType<Info>>; an empty reference means "no action" and is
/// tested before every call (see invokeAction).
template <typename Info>
class ActionType {
public:
    ActionType() = default;
    ActionType(const ActionType&) = delete;
    ActionType& operator=(const ActionType&) = delete;
    virtual ~ActionType() = default;

    /// Calls back synchronously on the calling thread; `info` is valid only
    /// during the call and may be null.
    virtual void invoke(Info* info) = 0;
};

/// Binds an action to an owner object and one of its member functions
/// (which may be inherited from any of the owner's bases). The owner is not
/// owned: it must drop the references it handed out before it dies.
template <typename Target, typename Info>
class Action final : public ActionType<Info> {
public:
    using Method = void (Target::*)(Info*);

    Action(Target* owner, Method method) : owner_(owner), method_(method) {}

    void invoke(Info* info) override { (owner_->*method_)(info); }

private:
    Target* owner_;
    Method method_;
};

/// Makes an action on (owner, method) and wraps it in a counted reference.
/// A method inherited from a base is bound to that base part of the owner,
/// so the call needs no member-pointer adjustment.
template <typename Info, typename Target, typename Base>
SharedRef<ActionType<Info>> makeAction(Target* owner, void (Base::*method)(Info*))
{
    return SharedRef<ActionType<Info>>(new Action<Base, Info>(static_cast<Base*>(owner), method));
}

/// Calls the action when one is bound.
template <typename Info>
void invokeAction(const SharedRef<ActionType<Info>>& action, Info* info)
{
    if (action) {
        action->invoke(info);
    }
}

} // namespace VY
