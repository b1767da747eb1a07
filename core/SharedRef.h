#pragma once

#include <atomic>
#include <cstdint>

/// Counted reference shared between owners: a separately allocated 32-bit
/// counter plus the object pointer. Copies share both and count atomically;
/// the last release frees the counter and deletes the object with `delete`
/// (so objects must come from `new`). Even an empty reference owns a counter
/// of its own. Counting is thread-safe; one SharedRef variable is not: it
/// must not be assigned on one thread while another copies it.
template <typename T>
class SharedRef {
public:
    /// An empty reference (object null, its own counter at 1).
    SharedRef() : count_(new Counter(1)) {}

    /// Takes ownership of a newly made object. When its counter cannot be
    /// allocated the object is deleted and the failure propagates.
    explicit SharedRef(T* object) try : count_(new Counter(1)), object_(object)
    {
    } catch (...) {
        delete object;
    }

    SharedRef(const SharedRef& other) noexcept : count_(other.count_), object_(other.object_)
    {
        count_->fetch_add(1, std::memory_order_relaxed);
    }

    /// Shares what `other` holds. Holding the same object already changes
    /// nothing (the reference keeps its own counter). The new object is taken
    /// before the old one is released, so assigning from a reference that the
    /// old object owns stays valid.
    SharedRef& operator=(const SharedRef& other) noexcept
    {
        if (other.object_ == object_) {
            return *this;
        }
        Counter* const newCount = other.count_;
        T* const newObject = other.object_;
        newCount->fetch_add(1, std::memory_order_relaxed);
        release();
        count_ = newCount;
        object_ = newObject;
        return *this;
    }

    ~SharedRef() { release(); }

    /// Releases the current object as the destructor does, then becomes an
    /// empty reference with a fresh counter.
    void reset()
    {
        Counter* const fresh = new Counter(1);
        release();
        count_ = fresh;
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    bool empty() const noexcept { return object_ == nullptr; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    /// Number of references sharing this one's counter (for tests and asserts).
    std::int32_t useCount() const noexcept { return count_->load(std::memory_order_acquire); }

private:
    using Counter = std::atomic<std::int32_t>;

    /// Drops this reference's share; the last one frees the counter first,
    /// then deletes the object. Leaves both fields null.
    void release() noexcept
    {
        if (count_ != nullptr && count_->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete count_;
            delete object_;
        }
        count_ = nullptr;
        object_ = nullptr;
    }

    Counter* count_;
    T* object_ = nullptr;
};
