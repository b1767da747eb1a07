/*
 * Hands the indices of a loop to a fixed set of threads. The asking thread publishes a Loop under
 * the pool's mutex, workers claim a slot in it under that same mutex, and then every participant
 * draws indices from an atomic counter without locking. Whoever finishes the last index wakes the
 * asking thread, which removes the Loop and rethrows a stored exception.
 */
#include "render/base/QFWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>

// Shared ownership lets a worker still leave work() after run has returned. The task pointer
// refers to the caller's object, but it is followed only for an index below count, and run waits
// for all of those.
struct QFWorkerPool::Loop {
    const Task* task = nullptr;
    int count = 0;
    int participants = 0;
    int slotsTaken = 0; ///< guarded by the pool's mutex
    std::atomic<int> nextIndex{0};
    std::atomic<int> remaining{0};
    std::mutex doneMutex;
    std::condition_variable done;
    std::exception_ptr error; ///< guarded by doneMutex

    /// True while a thread can still join and find an index to run.
    bool open() const noexcept { return slotsTaken < participants && nextIndex.load() < count; }
};

int machineWorkers() noexcept
{
    const unsigned threads = std::thread::hardware_concurrency();
    return threads == 0 ? 1 : static_cast<int>(std::min(threads, 256u));
}

QFWorkerPool::QFWorkerPool(int threads)
{
    for (int i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { workerMain(); });
    }
}

QFWorkerPool::~QFWorkerPool()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void QFWorkerPool::run(int count, int participants, const Task& task, bool poolOnly,
                       const std::function<void()>& whileWaiting)
{
    if (count <= 0) {
        return;
    }
    if (threads_.empty()) {
        poolOnly = false;
    }
    // With 4 pool threads, 8 participants and 3 indices, min(4, 3) limits the helpers to 3.
    const int helpers = std::clamp(participants - (poolOnly ? 0 : 1), 0, std::min(threadCount(), count));
    if (helpers == 0) {
        // No thread to hand the work to: the asking thread does it all, and
        // what it would have done while waiting comes after.
        for (int i = 0; i < count; ++i) {
            task(i, 0);
        }
        if (whileWaiting) {
            whileWaiting();
        }
        return;
    }
    const auto loop = std::make_shared<Loop>();
    loop->task = &task;
    loop->count = count;
    loop->participants = helpers + (poolOnly ? 0 : 1);
    // Slot 0 is taken here for the asking thread, so workers start at 1; with poolOnly they start
    // at 0.
    loop->slotsTaken = poolOnly ? 0 : 1;
    loop->remaining.store(count);
    {
        const std::lock_guard lock(mutex_);
        loops_.push_back(loop);
    }
    if (helpers == 1) {
        wake_.notify_one();
    } else {
        wake_.notify_all();
    }
    if (!poolOnly) {
        work(*loop, 0);
    } else if (whileWaiting) {
        whileWaiting();
    }
    {
        std::unique_lock lock(loop->doneMutex);
        loop->done.wait(lock, [&] { return loop->remaining.load() == 0; });
    }
    {
        const std::lock_guard lock(mutex_);
        std::erase(loops_, loop);
    }
    if (loop->error) {
        std::rethrow_exception(loop->error);
    }
}

void QFWorkerPool::workerMain()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        std::shared_ptr<Loop> joined;
        int slot = 0;
        // The predicate also claims the slot: it runs under mutex_, so two workers cannot get the
        // same one.
        wake_.wait(lock, [&] {
            if (stopping_) {
                return true;
            }
            for (const std::shared_ptr<Loop>& loop : loops_) {
                if (loop->open()) {
                    joined = loop;
                    slot = loop->slotsTaken++;
                    return true;
                }
            }
            return false;
        });
        if (joined == nullptr) {
            return;
        }
        // Unlocked while working, so that others can join and a task can call run, which locks
        // mutex_ itself.
        lock.unlock();
        work(*joined, slot);
        joined.reset();
        lock.lock();
    }
}

void QFWorkerPool::work(Loop& loop, int slot) noexcept
{
    for (;;) {
        const int index = loop.nextIndex.fetch_add(1);
        if (index >= loop.count) {
            return;
        }
        try {
            (*loop.task)(index, slot);
        } catch (...) {
            const std::lock_guard lock(loop.doneMutex);
            if (!loop.error) {
                loop.error = std::current_exception();
            }
        }
        // Counted down after a failure too, or run would wait forever; the error is stored first,
        // so run sees it.
        if (loop.remaining.fetch_sub(1) == 1) {
            // Taking doneMutex keeps the notification from falling between the waiter's check and
            // its sleep.
            const std::lock_guard lock(loop.doneMutex);
            loop.done.notify_all();
        }
    }
}
