/*
 * Wraps the host's handle callbacks so that locks and ownership end with a scope. In both classes
 * a null handle_ means there is nothing to undo, and a missing callback is treated like a missing
 * handle.
 */
#include "host/abstraction/HostHandle.h"

HandleLock::HandleLock(const hostapi::InData& in, hostapi::Handle handle) noexcept
    : utils_(in.utils), handle_(handle)
{
    if (handle_ == nullptr || utils_ == nullptr || utils_->lockHandle == nullptr || utils_->handleSize == nullptr) {
        // Clearing handle_ here and after a failed lock keeps the destructor from unlocking what
        // was never locked; the span stays empty.
        handle_ = nullptr;
        return;
    }
    const std::uint64_t size = utils_->handleSize(handle_);
    auto* memory = static_cast<std::uint8_t*>(utils_->lockHandle(handle_));
    if (memory == nullptr) {
        handle_ = nullptr;
        return;
    }
    bytes_ = std::span<std::uint8_t>(memory, static_cast<std::size_t>(size));
}

HandleLock::~HandleLock()
{
    if (handle_ != nullptr && utils_->unlockHandle != nullptr) {
        utils_->unlockHandle(handle_);
    }
}

OwnedHandle::~OwnedHandle()
{
    if (handle_ != nullptr && utils_ != nullptr && utils_->disposeHandle != nullptr) {
        utils_->disposeHandle(handle_);
    }
}

// Clears the member so the destructor disposes nothing; the caller must now free the handle. A
// HandleLock on it keeps its own copy and still unlocks.
hostapi::Handle OwnedHandle::release() noexcept
{
    hostapi::Handle handle = handle_;
    handle_ = nullptr;
    return handle;
}

hostapi::Handle newHostHandle(const hostapi::InData& in, std::uint64_t size) noexcept
{
    if (in.utils == nullptr || in.utils->newHandle == nullptr) {
        return nullptr;
    }
    return in.utils->newHandle(size);
}

void disposeHostHandle(const hostapi::InData& in, hostapi::Handle handle) noexcept
{
    if (handle != nullptr && in.utils != nullptr && in.utils->disposeHandle != nullptr) {
        in.utils->disposeHandle(handle);
    }
}
