#pragma once

namespace VY {

/// Logs the exception being handled as dropped by a window handler, with
/// what it came from, on the log channel "Window". Call inside a catch.
void logDroppedException(const char* source) noexcept;

/// Runs `work`; an exception leaving it is logged and dropped, since no
/// exception may travel back into the native window system.
template <typename Work>
void runGuarded(const char* source, Work&& work) noexcept
{
    try {
        work();
    } catch (...) {
        logDroppedException(source);
    }
}

} // namespace VY
