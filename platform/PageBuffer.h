#pragma once

#include <cstddef>
#include <utility>

namespace platform {

/// Zeroed memory taken from the system in whole pages and given back to it
/// when the buffer goes. For large scratch buffers that live for one step
/// of work on a thread of their own: the allocator would keep their memory
/// for the thread that freed them, so that threads working side by side
/// would each hold on to the largest they ever used.
class PageBuffer {
public:
    PageBuffer() noexcept = default;
    /// Empty (check with operator bool) when `bytes` is 0 or the system
    /// cannot give the memory.
    explicit PageBuffer(std::size_t bytes) noexcept;
    PageBuffer(PageBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0))
    {
    }
    PageBuffer& operator=(PageBuffer&& other) noexcept
    {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            bytes_ = std::exchange(other.bytes_, 0);
        }
        return *this;
    }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer() { release(); }

    explicit operator bool() const noexcept { return data_ != nullptr; }
    /// Page-aligned.
    void* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return bytes_; }

private:
    void release() noexcept;

    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

} // namespace platform
