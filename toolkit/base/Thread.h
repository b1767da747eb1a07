#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"

#include <memory>
#include <thread>

namespace VY {

/// The argument type of thread actions.
class ThreadParam {
public:
    virtual ~ThreadParam() = default;
};

/// Runs one action once on a thread of its own. The class neither loops nor
/// synchronises: asking the body to stop belongs to the owner, which then
/// waits for the thread with join() (the destructor also joins, so a Thread
/// never outlives its thread).
class Thread {
public:
    using Body = SharedRef<ActionType<ThreadParam>>;

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    /// Joins the thread if it was started and not yet joined, then releases
    /// the action. The owner must have told the body to stop.
    virtual ~Thread();

    /// Takes the action and runs it once on a new thread (an empty action:
    /// the thread ends at once). 0 on success; -1 when the thread cannot be
    /// made (the action is dropped) or when a thread started earlier has not
    /// been joined yet (nothing changes).
    int start(const Body& action);
    /// Waits for the thread to end; nothing when none was started or it was
    /// joined already. Never call it from the body itself.
    void join();

private:
    /// The thread's body: invokes the action with the parameter, then
    /// finish(). Runs on the new thread.
    void entry();
    /// Drops the action and deletes the parameter.
    void finish();

    Body action_;
    std::unique_ptr<ThreadParam> param_;
    std::thread worker_;
};

} // namespace VY
