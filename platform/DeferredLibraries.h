#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

namespace platform {

/// One function of a deferred library group: its name and the library
/// (an index into the group's libraries) that defines it.
struct DeferredSymbol {
    const char* name;
    std::uint16_t library;
};

/// Shared libraries that a binary calls through stubs the build makes
/// (cmake/OrvaneDeferredLibraries.cmake) instead of linking them, so that
/// a process maps them only once it calls one of their functions: the user
/// interface's GTK stack is some sixty libraries that a render never needs.
///
/// Every stub jumps through its slot. A slot points at the group's binder
/// until the group is loaded; the binder loads the group (ending the
/// process with a message when it cannot) and goes on to the function.
/// Code that can report a failure loads the group first (load() or
/// loadDeferredLibraries()).
class DeferredLibraryGroup {
public:
    /// `libraries` are the names the dynamic loader looks for (sonames),
    /// loaded in that order; `slots` has one entry per symbol.
    DeferredLibraryGroup(const char* purpose, std::span<const char* const> libraries,
                         std::span<const DeferredSymbol> symbols, void** slots) noexcept;
    DeferredLibraryGroup(const DeferredLibraryGroup&) = delete;
    DeferredLibraryGroup& operator=(const DeferredLibraryGroup&) = delete;

    /// Loads the libraries and points every slot at its function; true once
    /// loaded (later calls return at once). False with `error` naming the
    /// library or function that is missing; the slots then stay as they
    /// were. Safe to call from several threads.
    bool load(std::string& error);

    /// What the libraries are, for messages ("the user interface libraries").
    const char* purpose() const noexcept { return purpose_; }
    bool loaded() const noexcept;

private:
    friend bool registerDeferredLibraries(DeferredLibraryGroup& group) noexcept;
    friend bool loadDeferredLibraries(std::string& error);

    const char* purpose_;
    std::span<const char* const> libraries_;
    std::span<const DeferredSymbol> symbols_;
    void** slots_;
    std::mutex lock_;
    std::atomic<bool> loaded_ = false;
    DeferredLibraryGroup* next_ = nullptr;
};

/// Makes `group` one of this binary's groups (the module's or the
/// program's), which loadDeferredLibraries() loads. The group must live
/// until the process ends: the build's groups are static objects that
/// register while the binary is initialised. Returns true.
bool registerDeferredLibraries(DeferredLibraryGroup& group) noexcept;

/// Loads every group this binary registered; true when there is none.
/// False with `error` ("cannot load <purpose>: <reason>") at the first that
/// cannot be loaded.
bool loadDeferredLibraries(std::string& error);

} // namespace platform

/// The stubs' binder: loads `group` or ends the process with a message on
/// standard error. Called from the generated stubs only.
extern "C" void orv_bind_deferred_group(platform::DeferredLibraryGroup* group) noexcept;
