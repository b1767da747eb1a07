/*
 * Lets threads that ask for the same key share one making of a set-up. The first caller of find
 * enters a future under the lock, makes the set-up unlocked and fulfils the future, on which the
 * others wait. An age list, newest first, decides what goes when the byte limit is passed.
 */
#include "render/base/QFSetupCache.h"

std::shared_ptr<const QFSetup> QFSetupCache::find(const QFSetupKey& key, const Maker& make)
{
    std::promise<std::shared_ptr<const QFSetup>> promise;
    {
        std::unique_lock lock(mutex_);
        const auto found = entries_.find(key.bytes());
        if (found != entries_.end()) {
            ages_.splice(ages_.begin(), ages_, found->second.age);
            // The copied future outlives the entry, which may be erased once the lock is released.
            const std::shared_future<std::shared_ptr<const QFSetup>> value = found->second.value;
            lock.unlock();
            return value.get();
        }
        const auto added = entries_.try_emplace(key.bytes()).first;
        ages_.push_front(&added->first);
        Entry& entry = added->second;
        entry.value = promise.get_future().share();
        entry.age = ages_.begin();
    }
    std::shared_ptr<const QFSetup> made;
    try {
        // Runs unlocked, so other keys stay available meanwhile; a maker asking for its own key
        // would wait forever.
        made = make();
    } catch (...) {
        const std::lock_guard lock(mutex_);
        const auto entry = entries_.find(key.bytes());
        ages_.erase(entry->second.age);
        entries_.erase(entry);
        promise.set_exception(std::current_exception());
        throw;
    }
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.find(key.bytes());
    if (made == nullptr || !made->worthKeeping()) {
        ages_.erase(entry->second.age);
        entries_.erase(entry);
    } else {
        // At least 1, since 0 marks a set-up still being made.
        entry->second.bytes = std::max<std::size_t>(made->byteSize(), 1);
        storedBytes_ += entry->second.bytes;
    }
    // Must precede trimLocked, whose get() on this now sized entry could otherwise wait forever
    // with the mutex held.
    promise.set_value(made);
    trimLocked();
    return made;
}

void QFSetupCache::trimLocked()
{
    // The oldest go first; a set-up still being made has no size yet and
    // stays, and so does one that a pass still draws with: dropping it
    // would free nothing now and make it again for the next frame.
    auto age = ages_.end();
    while (storedBytes_ > byteLimit_ && age != ages_.begin()) {
        --age;
        const auto entry = entries_.find(**age);
        // The future itself holds one reference, so a higher count means another holder; find's
        // own `made` thus keeps the new set-up.
        if (entry->second.bytes == 0 || entry->second.value.get().use_count() > 1) {
            continue;
        }
        storedBytes_ -= entry->second.bytes;
        entries_.erase(entry);
        age = ages_.erase(age);
    }
}

void QFSetupCache::clear()
{
    const std::lock_guard lock(mutex_);
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        // An unfinished entry must survive, because find looks it up again and uses it without a
        // check.
        if (entry->second.bytes == 0) {
            ++entry;
            continue;
        }
        storedBytes_ -= entry->second.bytes;
        ages_.erase(entry->second.age);
        entry = entries_.erase(entry);
    }
}

std::size_t QFSetupCache::storedBytes() const
{
    const std::lock_guard lock(mutex_);
    return storedBytes_;
}
