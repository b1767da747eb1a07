#include "toolkit/base/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

/// A thread body that records where and with what it ran, and can be held
/// inside the body until the test lets it go.
class Worker {
public:
    void run(VY::ThreadParam* param)
    {
        ranOn = std::this_thread::get_id();
        receivedNullParam = param == nullptr;
        if (release) {
            entered.set_value();
            release->wait();
        }
        ++runs;
    }

    std::atomic<int> runs{0};
    std::thread::id ranOn;
    bool receivedNullParam = false;
    std::promise<void> entered;
    std::shared_future<void>* release = nullptr;
};

TEST(Thread, RunsTheBodyOnceOnAnotherThreadAndDropsIt)
{
    Worker worker;
    const VY::Thread::Body body = VY::makeAction<VY::ThreadParam>(&worker, &Worker::run);
    VY::Thread thread;
    ASSERT_EQ(thread.start(body), 0);
    thread.join();

    EXPECT_EQ(worker.runs, 1);
    EXPECT_NE(worker.ranOn, std::this_thread::get_id());
    EXPECT_TRUE(worker.receivedNullParam);
    // The thread released its reference when the body returned.
    EXPECT_EQ(body.useCount(), 1);
    thread.join(); // a second wait is harmless
}

TEST(Thread, EmptyActionEndsAtOnce)
{
    VY::Thread thread;
    EXPECT_EQ(thread.start(VY::Thread::Body()), 0);
    thread.join();
}

TEST(Thread, SecondStartWhileRunningIsRefused)
{
    std::promise<void> releasePromise;
    std::shared_future<void> release = releasePromise.get_future().share();
    Worker first;
    first.release = &release;
    Worker second;
    const VY::Thread::Body firstBody = VY::makeAction<VY::ThreadParam>(&first, &Worker::run);
    const VY::Thread::Body secondBody = VY::makeAction<VY::ThreadParam>(&second, &Worker::run);

    VY::Thread thread;
    ASSERT_EQ(thread.start(firstBody), 0);
    first.entered.get_future().wait();
    EXPECT_EQ(thread.start(secondBody), -1);
    EXPECT_EQ(secondBody.useCount(), 1); // not taken
    EXPECT_EQ(firstBody.useCount(), 2);  // still held by the running thread

    releasePromise.set_value();
    thread.join();
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(second.runs, 0);

    // Once joined, the object can run a body again.
    ASSERT_EQ(thread.start(secondBody), 0);
    thread.join();
    EXPECT_EQ(second.runs, 1);
}

TEST(Thread, DestructorWaitsForTheBody)
{
    std::promise<void> releasePromise;
    std::shared_future<void> release = releasePromise.get_future().share();
    Worker worker;
    worker.release = &release;
    const VY::Thread::Body body = VY::makeAction<VY::ThreadParam>(&worker, &Worker::run);

    auto thread = std::make_unique<VY::Thread>();
    ASSERT_EQ(thread->start(body), 0);
    worker.entered.get_future().wait();
    EXPECT_EQ(worker.runs, 0);
    releasePromise.set_value();
    thread.reset();
    EXPECT_EQ(worker.runs, 1);
    EXPECT_EQ(body.useCount(), 1);
}

} // namespace
