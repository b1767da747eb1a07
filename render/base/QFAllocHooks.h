#pragma once

#include <cstddef>

/// Allocates `size` bytes (a block of std::uint8_t[size]) or returns null.
using QFAllocHook = void* (*)(std::size_t size);
/// Releases a block from either allocation hook; null is ignored.
using QFFreeHook = void (*)(void* block);

// Every owner installs the same three functions in its renderer's fields and
// as the process-wide hooks, which the element renderers and the drawing
// primitives use. Until an owner installs its own, the process-wide hooks
// allocate with new std::uint8_t[] (zero-filled for the zero hook) and free
// with delete[]. Installed at set-up, before any pass; null restores the
// default.

void setAllocHook(QFAllocHook hook) noexcept;
void setZeroAllocHook(QFAllocHook hook) noexcept;
void setFreeHook(QFFreeHook hook) noexcept;

/// The zero-filling hook both the effect and the editor install: a
/// zero-filled std::uint8_t[size] from the general heap (release it with
/// delete[]), or null when it cannot be had.
void* zeroAllocHook(std::size_t size) noexcept;

/// Allocate and free through the process-wide hooks.
void* allocViaHook(std::size_t size) noexcept;
void* zeroAllocViaHook(std::size_t size) noexcept;
void freeViaHook(void* block) noexcept;
