/*
 * Clones the carried parameter along with the notification, and passes itself as its own type so
 * that the visitor's parameter-change overload is chosen.
 */
#include "toolkit/params/ParamChangedNotification.h"

namespace VY {

ParamChangedNotification::ParamChangedNotification(std::unique_ptr<Param> param) : param_(std::move(param)) {}

std::unique_ptr<Notification> ParamChangedNotification::clone() const
{
    return std::make_unique<ParamChangedNotification>(param_ ? param_->clone() : nullptr);
}

void ParamChangedNotification::accept(NotificationVisitor& visitor)
{
    visitor.visit(*this);
}

} // namespace VY
