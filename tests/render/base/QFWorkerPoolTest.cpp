// The worker pool: every index once, slots that are never shared, the
// asking thread's part, loops inside loops, errors handed back.

#include "render/base/QFWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPool, RunsEveryIndexOnceWithSlotsNoTwoThreadsShare)
{
    // With 0 threads the asking thread has to run the whole loop itself.
    for (const int threads : {0, 1, 3, 8}) {
        QFWorkerPool pool(threads);
        // Participants may outnumber the threads; slots must still stay below the participant
        // count.
        for (const int participants : {1, 2, 4, 16}) {
            constexpr int kCount = 200;
            std::vector<std::atomic<int>> runs(kCount);
            std::vector<std::atomic<int>> busy(static_cast<std::size_t>(participants));
            std::atomic<bool> shared{false};
            std::atomic<int> badSlot{0};
            pool.run(kCount, participants, [&](int index, int slot) {
                // Leaving early avoids indexing busy out of bounds; the wrong slot is reported
                // after the loop.
                if (slot < 0 || slot >= participants) {
                    ++badSlot;
                    return;
                }
                // fetch_add returns the count before the addition, so anything but 0 means another
                // task is inside this slot right now.
                if (busy[static_cast<std::size_t>(slot)].fetch_add(1) != 0) {
                    shared = true;
                }
                ++runs[static_cast<std::size_t>(index)];
                // Yielding while the slot is marked busy gives other threads a chance to collide
                // with it.
                std::this_thread::yield();
                --busy[static_cast<std::size_t>(slot)];
            });
            EXPECT_EQ(badSlot, 0);
            EXPECT_FALSE(shared) << threads << " threads, " << participants << " participants";
            for (const auto& count : runs) {
                ASSERT_EQ(count, 1);
            }
        }
    }
}

TEST(WorkerPool, ALoopInsideALoopFinishesWhenEveryThreadIsBusy)
{
    QFWorkerPool pool(2);
    std::atomic<int> inner{0};
    // Three participants can occupy both pool threads and the caller, so an inner loop may find no
    // free thread. It still finishes only if the thread asking for it works on it too: 6 × 10 = 60
    // runs.
    pool.run(6, 3, [&](int, int) {
        pool.run(10, 3, [&](int, int) { ++inner; });
    });
    EXPECT_EQ(inner, 60);
}

TEST(WorkerPool, TheAskingThreadCanWaitOnTheLoopWhileItWorks)
{
    // The tasks wait for what the asking thread does meanwhile: the asking
    // thread runs none of them itself.
    QFWorkerPool pool(2);
    std::atomic<bool> released{false};
    std::atomic<int> done{0};
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> ranOnCaller{false};
    pool.run(
        4, 2,
        [&](int, int) {
            if (std::this_thread::get_id() == caller) {
                ranOnCaller = true;
            }
            // Tasks spin until the last callable sets the flag. Were the asking thread to take a
            // task before calling it, that task would never end.
            while (!released) {
                std::this_thread::yield();
            }
            ++done;
        },
        true, [&] { released = true; });
    // The loop returns only after its tasks are done, not as soon as the callable has returned.
    EXPECT_EQ(done, 4);
    EXPECT_FALSE(ranOnCaller);
}

TEST(WorkerPool, AnErrorReachesTheAskingThreadOnceEveryTaskHasEnded)
{
    QFWorkerPool pool(3);
    std::atomic<int> ended{0};
    EXPECT_THROW(pool.run(50, 4,
                          [&](int index, int) {
                              // Counting comes before the throw, so the failing tasks are included
                              // in the 50.
                              ++ended;
                              // Two tasks fail, yet the caller catches a single exception, and the
                              // remaining indices still run.
                              if (index == 7 || index == 31) {
                                  throw std::runtime_error("task failed");
                              }
                          }),
                 std::runtime_error);
    EXPECT_EQ(ended, 50);
    // The pool still works.
    std::atomic<int> again{0};
    pool.run(10, 4, [&](int, int) { ++again; });
    EXPECT_EQ(again, 10);
}

TEST(WorkerPool, LoopsFromSeveralThreadsRunSideBySide)
{
    QFWorkerPool pool(4);
    std::atomic<int> total{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i) {
        askers.emplace_back([&] { pool.run(100, 4, [&](int, int) { ++total; }); });
    }
    // Joining first makes the total final and keeps the pool alive until its last asker has
    // finished.
    for (std::thread& asker : askers) {
        asker.join();
    }
    EXPECT_EQ(total, 400);
}

} // namespace
