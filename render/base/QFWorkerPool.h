#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// The number of threads the machine runs at once (at least 1).
int machineWorkers() noexcept;

/// A fixed set of threads that run the indices of a loop beside the thread
/// that asks for it. The asking thread always works on its own loop, so a
/// loop finishes even when every pool thread is busy elsewhere, and a task
/// may start a loop of its own (it then runs with whatever threads are
/// free). Loops from several threads may run at the same time.
class QFWorkerPool {
public:
    /// A pool of `threads` threads (none for 0 or less: every loop then runs
    /// on the asking thread alone).
    explicit QFWorkerPool(int threads);
    ~QFWorkerPool();
    QFWorkerPool(const QFWorkerPool&) = delete;
    QFWorkerPool& operator=(const QFWorkerPool&) = delete;

    int threadCount() const noexcept { return static_cast<int>(threads_.size()); }

    /// What a task is told: the loop index it runs and the slot of the
    /// thread that runs it. Slots run from 0 to participants − 1 and no two
    /// threads of one loop share a slot, so a slot can own scratch memory.
    using Task = std::function<void(int index, int slot)>;

    /// Runs task(i, slot) for every i in [0, count) on at most
    /// `participants` threads (the asking thread, slot 0, among them) and
    /// returns when all have run. When `poolOnly` is set the asking thread
    /// runs none of them itself unless the pool has no threads: it calls
    /// `whileWaiting` (when given) and then waits. An exception thrown by a
    /// task is rethrown here once every task has ended (the first one, when
    /// several throw).
    void run(int count, int participants, const Task& task, bool poolOnly = false,
             const std::function<void()>& whileWaiting = {});

private:
    struct Loop;

    void workerMain();
    /// Runs indices of `loop` in `slot` until none is left.
    static void work(Loop& loop, int slot) noexcept;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Loop>> loops_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
