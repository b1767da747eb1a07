#pragma once

#include <memory>

namespace VY {

class Notification;
class ParamChangedNotification;

/// Double dispatch over the kinds of notification; both operations do
/// nothing unless overridden.
class NotificationVisitor {
public:
    virtual ~NotificationVisitor() = default;
    virtual void visit(ParamChangedNotification& /*notification*/) {}
    virtual void visit(Notification& /*notification*/) {}

protected:
    NotificationVisitor() = default;
    NotificationVisitor(const NotificationVisitor&) = default;
    NotificationVisitor& operator=(const NotificationVisitor&) = default;
};

/// Something that happened, delivered to every NotificationListener by the
/// NotificationCenter.
class Notification {
public:
    virtual ~Notification() = default;
    /// A copy of the notification, owned by the caller.
    virtual std::unique_ptr<Notification> clone() const = 0;
    /// Calls the visitor's overload for the notification's kind; the base
    /// calls the one for any other notification.
    virtual void accept(NotificationVisitor& visitor) { visitor.visit(*this); }

protected:
    Notification() = default;
    Notification(const Notification&) = default;
    Notification& operator=(const Notification&) = default;
};

/// Receives every notification delivered by the NotificationCenter while it
/// is registered there. Listeners typically also derive from
/// NotificationVisitor and let the notification accept them.
class NotificationListener {
public:
    virtual ~NotificationListener() = default;
    /// Called on the delivering thread; `notification` lives only during
    /// the call.
    virtual void onNotification(Notification& notification) = 0;

protected:
    NotificationListener() = default;
    NotificationListener(const NotificationListener&) = default;
    NotificationListener& operator=(const NotificationListener&) = default;
};

} // namespace VY
