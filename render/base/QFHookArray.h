#pragma once

#include "render/base/QFAllocHooks.h"

#include <cstddef>
#include <type_traits>
#include <utility>

/// A per-call work table of `count` values taken from the engine's
/// process-wide allocation hook and given back when it goes. Empty (null)
/// when the hook has no memory for it; a count of 0 asks for nothing.
template <typename T>
class QFHookArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit QFHookArray(std::size_t count) noexcept
        : data_(count != 0 && count <= kMaxCount ? static_cast<T*>(allocViaHook(count * sizeof(T))) : nullptr)
    {
    }
    QFHookArray(QFHookArray&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
    QFHookArray& operator=(QFHookArray&& other) noexcept
    {
        if (this != &other) {
            freeViaHook(data_);
            data_ = std::exchange(other.data_, nullptr);
        }
        return *this;
    }
    QFHookArray(const QFHookArray&) = delete;
    QFHookArray& operator=(const QFHookArray&) = delete;
    ~QFHookArray() { freeViaHook(data_); }

    T* get() const noexcept { return data_; }
    explicit operator bool() const noexcept { return data_ != nullptr; }

private:
    static constexpr std::size_t kMaxCount = static_cast<std::size_t>(-1) / sizeof(T);
    T* data_;
};
