/*
 * Maps private anonymous pages and later unmaps them with the same length; a null pointer marks a
 * buffer that holds nothing.
 */
#include "platform/PageBuffer.h"

#include <sys/mman.h>

namespace platform {

PageBuffer::PageBuffer(std::size_t bytes) noexcept
{
    if (bytes == 0) {
        return;
    }
    void* const pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap signals failure with MAP_FAILED, not null.
    if (pages != MAP_FAILED) {
        data_ = pages;
        bytes_ = bytes;
    }
}

void PageBuffer::release() noexcept
{
    if (data_ != nullptr) {
        ::munmap(data_, bytes_);
        data_ = nullptr;
        bytes_ = 0;
    }
}

} // namespace platform
