#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace VY {
class Notification;
class NotificationListener;
}

/// The process-wide broadcaster of notifications. Delivery is synchronous
/// on the calling thread and holds the centre's lock throughout, so adding
/// or removing listeners from other threads waits for it to end.
///
/// The lock is re-entrant: a listener may change another parameter (the
/// nested notification is delivered before the outer call returns), add
/// a listener (appended, and it also receives the notification being
/// delivered) or remove any listener, itself included (a removed listener
/// that has not been called yet is not called).
class NotificationCenter {
public:
    /// The one centre, made on first use (thread-safely) and never freed.
    static NotificationCenter& instance();

    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /// Appends `listener` (not owned); one added twice is called twice.
    /// Null is ignored.
    void addListener(VY::NotificationListener* listener);
    /// Removes every occurrence of `listener`.
    void removeListener(VY::NotificationListener* listener);
    /// Calls every listener's onNotification in the order they were added.
    void deliver(VY::Notification& notification);
    /// The number of registered entries (a listener added twice counts twice).
    std::size_t listenerCount() const;

private:
    NotificationCenter() = default;
    ~NotificationCenter() = default;

    class DeliveryScope;

    /// Drops the slots that removals emptied during deliveries.
    void compact();

    mutable std::recursive_mutex lock_;
    /// In the order added. While a delivery walks the list, a removal
    /// empties its slots instead of erasing them, so that the walk's
    /// positions stay valid; the outermost delivery compacts at its end.
    std::vector<VY::NotificationListener*> listeners_;
    int deliveryDepth_ = 0;
};
