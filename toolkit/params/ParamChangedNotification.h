// Include circle with Param: sent on each change, carrying a copy of the parameter.
#pragma once

#include "toolkit/params/Notification.h"
#include "toolkit/params/Param.h"

#include <memory>

namespace VY {

/// Sent by every change of a parameter's value. It owns a copy of the
/// parameter as it was at the moment of the change; listeners tell
/// parameters apart by the copy's id.
class ParamChangedNotification : public Notification {
public:
    /// Takes the copy; a null copy is accepted and carried as null.
    explicit ParamChangedNotification(std::unique_ptr<Param> param);

    std::unique_ptr<Notification> clone() const override;
    void accept(NotificationVisitor& visitor) override;

    /// The carried copy, or null.
    Param* param() const { return param_.get(); }

private:
    std::unique_ptr<Param> param_;
};

} // namespace VY
