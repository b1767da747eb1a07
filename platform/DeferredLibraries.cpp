#include "platform/DeferredLibraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

/// The groups of this binary, linked through their next_ as they register
/// (during static initialisation, before anything can load them).
constinit DeferredLibraryGroup* registeredGroups = nullptr;

std::string loaderError(const char* fallback)
{
    const char* reason = dlerror();
    return reason != nullptr ? std::string(reason) : std::string(fallback);
}

} // namespace

DeferredLibraryGroup::DeferredLibraryGroup(const char* purpose, std::span<const char* const> libraries,
                                           std::span<const DeferredSymbol> symbols, void** slots) noexcept
    : purpose_(purpose), libraries_(libraries), symbols_(symbols), slots_(slots)
{
}

bool DeferredLibraryGroup::loaded() const noexcept
{
    return loaded_.load(std::memory_order_acquire);
}

bool DeferredLibraryGroup::load(std::string& error)
{
    if (loaded()) {
        return true;
    }
    const std::lock_guard guard(lock_);
    if (loaded()) {
        return true;
    }
    // Handles stay open for the rest of the process: the stubs call into
    // the libraries from then on. A library that did load before a later
    // one failed stays mapped, as it would after a failed dlopen of a
    // library that needs it.
    std::vector<void*> handles;
    handles.reserve(libraries_.size());
    for (const char* library : libraries_) {
        void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            error = loaderError(library);
            return false;
        }
        handles.push_back(handle);
    }
    std::vector<void*> functions(symbols_.size(), nullptr);
    for (std::size_t i = 0; i < symbols_.size(); ++i) {
        const DeferredSymbol& symbol = symbols_[i];
        functions[i] = symbol.library < handles.size() ? dlsym(handles[symbol.library], symbol.name) : nullptr;
        if (functions[i] == nullptr) {
            error = std::string(symbol.name) + ": no such function in " +
                    (symbol.library < libraries_.size() ? libraries_[symbol.library] : "the group's libraries");
            return false;
        }
    }
    // The stubs read their slots without a lock: each is one aligned word,
    // and a stub that still sees the binder's address comes here and waits.
    for (std::size_t i = 0; i < functions.size(); ++i) {
        std::atomic_ref<void*>(slots_[i]).store(functions[i], std::memory_order_release);
    }
    loaded_.store(true, std::memory_order_release);
    return true;
}

bool registerDeferredLibraries(DeferredLibraryGroup& group) noexcept
{
    group.next_ = registeredGroups;
    registeredGroups = &group;
    return true;
}

bool loadDeferredLibraries(std::string& error)
{
    for (DeferredLibraryGroup* group = registeredGroups; group != nullptr; group = group->next_) {
        if (!group->load(error)) {
            error = std::string("cannot load ") + group->purpose() + ": " + error;
            return false;
        }
    }
    return true;
}

} // namespace platform

extern "C" void orv_bind_deferred_group(platform::DeferredLibraryGroup* group) noexcept
{
    std::string error;
    bool loaded = false;
    try {
        loaded = group->load(error);
    } catch (...) {
        error = "out of memory";
    }
    if (!loaded) {
        // A stub has been called and there is no function to go on to.
        std::fprintf(stderr, "cannot load %s: %s\n", group->purpose(), error.c_str());
        std::abort();
    }
}
