#pragma once

#include "host/api/HostRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>

/// Keeps a host handle locked for its lifetime and gives its bytes as a
/// span whose size is the handle's size, so that every read out of the
/// handle can be bounded.
class HandleLock {
public:
    /// Locks `handle` (a null handle gives an empty span).
    HandleLock(const hostapi::InData& in, hostapi::Handle handle) noexcept;
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;
    ~HandleLock();

    std::span<std::uint8_t> bytes() const noexcept { return bytes_; }
    std::uint8_t* data() const noexcept { return bytes_.data(); }
    std::size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }

private:
    const hostapi::UtilityCallbacks* utils_;
    hostapi::Handle handle_;
    std::span<std::uint8_t> bytes_;
};

/// A handle the effect made and still owns: disposed on destruction unless
/// released to a record.
class OwnedHandle {
public:
    OwnedHandle(const hostapi::InData& in, hostapi::Handle handle) noexcept : utils_(in.utils), handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle();

    hostapi::Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    /// Gives up ownership.
    hostapi::Handle release() noexcept;

private:
    const hostapi::UtilityCallbacks* utils_;
    hostapi::Handle handle_;
};

/// A new handle of `size` bytes through the host, or null (also when the
/// host offers no handle callbacks).
hostapi::Handle newHostHandle(const hostapi::InData& in, std::uint64_t size) noexcept;
/// Frees a handle through the host; null is ignored.
void disposeHostHandle(const hostapi::InData& in, hostapi::Handle handle) noexcept;
