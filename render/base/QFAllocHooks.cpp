/*
 * Keeps three process-wide function pointers in one static object and routes allocation and
 * release through whichever is current. Each pointer is atomic by itself, but the three are not
 * swapped together, so a block allocated before a change is released by the hook set after it.
 */
#include "render/base/QFAllocHooks.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {

void* defaultAlloc(std::size_t size) noexcept
{
    return new (std::nothrow) std::uint8_t[size];
}

void defaultFree(void* block) noexcept
{
    delete[] static_cast<std::uint8_t*>(block);
}

struct ProcessHooks {
    std::atomic<QFAllocHook> alloc{&defaultAlloc};
    std::atomic<QFAllocHook> zeroAlloc{&zeroAllocHook};
    std::atomic<QFFreeHook> release{&defaultFree};
};

ProcessHooks& processHooks() noexcept
{
    // Built on the first call, so hooks work even during another file's static initialisation.
    static ProcessHooks hooks;
    return hooks;
}

} // namespace

void setAllocHook(QFAllocHook hook) noexcept
{
    processHooks().alloc.store(hook != nullptr ? hook : &defaultAlloc);
}

void setZeroAllocHook(QFAllocHook hook) noexcept
{
    processHooks().zeroAlloc.store(hook != nullptr ? hook : &zeroAllocHook);
}

void setFreeHook(QFFreeHook hook) noexcept
{
    processHooks().release.store(hook != nullptr ? hook : &defaultFree);
}

void* zeroAllocHook(std::size_t size) noexcept
{
    // The trailing parentheses zero the array; defaultAlloc leaves its bytes indeterminate.
    return new (std::nothrow) std::uint8_t[size]();
}

void* allocViaHook(std::size_t size) noexcept
{
    return processHooks().alloc.load()(size);
}

void* zeroAllocViaHook(std::size_t size) noexcept
{
    return processHooks().zeroAlloc.load()(size);
}

void freeViaHook(void* block) noexcept
{
    if (block != nullptr) {
        processHooks().release.load()(block);
    }
}
