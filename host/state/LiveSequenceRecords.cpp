/*
 * Keeps a set of record addresses behind a mutex held for each call; adding an address twice keeps
 * one entry, and removing an unknown one does nothing.
 */
#include "host/state/LiveSequenceRecords.h"

#include <new>

bool LiveSequenceRecords::add(const void* record) noexcept
{
    const std::lock_guard<std::mutex> lock(mutex_);
    try {
        records_.insert(record);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void LiveSequenceRecords::remove(const void* record) noexcept
{
    const std::lock_guard<std::mutex> lock(mutex_);
    records_.erase(record);
}

bool LiveSequenceRecords::contains(const void* record) const noexcept
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return records_.count(record) != 0;
}
