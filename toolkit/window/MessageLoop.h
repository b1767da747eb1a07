#pragma once

namespace VY {

/// The message loop of the toolkit's windows on the UI thread: a GLib main
/// loop that runs until the quit message. Loops nest (a modal run inside a
/// command): the quit message ends the innermost running loop. Like the
/// system's quit message it is queued: posted while no loop runs, it ends the
/// next loop at once.
class MessageLoop {
public:
    /// Runs until the quit message and returns its exit code.
    static int run();
    /// Posts the quit message with `exitCode`.
    static void postQuitMessage(int exitCode);
    /// Number of loops running now (0 outside any).
    static int depth();
    /// Drops a quit message that no loop has taken yet.
    static void discardQuitMessage();
};

} // namespace VY
