/*
 * Runs GLib main loops that may nest, with one pending exit code shared by all of them. A second
 * quit posted before a loop takes the first replaces its code.
 */
#include "toolkit/window/MessageLoop.h"

#include <glib.h>

#include <optional>
#include <vector>

namespace VY {

namespace {

struct LoopState {
    std::vector<GMainLoop*> running;
    std::optional<int> pendingQuit;
};

LoopState& state()
{
    static LoopState instance;
    return instance;
}

} // namespace

int MessageLoop::run()
{
    LoopState& s = state();
    if (s.pendingQuit) {
        const int code = *s.pendingQuit;
        s.pendingQuit.reset();
        return code;
    }
    GMainLoop* const loop = g_main_loop_new(nullptr, FALSE);
    s.running.push_back(loop);
    // Blocks here while handlers run; they may call run() again, which pushes and pops its own
    // entry, so the back is the innermost loop.
    g_main_loop_run(loop);
    s.running.pop_back();
    g_main_loop_unref(loop);
    // Taking the code clears it, so an outer loop keeps running.
    const int code = s.pendingQuit.value_or(0);
    s.pendingQuit.reset();
    return code;
}

void MessageLoop::postQuitMessage(int exitCode)
{
    LoopState& s = state();
    s.pendingQuit = exitCode;
    if (!s.running.empty()) {
        g_main_loop_quit(s.running.back());
    }
}

int MessageLoop::depth()
{
    return static_cast<int>(state().running.size());
}

void MessageLoop::discardQuitMessage()
{
    state().pendingQuit.reset();
}

} // namespace VY
