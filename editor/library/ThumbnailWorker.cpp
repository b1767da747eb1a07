/*
 * Runs thumbnail jobs one at a time on a background thread, started by the first post. A job waits
 * in the urgent or background queue, is run by loop, and then rests in runJobs_ until
 * finishRunJobs calls its finish on the caller's thread. One lock guards the queues, the running
 * job's pointer, the stop flag and the run jobs; it is released while a job runs or finishes.
 */
#include "editor/library/ThumbnailWorker.h"

#include "editor/library/EditorLog.h"
#include "editor/library/FlareRenderer.h"

#include <algorithm>
#include <ostream>
#include <system_error>
#include <utility>

namespace ORV {

namespace {

// Requesters are compared by address only and never dereferenced.
void dropJobsOf(std::deque<std::unique_ptr<ThumbnailJob>>& jobs, const void* requester)
{
    std::erase_if(jobs, [requester](const std::unique_ptr<ThumbnailJob>& job) { return job->requester() == requester; });
}

} // namespace

ThumbnailWorker::ThumbnailWorker(Work work) : work_(work) {}

ThumbnailWorker::~ThumbnailWorker()
{
    {
        // Queued jobs are dropped unrun and the running one is asked to stop. The lock must be
        // released before the join, since loop needs it again to see stopping_ and return.
        const std::lock_guard guard(lock_);
        stopping_ = true;
        urgent_.clear();
        background_.clear();
        if (running_ != nullptr) {
            running_->requestStop();
        }
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ThumbnailWorker::post(std::unique_ptr<ThumbnailJob> job, Urgency urgency)
{
    if (!job) {
        return;
    }
    if (!thread_.joinable()) {
        // Created before the thread starts, so loop never sees it change. Other kinds of work pass
        // a null renderer to their jobs.
        if (!renderer_ && work_ == Work::Drawing) {
            renderer_ = std::make_unique<FlareRenderer>();
        }
        try {
            thread_ = std::thread(&ThumbnailWorker::loop, this);
        } catch (const std::system_error& error) {
            // Without a thread of its own the job is done here and now: late
            // is better than never.
            editorLog("Flare").error() << "Could not start the thumbnail thread [" << error.what() << "]"
                                       << std::endl;
            // The job still goes through runJobs_, so its finish comes from finishRunJobs as
            // usual. thread_ stays unjoinable, so the next post tries to start it again.
            job->run(renderer_.get());
            const std::lock_guard guard(lock_);
            runJobs_.push_back(std::move(job));
            return;
        }
    }
    {
        const std::lock_guard guard(lock_);
        (urgency == Urgency::Urgent ? urgent_ : background_).push_back(std::move(job));
    }
    wake_.notify_one();
}

void ThumbnailWorker::cancel(const void* requester)
{
    const std::lock_guard guard(lock_);
    dropJobsOf(urgent_, requester);
    dropJobsOf(background_, requester);
    if (running_ != nullptr && running_->requester() == requester) {
        running_->unwant();
    }
    // Jobs already run stay in the list and are only marked; finishRunJobs still takes them.
    for (const std::unique_ptr<ThumbnailJob>& job : runJobs_) {
        if (job->requester() == requester) {
            job->unwant();
        }
    }
}

// Unlike cancel, leaves the running job and those already run untouched, so their results still
// arrive.
void ThumbnailWorker::dropQueued(const void* requester)
{
    const std::lock_guard guard(lock_);
    dropJobsOf(urgent_, requester);
    dropJobsOf(background_, requester);
}

void ThumbnailWorker::finishRunJobs()
{
    for (;;) {
        std::unique_ptr<ThumbnailJob> job;
        {
            const std::lock_guard guard(lock_);
            if (runJobs_.empty()) {
                return;
            }
            job = std::move(runJobs_.front());
            runJobs_.pop_front();
        }
        // Outside the lock: a finished job may post, cancel or reload.
        job->finish();
    }
}

bool ThumbnailWorker::busy() const
{
    const std::lock_guard guard(lock_);
    // Run jobs count too, so this stays true until finishRunJobs has taken the last one.
    return !urgent_.empty() || !background_.empty() || running_ != nullptr || !runJobs_.empty();
}

void ThumbnailWorker::waitForRunJob() const
{
    std::unique_lock guard(lock_);
    // Also returns when nothing is left to run, since a stopped job never reaches runJobs_ and
    // waiting for it would hang.
    ran_.wait(guard, [this] {
        return !runJobs_.empty() || (urgent_.empty() && background_.empty() && running_ == nullptr);
    });
}

// The caller must hold lock_. With A and B in the background and C urgent, the order is C, A, B.
std::unique_ptr<ThumbnailJob> ThumbnailWorker::takeNext()
{
    for (auto* jobs : {&urgent_, &background_}) {
        if (!jobs->empty()) {
            std::unique_ptr<ThumbnailJob> job = std::move(jobs->front());
            jobs->pop_front();
            return job;
        }
    }
    return nullptr;
}

void ThumbnailWorker::loop()
{
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !urgent_.empty() || !background_.empty(); });
        if (stopping_) {
            return;
        }
        std::unique_ptr<ThumbnailJob> job = takeNext();
        // Valid for cancel and the destructor to use because `job` owns it until running_ is
        // cleared under the lock.
        running_ = job.get();
        guard.unlock();
        job->run(renderer_.get());
        guard.lock();
        running_ = nullptr;
        // A stopped job is discarded without its finish being called; waiters are woken either way
        // to check again.
        if (!job->stopRequested()) {
            runJobs_.push_back(std::move(job));
        }
        ran_.notify_all();
    }
}

} // namespace ORV
