/*
 * Checks the process-wide map from id to live parameter. A named parameter enters the map on
 * construction and leaves on destruction, while a clone does neither. When several live parameters
 * share an id, lookup returns the latest, and its end hands the entry back to the latest one still
 * alive. An id with no live parameter gives nullptr.
 */
#include "toolkit/params/ParamRegistry.h"

#include "toolkit/TextParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::TextParam;

ParamRegistry& registry()
{
    return ParamRegistry::instance();
}

TEST(ParamRegistry, ParameterIsRegisteredForItsLifetime)
{
    {
        TextParam param("Name", "test.registry.life");
        EXPECT_EQ(registry().lookup("test.registry.life"), &param);
    }
    EXPECT_EQ(registry().lookup("test.registry.life"), nullptr);
}

TEST(ParamRegistry, CloneIsNotRegisteredAndItsEndKeepsTheOriginal)
{
    TextParam original("Name", "test.registry.clone");
    {
        // The copy carries the same id, so a destructor that removed by id alone would drop the
        // original's entry here.
        const std::unique_ptr<VY::Param> copy = original.clone();
        EXPECT_EQ(registry().lookup("test.registry.clone"), &original);
    }
    EXPECT_EQ(registry().lookup("test.registry.clone"), &original);

    // Every notification makes and drops such a copy.
    original.setText("changed");
    EXPECT_EQ(registry().lookup("test.registry.clone"), &original);
}

TEST(ParamRegistry, LaterNamesakeTakesTheEntryAndGivesItBack)
{
    TextParam first("First", "test.registry.same");
    {
        // A copy made through the naming constructor registers as well.
        TextParam namesake("Second", "test.registry.same");
        EXPECT_EQ(registry().lookup("test.registry.same"), &namesake);
    }
    EXPECT_EQ(registry().lookup("test.registry.same"), &first);

    auto second = std::make_unique<TextParam>("Second", "test.registry.same");
    auto third = std::make_unique<TextParam>("Third", "test.registry.same");
    second.reset(); // not the entry: nothing visible changes
    EXPECT_EQ(registry().lookup("test.registry.same"), third.get());
    // The entry must pass to first, not to second, which registered later but is already
    // destroyed; returning that one would leave a dangling pointer.
    third.reset();
    EXPECT_EQ(registry().lookup("test.registry.same"), &first);
}

TEST(ParamRegistry, ConcurrentRegistrationsKeepTheMapConsistent)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the workers run.
        workers.emplace_back([t] {
            const std::string id = "test.registry.thread." + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                // All four workers use this id at once, so namesakes come and go in no fixed
                // order, while own has no rival for its entry.
                TextParam shared("Shared", "test.registry.thread.shared");
                TextParam own("Own", id);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // After the joins no parameter is alive, so anything but nullptr would be an entry left behind
    // by a lost removal.
    EXPECT_EQ(registry().lookup("test.registry.thread.shared"), nullptr);
    EXPECT_EQ(registry().lookup("test.registry.thread.0"), nullptr);
}

} // namespace
