#pragma once

#include <atomic>

/// Whether the Guides element draws: false when the module is loaded; the
/// flare editor sets it when its application controller is made, and
/// nothing clears it. So once the editor has been opened in a process, its
/// Guides elements also show in that process's host renders. Written on the
/// editor's UI thread and read by render passes on any thread.
extern std::atomic<bool> guidesEnabled;
