/*
 * Exercises the process-wide centre that passes parameter changes to registered listeners, mainly
 * when the list changes in the middle of a delivery. Setting a text runs the listeners on the
 * calling thread before it returns. A RecordingListener registers itself when constructed and
 * leaves when destroyed, noting each change in a journal before running its reaction. Since the
 * centre is shared, the listener counts hold only if nothing stays registered from an earlier
 * test.
 */
#include "toolkit/params/NotificationCenter.h"

#include "toolkit/RecordingListener.h"
#include "toolkit/TextParam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::RecordingListener;
using testing_support::SeenChange;
using testing_support::TextParam;

using Journal = std::vector<std::string>;

TEST(NotificationCenter, InstanceIsOneObject)
{
    NotificationCenter* made = nullptr;
    std::thread other([&made] { made = &NotificationCenter::instance(); });
    // The join comes before made is read, so the two threads do not race on it.
    other.join();
    EXPECT_EQ(made, &NotificationCenter::instance());
}

TEST(NotificationCenter, DeliversInOrderOfRegistrationAndCountsDuplicates)
{
    TextParam param("Name", "test.center.order");
    // Declared ahead of the listeners that point to it, so it is destroyed after them.
    Journal journal;
    RecordingListener a("A", &journal);
    RecordingListener b("B", &journal);
    // A registered itself on construction, so this adds a second entry behind B: the list is A, B,
    // A and the count 3.
    NotificationCenter::instance().addListener(&a);
    EXPECT_EQ(NotificationCenter::instance().listenerCount(), 3u);

    param.setText("one");
    EXPECT_EQ(journal, (Journal{"A:test.center.order", "B:test.center.order", "A:test.center.order"}));

    // One removal takes both entries of A.
    NotificationCenter::instance().removeListener(&a);
    EXPECT_EQ(NotificationCenter::instance().listenerCount(), 1u);
    journal.clear();
    param.setText("two");
    EXPECT_EQ(journal, (Journal{"B:test.center.order"}));

    // Empty again, then a new registration works as the first did.
    NotificationCenter::instance().removeListener(&b);
    EXPECT_EQ(NotificationCenter::instance().listenerCount(), 0u);
    NotificationCenter::instance().addListener(&a);
    journal.clear();
    param.setText("three");
    EXPECT_EQ(journal, (Journal{"A:test.center.order"}));
}

TEST(NotificationCenter, NullListenerIsIgnored)
{
    NotificationCenter::instance().addListener(nullptr);
    NotificationCenter::instance().removeListener(nullptr);
    EXPECT_EQ(NotificationCenter::instance().listenerCount(), 0u);
    TextParam param("Name", "test.center.null");
    // With an empty list the change must simply complete; a stored null entry would be called
    // here.
    param.setText("x");
}

TEST(NotificationCenter, ListenerAddedDuringDeliveryAlsoReceivesIt)
{
    TextParam param("Name", "test.center.added");
    Journal journal;
    RecordingListener late("Late", &journal);
    // Undoes the registration made by the constructor, so that First alone is on the list when
    // delivery begins.
    NotificationCenter::instance().removeListener(&late);
    RecordingListener first("First", &journal);
    // Keeps the reaction from adding another entry for Late each time First is called.
    bool added = false;
    first.reaction = [&late, &added](VY::ParamChangedNotification&) {
        if (!added) {
            NotificationCenter::instance().addListener(&late);
            added = true;
        }
    };

    param.setText("x");
    // Delivery follows the live list rather than a copy taken at its start, so the entry appended
    // by First is still reached.
    EXPECT_EQ(journal, (Journal{"First:test.center.added", "Late:test.center.added"}));
}

TEST(NotificationCenter, ListenerRemovedBeforeItsTurnIsNotCalled)
{
    TextParam param("Name", "test.center.removed");
    Journal journal;
    RecordingListener a("A", &journal);
    RecordingListener b("B", &journal);
    RecordingListener c("C", &journal);
    // Takes out the entry right after the one being called. C must still get its turn, so the
    // removal may not make the delivery skip an entry.
    a.reaction = [&b](VY::ParamChangedNotification&) { NotificationCenter::instance().removeListener(&b); };

    param.setText("x");
    EXPECT_EQ(journal, (Journal{"A:test.center.removed", "C:test.center.removed"}));
    EXPECT_EQ(NotificationCenter::instance().listenerCount(), 2u);
}

TEST(NotificationCenter, ListenerMayDestroyItselfWhileBeingCalled)
{
    TextParam param("Name", "test.center.self");
    Journal journal;
    auto doomed = std::make_unique<RecordingListener>("Doomed", &journal);
    RecordingListener after("After", &journal);
    // Registered twice: the second entry must not be called on a dead object.
    NotificationCenter::instance().addListener(doomed.get());
    // The listener is destroyed from inside its own call. The list is then Doomed, After, Doomed,
    // so the delivery has to carry on past the first entry and find the last one gone.
    doomed->reaction = [&doomed](VY::ParamChangedNotification&) { doomed.reset(); };

    param.setText("x");
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(journal, (Journal{"Doomed:test.center.self", "After:test.center.self"}));

    journal.clear();
    param.setText("y");
    EXPECT_EQ(journal, (Journal{"After:test.center.self"}));
    // Both entries of the destroyed listener are gone, leaving only After.
    EXPECT_EQ(NotificationCenter::instance().listenerCount(), 1u);
}

TEST(NotificationCenter, NestedChangeIsDeliveredBeforeTheOuterReturns)
{
    TextParam outer("Outer", "test.center.outer");
    TextParam inner("Inner", "test.center.inner");
    Journal journal;
    RecordingListener a("A", &journal);
    RecordingListener b("B", &journal);
    a.reaction = [&inner](VY::ParamChangedNotification& notification) {
        // The inner change reaches A too; without this check A would set the inner text again from
        // within its own delivery and recurse without end.
        if (std::string(notification.param()->id()) == "test.center.outer") {
            inner.setText("changed by A");
        }
    };

    outer.setText("x");
    EXPECT_EQ(journal, (Journal{"A:test.center.outer", "A:test.center.inner", "B:test.center.inner",
                                "B:test.center.outer"}));
    // B is told of the inner change first, although the outer one began earlier, so listeners
    // cannot take the order of arrival for the order in which changes started.
    EXPECT_EQ(b.changes.front(), (SeenChange{"test.center.inner", "changed by A"}));
}

TEST(NotificationCenter, RemovalInsideANestedDeliveryHoldsForTheOuterOne)
{
    TextParam outer("Outer", "test.center.nest.outer");
    TextParam inner("Inner", "test.center.nest.inner");
    Journal journal;
    RecordingListener a("A", &journal);
    RecordingListener b("B", &journal);
    RecordingListener c("C", &journal);
    a.reaction = [&inner](VY::ParamChangedNotification& notification) {
        if (std::string(notification.param()->id()) == "test.center.nest.outer") {
            inner.setText("y");
        }
    };
    // B first runs in the nested delivery and removes C before C's turn. When the outer delivery
    // resumes it must honour that, as its own list position was set up before the removal. B then
    // runs again and removes C a second time, which has no effect.
    b.reaction = [&c](VY::ParamChangedNotification&) { NotificationCenter::instance().removeListener(&c); };

    outer.setText("x");
    EXPECT_EQ(journal, (Journal{"A:test.center.nest.outer", "A:test.center.nest.inner", "B:test.center.nest.inner",
                                "B:test.center.nest.outer"}));
    EXPECT_EQ(NotificationCenter::instance().listenerCount(), 2u);
}

TEST(NotificationCenter, ThrowingListenerLeavesTheCentreUsable)
{
    TextParam param("Name", "test.center.throw");
    Journal journal;
    RecordingListener a("A", &journal);
    RecordingListener b("B", &journal);
    RecordingListener c("C", &journal);
    // Limits the failure to the first delivery, so that the second one can show the list still
    // works.
    bool thrown = false;
    a.reaction = [&b, &thrown](VY::ParamChangedNotification&) {
        if (!thrown) {
            thrown = true;
            NotificationCenter::instance().removeListener(&b);
            throw std::runtime_error("listener failed");
        }
    };

    EXPECT_THROW(param.setText("x"), std::runtime_error);
    // B's removal holds even though the exception cut the delivery short: A and C remain.
    EXPECT_EQ(NotificationCenter::instance().listenerCount(), 2u);

    // The lock was left: another thread can register at once.
    RecordingListener fromThread("T", &journal);
    // The constructor registered it on this thread. It is taken out so that the registration under
    // test comes from the other thread; if the lock were still held, the join below would hang.
    NotificationCenter::instance().removeListener(&fromThread);
    std::thread other([&fromThread] { NotificationCenter::instance().addListener(&fromThread); });
    other.join();

    journal.clear();
    param.setText("y");
    EXPECT_EQ(journal, (Journal{"A:test.center.throw", "C:test.center.throw", "T:test.center.throw"}));
}

TEST(NotificationCenter, OtherThreadsRegisterSafelyDuringDeliveries)
{
    TextParam param("Name", "test.center.threads");
    RecordingListener steady;
    std::atomic<bool> stop{false};
    std::vector<std::thread> churners;
    for (int t = 0; t < 3; ++t) {
        churners.emplace_back([&stop] {
            while (!stop.load()) {
                // Registers and unregisters on each pass, so the list keeps changing under the
                // deliveries made by the main thread. It has no journal, so the threads share
                // none.
                RecordingListener transient;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        param.setText(std::to_string(i));
    }
    stop = true;
    for (std::thread& churner : churners) {
        churner.join();
    }
    // One entry per change: the churn around it must neither skip steady nor call it twice.
    EXPECT_EQ(steady.changes.size(), 200u);
    EXPECT_EQ(steady.changes.back().text, "199");
    // Counted after the joins, when the last transient listeners have been destroyed.
    EXPECT_EQ(NotificationCenter::instance().listenerCount(), 1u);
}

} // namespace
