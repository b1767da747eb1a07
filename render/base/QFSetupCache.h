#pragma once

#include "render/base/QFPass.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

/// Work an element does before it draws that depends only on its inputs
/// (resized and turned sprite pictures, a star's blurred layer, dithered
/// spans), computed once and shared by the threads that draw it.
class QFSetup {
public:
    virtual ~QFSetup() = default;
    /// Bytes it holds, counted against the cache's limit.
    virtual std::size_t byteSize() const noexcept = 0;
    /// False for a set-up that only says it could not be made (memory ran
    /// out): it is handed to whoever asked but not kept.
    virtual bool worthKeeping() const noexcept { return true; }
};

/// The inputs a set-up depends on, as bytes: two keys are equal only when
/// every input is bit for bit the same.
class QFSetupKey {
public:
    /// `kind` names the sort of set-up, so that keys of different kinds
    /// never meet.
    explicit QFSetupKey(std::uint32_t kind) { add(kind); }

    template <typename T>
    QFSetupKey& add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const char*>(&value);
        bytes_.append(bytes, sizeof(T));
        return *this;
    }
    QFSetupKey& addBytes(std::span<const std::uint8_t> bytes)
    {
        add(bytes.size());
        bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return *this;
    }

    const std::string& bytes() const noexcept { return bytes_; }

private:
    std::string bytes_;
};

/// A bounded store of set-ups keyed by their inputs, shared by the threads
/// of a renderer. When several threads ask for a set-up that is not there,
/// one makes it and the others wait for it. Set-ups stay while the bytes of
/// all of them are within the limit; beyond it the least recently used go,
/// but never one still held outside the cache (by a pass drawing with it):
/// the set-ups of a pass that needs more than the limit all stay for the
/// next frame, and the cache holds at most the limit besides them.
class QFSetupCache {
public:
    explicit QFSetupCache(std::size_t byteLimit) noexcept : byteLimit_(byteLimit) {}
    QFSetupCache(const QFSetupCache&) = delete;
    QFSetupCache& operator=(const QFSetupCache&) = delete;

    using Maker = std::function<std::shared_ptr<const QFSetup>()>;

    /// The set-up of `key`, made by `make` when it is not stored. A null
    /// result (the maker could not make it) is handed to every thread that
    /// waited for it and is not kept. An exception from `make` reaches every
    /// thread that waited for it.
    std::shared_ptr<const QFSetup> find(const QFSetupKey& key, const Maker& make);

    /// Forgets every set-up.
    void clear();

    std::size_t byteLimit() const noexcept { return byteLimit_; }
    /// Bytes of the set-ups stored now.
    std::size_t storedBytes() const;

private:
    struct Entry {
        std::shared_future<std::shared_ptr<const QFSetup>> value;
        std::size_t bytes = 0; ///< 0 while it is being made
        std::list<const std::string*>::iterator age;
    };

    void trimLocked();

    mutable std::mutex mutex_;
    std::size_t byteLimit_;
    std::size_t storedBytes_ = 0;
    std::unordered_map<std::string, Entry> entries_;
    /// The entries' own keys (a map's elements stay where they are when it
    /// grows), most recently used first: a key can be long (a spike's
    /// corner points), so it is kept once.
    std::list<const std::string*> ages_;
};

/// The set-up of `key` as its own type, made by `make` (which returns a
/// std::shared_ptr<const T>) when missing; null when it could not be made.
template <typename T, typename Make>
std::shared_ptr<const T> findSetup(QFSetupCache* cache, const QFSetupKey& key, Make&& make)
{
    if (cache == nullptr) {
        return make();
    }
    return std::static_pointer_cast<const T>(
        cache->find(key, [&]() -> std::shared_ptr<const QFSetup> { return make(); }));
}

/// The set-up of `key` (built by `makeKey` only when needed), looked up
/// first among the set-ups other bands of the pass made for `owner` (see
/// QFPass), then in the cache; what is found or made is kept for the pass.
template <typename T, typename MakeKey, typename Make>
std::shared_ptr<const T> findOwnedSetup(const QFPass* pass, const void* owner, MakeKey&& makeKey, Make&& make)
{
    if (pass == nullptr) {
        return make();
    }
    if (std::shared_ptr<const QFSetup> prepared = pass->preparedFor(owner)) {
        return std::static_pointer_cast<const T>(prepared);
    }
    std::shared_ptr<const T> found = findSetup<T>(pass->setups, makeKey(), make);
    if (found != nullptr && found->worthKeeping()) {
        pass->remember(owner, found);
    }
    return found;
}

/// findOwnedSetup for a set-up that does not depend on the clip rectangle:
/// it is also looked up among, and kept with, the set-ups of the pass's
/// sharing pass (QFPass::sharing), so the other passes of the same context
/// values find it without building its key.
template <typename T, typename MakeKey, typename Make>
std::shared_ptr<const T> findClipFreeSetup(const QFPass* pass, const void* owner, MakeKey&& makeKey, Make&& make)
{
    const QFPass* const sharing = pass != nullptr ? pass->sharing : nullptr;
    if (sharing != nullptr && pass->preparedFor(owner) == nullptr) {
        if (std::shared_ptr<const QFSetup> shared = sharing->preparedFor(owner)) {
            pass->remember(owner, shared);
        }
    }
    std::shared_ptr<const T> found = findOwnedSetup<T>(pass, owner, makeKey, make);
    if (sharing != nullptr && found != nullptr && found->worthKeeping()) {
        sharing->rememberOnce(owner, found);
    }
    return found;
}
