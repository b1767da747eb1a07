#pragma once

#include <mutex>
#include <unordered_set>

/// The live sequence records the effect has made and not yet disposed of,
/// by address. Live data is recognised by its address being here, which no
/// bytes a project delivers can forge (a copy of a live record's bytes
/// holds pointers the copy does not own).
class LiveSequenceRecords {
public:
    /// False when the address cannot be recorded (no memory).
    bool add(const void* record) noexcept;
    void remove(const void* record) noexcept;
    bool contains(const void* record) const noexcept;

private:
    mutable std::mutex mutex_;
    std::unordered_set<const void*> records_;
};
