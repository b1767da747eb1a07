#include "core/Action.h"
#include "core/ExceptionInfo.h"
#include "core/SharedRef.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {

/// While set, the global allocation functions of this test program fail on
/// the calling thread, as they do when memory has run out.
thread_local bool failAllocations = false;

} // namespace

void* operator new(std::size_t size)
{
    void* block = failAllocations ? nullptr : std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return failAllocations ? nullptr : std::malloc(size == 0 ? 1 : size);
}

// The replacements above take their blocks from malloc, so free is the match;
// where a delete is inlined the compiler sees only the new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

struct Tracked {
    explicit Tracked(int& deaths) : deaths(deaths) {}
    virtual ~Tracked() { ++deaths; }
    int& deaths;
};

// An object that owns the only other reference to its successor: assigning
// from that reference must not destroy the source before it is copied.
struct Node {
    explicit Node(int& deaths) : deaths(deaths) {}
    ~Node() { ++deaths; }
    int& deaths;
    SharedRef<Node> next;
};

TEST(SharedRef, SelfAndEmptyAssignmentKeepTheCounter)
{
    int deaths = 0;
    SharedRef<Tracked> a(new Tracked(deaths));
    const SharedRef<Tracked>& alias = a;
    a = alias;
    EXPECT_EQ(a.useCount(), 1);
    EXPECT_EQ(deaths, 0);

    SharedRef<Tracked> e1;
    SharedRef<Tracked> e2;
    e1 = e2;
    EXPECT_EQ(e1.useCount(), 1);
    EXPECT_EQ(e2.useCount(), 1);

    SharedRef<Tracked> b = a;
    b = a; // same object through the same counter: no change
    EXPECT_EQ(a.useCount(), 2);
}

TEST(SharedRef, LastReleaseDeletesOnce)
{
    int deaths = 0;
    {
        SharedRef<Tracked> a(new Tracked(deaths));
        SharedRef<Tracked> b = a;
        SharedRef<Tracked> c;
        c = b;
        EXPECT_EQ(a.useCount(), 3);
        b.reset();
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(b.useCount(), 1);
        EXPECT_EQ(a.useCount(), 2);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(SharedRef, ResetOnLastReferenceDeletesAndLeavesAFreshCounter)
{
    int deaths = 0;
    SharedRef<Tracked> a(new Tracked(deaths));
    a.reset();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(a.useCount(), 1);
}

TEST(SharedRef, AnObjectWhoseCounterCannotBeMadeIsDeleted)
{
    int deaths = 0;
    auto* object = new Tracked(deaths);
    bool thrown = false;
    failAllocations = true;
    try {
        const SharedRef<Tracked> ref(object);
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    failAllocations = false;
    EXPECT_TRUE(thrown);
    EXPECT_EQ(deaths, 1);
}

TEST(SharedRef, AssigningFromAReferenceOwnedByTheOldObject)
{
    int deaths = 0;
    SharedRef<Node> head(new Node(deaths));
    head->next = SharedRef<Node>(new Node(deaths));
    Node* const second = head->next.get();
    head = head->next; // the old head dies, and with it the source reference
    EXPECT_EQ(head.get(), second);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(head.useCount(), 1);
}

TEST(SharedRef, CountsAcrossThreads)
{
    int deaths = 0;
    SharedRef<Tracked> shared(new Tracked(deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([shared] {
            for (int i = 0; i < 10000; ++i) {
                SharedRef<Tracked> copy = shared;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.useCount(), 1);
    EXPECT_EQ(deaths, 0);
}

struct Base {
    virtual ~Base() = default;
    void onEvent(int* info) { seen = info; ++calls; }
    int* seen = reinterpret_cast<int*>(1);
    int calls = 0;
};
struct Other {
    virtual ~Other() = default;
    int padding = 7;
};
struct Listener : Other, Base {};

TEST(Action, CallsAnInheritedMethodOnTheRightBaseAndPassesNull)
{
    Listener listener;
    SharedRef<VY::ActionType<int>> action = VY::makeAction<int>(&listener, &Base::onEvent);
    VY::invokeAction(action, static_cast<int*>(nullptr));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.seen, nullptr);

    SharedRef<VY::ActionType<int>> none;
    int value = 3;
    VY::invokeAction(none, &value); // no action bound: nothing happens
    EXPECT_EQ(listener.calls, 1);
}

TEST(ExceptionInfo, OutOfMemoryCarriesCodeMinus108)
{
    try {
        App::throwOutOfMemory();
        FAIL();
    } catch (const App::ExceptionInfo& e) {
        EXPECT_EQ(e.code, -108);
        EXPECT_EQ(e.detail, nullptr);
    }
}

} // namespace
