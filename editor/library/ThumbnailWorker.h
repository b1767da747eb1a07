#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace ORV {

class FlareRenderer;

/// One piece of work for the thumbnail worker: made on the UI thread, run
/// on the worker's thread, then finished on the UI thread again.
class ThumbnailJob {
public:
    /// `requester` identifies whoever asked, for cancelling.
    explicit ThumbnailJob(const void* requester) noexcept : requester_(requester) {}
    ThumbnailJob(const ThumbnailJob&) = delete;
    ThumbnailJob& operator=(const ThumbnailJob&) = delete;
    virtual ~ThumbnailJob() = default;

    /// On the worker's thread: the job's reading and drawing, on the
    /// worker's own renderer (null on a worker that only reads). Gives up
    /// early once stopRequested() is true; throws nothing.
    virtual void run(FlareRenderer* renderer) noexcept = 0;
    /// On the UI thread, after run: keeps the result and, while the job is
    /// wanted, hands it to whoever asked. Never called for a job the worker
    /// stopped.
    virtual void finish() = 0;

    const void* requester() const noexcept { return requester_; }
    /// Whether whoever asked still wants the result (UI thread only).
    bool wanted() const noexcept { return wanted_; }
    void unwant() noexcept { wanted_ = false; }
    /// Set when the worker ends while the job runs.
    bool stopRequested() const noexcept { return stop_.load(std::memory_order_relaxed); }
    void requestStop() noexcept { stop_.store(true, std::memory_order_relaxed); }

private:
    const void* requester_;
    bool wanted_ = true;
    std::atomic<bool> stop_{false};
};

/// A thread of its own on which the editor reads library files or draws
/// their thumbnails and the element list's previews, so that no file or
/// picture, however costly, holds up the UI thread. Jobs run one at a time,
/// the urgent ones first and each kind in the order posted; a job that has
/// run waits until the UI thread finishes it. The thread starts with the
/// first job. Every function but the jobs' run is called on the UI thread.
class ThumbnailWorker {
public:
    enum class Urgency : std::uint8_t {
        Urgent,     ///< pictures the editor shows now (the element list's)
        Background, ///< pictures filled in as they come (the libraries')
    };
    enum class Work : std::uint8_t {
        Drawing, ///< the jobs draw: the thread gets a renderer of its own
        Reading, ///< the jobs only read files: no renderer
    };

    explicit ThumbnailWorker(Work work = Work::Drawing);
    ThumbnailWorker(const ThumbnailWorker&) = delete;
    ThumbnailWorker& operator=(const ThumbnailWorker&) = delete;
    /// Drops the queued jobs, stops the running one at its next step and
    /// waits for it; jobs not yet finished are dropped unfinished.
    ~ThumbnailWorker();

    void post(std::unique_ptr<ThumbnailJob> job, Urgency urgency);
    /// The requester's queued jobs are dropped; those running or waiting to
    /// be finished are no longer wanted (their results are still kept).
    void cancel(const void* requester);
    /// Drops the requester's queued jobs only, as a newer request of the
    /// same picture replaces them.
    void dropQueued(const void* requester);
    /// Finishes every job that has run, oldest first.
    void finishRunJobs();
    /// Whether a job is queued, running or waiting to be finished.
    bool busy() const;
    /// Blocks until a job has run and waits to be finished, or no job is
    /// queued or running.
    void waitForRunJob() const;

private:
    void loop();
    /// The next job to run (urgent first), or null; under lock_.
    std::unique_ptr<ThumbnailJob> takeNext();

    mutable std::mutex lock_;
    std::condition_variable wake_;
    mutable std::condition_variable ran_;
    std::deque<std::unique_ptr<ThumbnailJob>> urgent_;
    std::deque<std::unique_ptr<ThumbnailJob>> background_;
    /// The job on the worker's thread (owned by the loop meanwhile).
    ThumbnailJob* running_ = nullptr;
    std::deque<std::unique_ptr<ThumbnailJob>> runJobs_;
    bool stopping_ = false;
    Work work_;
    /// Made with the thread of a drawing worker; used on it alone.
    std::unique_ptr<FlareRenderer> renderer_;
    std::thread thread_;
};

} // namespace ORV
