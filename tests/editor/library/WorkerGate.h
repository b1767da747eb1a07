#pragma once

#include "editor/library/ThumbnailWorker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace librarytest {

/// Holds the job that passes it on a worker until it is opened, or until
/// the job is asked to stop.
class Gate {
public:
    void pass(const ORV::ThumbnailJob& job)
    {
        std::unique_lock guard(lock_);
        reached_ = true;
        changed_.notify_all();
        // A stop request does not signal the gate: look for it now and then.
        while (!open_ && !job.stopRequested()) {
            changed_.wait_for(guard, std::chrono::milliseconds(1));
        }
    }
    void waitUntilReached()
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return reached_; });
    }
    void open()
    {
        const std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

/// A job that does nothing but wait at its gate: posted first, it holds
/// the worker, and everything posted after it, until the gate opens.
class GateJob final : public ORV::ThumbnailJob {
public:
    explicit GateJob(Gate& gate) : ThumbnailJob(&gate), gate_(gate) {}
    void run(ORV::FlareRenderer*) noexcept override { gate_.pass(*this); }
    void finish() override {}

private:
    Gate& gate_;
};

} // namespace librarytest
