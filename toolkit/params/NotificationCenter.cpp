#include "toolkit/params/NotificationCenter.h"

#include "toolkit/params/Notification.h"

#include <algorithm>

/// Counts a delivery in progress; the outermost one compacts the list when
/// it ends, also when a listener throws.
class NotificationCenter::DeliveryScope {
public:
    explicit DeliveryScope(NotificationCenter& center) : center_(center) { ++center_.deliveryDepth_; }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
    ~DeliveryScope()
    {
        if (--center_.deliveryDepth_ == 0) {
            center_.compact();
        }
    }

private:
    NotificationCenter& center_;
};

NotificationCenter& NotificationCenter::instance()
{
    // Deliberately never destroyed: listeners owned by other process-wide
    // objects may still remove themselves while static objects are torn down.
    static NotificationCenter* const center = new NotificationCenter();
    return *center;
}

void NotificationCenter::addListener(VY::NotificationListener* listener)
{
    if (listener == nullptr) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    listeners_.push_back(listener);
}

void NotificationCenter::removeListener(VY::NotificationListener* listener)
{
    if (listener == nullptr) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    if (deliveryDepth_ > 0) {
        std::replace(listeners_.begin(), listeners_.end(), listener, static_cast<VY::NotificationListener*>(nullptr));
    } else {
        std::erase(listeners_, listener);
    }
}

void NotificationCenter::deliver(VY::Notification& notification)
{
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    const DeliveryScope scope(*this);
    // By position, re-reading the size: listeners appended during the walk
    // are reached too, and emptied slots are skipped.
    for (std::size_t index = 0; index < listeners_.size(); ++index) {
        if (VY::NotificationListener* const listener = listeners_[index]) {
            listener->onNotification(notification);
        }
    }
}

std::size_t NotificationCenter::listenerCount() const
{
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    return listeners_.size() - static_cast<std::size_t>(std::count(listeners_.begin(), listeners_.end(), nullptr));
}

void NotificationCenter::compact()
{
    std::erase(listeners_, nullptr);
}
