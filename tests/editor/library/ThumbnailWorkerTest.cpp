/*
 * Drives a real worker thread and reads back a shared journal of which jobs ran, which were
 * finished and on which thread. A test parks the first job at a gate, so that the order of what it
 * posts next is settled by the queue and not by thread timing. It then opens the gate and
 * alternates waiting for a run job with finishing it on the test thread. The last test leaves the
 * gate shut and destroys the worker instead.
 */
#include "WorkerGate.h"

#include "editor/library/FlareRenderer.h"
#include "editor/library/ThumbnailWorker.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using librarytest::Gate;
using ORV::ThumbnailJob;
using ORV::ThumbnailWorker;

/// What the jobs of a test did, and on which threads.
struct Journal {
    // Called from the worker's thread by `run` and from the test's by `finish`, hence the lock.
    // `threads` gets an entry for either kind of call, so it grows twice for a job that is both
    // run and finished.
    void add(std::vector<std::string>& to, const std::string& entry, std::thread::id thread)
    {
        const std::lock_guard guard(lock);
        to.push_back(entry);
        threads.push_back(thread);
    }

    std::mutex lock;
    std::vector<std::string> ran;
    std::vector<std::string> finished;
    std::vector<std::thread::id> threads;
};

class RecordingJob final : public ThumbnailJob {
public:
    RecordingJob(const void* requester, std::string name, Journal& journal, Gate* gate = nullptr)
        : ThumbnailJob(requester), name_(std::move(name)), journal_(journal), gate_(gate)
    {
    }
    void run(ORV::FlareRenderer*) noexcept override
    {
        // The gate comes before the journal entry, so the entry shows whether a stop was requested
        // while the job was held.
        if (gate_ != nullptr) {
            gate_->pass(*this);
        }
        journal_.add(journal_.ran, name_ + (stopRequested() ? " stopped" : ""), std::this_thread::get_id());
    }
    void finish() override
    {
        journal_.add(journal_.finished, name_ + (wanted() ? "" : " unwanted"), std::this_thread::get_id());
    }

private:
    std::string name_;
    Journal& journal_;
    // Not owned, and null for a job that is not to be held. A gate must outlive the run of its
    // job.
    Gate* gate_;
};

class ThumbnailWorkerTest : public testing::Test {
protected:
    void post(const void* requester, const char* name, ThumbnailWorker::Urgency urgency, Gate* gate = nullptr)
    {
        worker->post(std::make_unique<RecordingJob>(requester, name, journal, gate), urgency);
    }
    /// Runs the worker dry, finishing every job on this thread.
    void finishEverything()
    {
        while (worker->busy()) {
            worker->waitForRunJob();
            worker->finishRunJobs();
        }
    }

    // Declared before the worker, so destroyed after it: jobs keep a reference to the journal.
    Journal journal;
    std::unique_ptr<ThumbnailWorker> worker = std::make_unique<ThumbnailWorker>();
    // Only the addresses of `a` and `b` matter, as the identities of two requesters.
    int a = 0;
    int b = 0;
    static constexpr ThumbnailWorker::Urgency kUrgent = ThumbnailWorker::Urgency::Urgent;
    static constexpr ThumbnailWorker::Urgency kLater = ThumbnailWorker::Urgency::Background;
};

TEST_F(ThumbnailWorkerTest, UrgentJobsGoFirstAndEachJobIsFinishedHereInTheOrderRun)
{
    Gate gate;
    post(&a, "held", kLater, &gate);
    // Without this wait the urgent jobs could be queued before "held" is taken, and would then run
    // ahead of it.
    gate.waitUntilReached();
    post(&a, "later 1", kLater);
    post(&b, "later 2", kLater);
    post(&a, "urgent 1", kUrgent);
    post(&b, "urgent 2", kUrgent);
    worker->finishRunJobs();
    EXPECT_TRUE(journal.finished.empty()) << "nothing has run yet";
    EXPECT_TRUE(worker->busy());

    gate.open();
    finishEverything();
    const std::vector<std::string> order{"held", "urgent 1", "urgent 2", "later 1", "later 2"};
    EXPECT_EQ(journal.ran, order);
    EXPECT_EQ(journal.finished, order);
    // Five jobs, with one entry for the run and one for the finish.
    ASSERT_EQ(journal.threads.size(), 10u);
    // Run on one thread of the worker's own, finished on the caller's.
    for (std::size_t i = 0; i < journal.threads.size(); ++i) {
        const bool finished = journal.threads[i] == std::this_thread::get_id();
        // Entry 0 is the run of "held", so it names the worker's thread.
        EXPECT_EQ(journal.threads[i] == journal.threads[0], !finished) << i;
    }
    EXPECT_FALSE(worker->busy());
}

TEST_F(ThumbnailWorkerTest, CancellingDropsQueuedJobsAndUnwantsTheOthers)
{
    Gate gate;
    post(&a, "held", kLater, &gate);
    gate.waitUntilReached();
    post(&a, "queued a", kUrgent);
    post(&b, "queued b", kLater);
    // "queued a" vanishes from both lists. "held" is already running, so it completes without a
    // stop and is finished as unwanted.
    worker->cancel(&a);
    gate.open();
    finishEverything();
    EXPECT_EQ(journal.ran, (std::vector<std::string>{"held", "queued b"}));
    EXPECT_EQ(journal.finished, (std::vector<std::string>{"held unwanted", "queued b"}));

    // A newer request drops only what is queued: the one running is still
    // wanted.
    Gate second;
    post(&b, "running b", kUrgent, &second);
    second.waitUntilReached();
    post(&b, "replaced b", kUrgent);
    worker->dropQueued(&b);
    second.open();
    finishEverything();
    EXPECT_EQ(journal.finished.back(), "running b");
    EXPECT_EQ(journal.ran.size(), 3u);
}

TEST_F(ThumbnailWorkerTest, TheEndStopsTheRunningJobAndFinishesNothing)
{
    Gate gate; // never opened
    post(&a, "running", kLater, &gate);
    gate.waitUntilReached();
    post(&a, "queued", kUrgent);
    // Must return although the gate stays shut: the held job only gets out by seeing the stop
    // request.
    worker.reset();
    EXPECT_EQ(journal.ran, std::vector<std::string>{"running stopped"});
    EXPECT_TRUE(journal.finished.empty());
}

} // namespace
