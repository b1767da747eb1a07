// The set-up cache: made once whoever asks, keyed by every byte, bounded,
// and never keeping what could not be made.

#include "render/base/QFSetupCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A set-up without content: it only reports the size the cache should count and whether it may be
// kept, so tests can steer eviction with round numbers.
class Block : public QFSetup {
public:
    Block(std::size_t bytes, bool keep = true) noexcept : bytes_(bytes), keep_(keep) {}
    std::size_t byteSize() const noexcept override { return bytes_; }
    bool worthKeeping() const noexcept override { return keep_; }

private:
    std::size_t bytes_;
    bool keep_;
};

QFSetupKey keyOf(int value)
{
    // All these keys share kind 7 and differ only in the added value.
    QFSetupKey key(7);
    key.add(value);
    return key;
}

/// A maker of set-ups of `bytes` bytes that counts in `made` how many it
/// made.
auto countingMaker(int& made, std::size_t bytes)
{
    // The counter is captured by reference and has to outlive the maker; the size is copied.
    return [&made, bytes] {
        ++made;
        return std::make_shared<Block>(bytes);
    };
}

TEST(SetupCache, ThreadsAskingTogetherGetOneSetupMadeOnce)
{
    QFSetupCache cache(1 << 20);
    std::atomic<int> made{0};
    std::vector<std::shared_ptr<const QFSetup>> found(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < found.size(); ++i) {
        threads.emplace_back([&, i] {
            // Each thread writes only its own element, so the vector needs no lock.
            found[i] = cache.find(keyOf(1), [&] {
                ++made;
                // The pause keeps the first maker busy while the other threads arrive, so they
                // meet a set-up still being made and not a finished one.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return std::make_shared<Block>(100);
            });
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(made, 1);
    for (const auto& setup : found) {
        // Comparing the pointers shows that the threads share one object, not equal copies.
        EXPECT_EQ(setup, found[0]);
    }
    EXPECT_EQ(cache.storedBytes(), 100u);
}

TEST(SetupCache, KeysDifferInAnyByteAndInTheirKind)
{
    QFSetupCache cache(1 << 20);
    int made = 0;
    const auto make = countingMaker(made, 1);
    cache.find(keyOf(1), make);
    cache.find(keyOf(1), make);
    cache.find(keyOf(2), make);
    QFSetupKey otherKind(8);
    otherKind.add(1);
    cache.find(otherKind, make);
    const std::uint8_t bytes[] = {1, 2, 3};
    QFSetupKey withBytes(7);
    withBytes.addBytes(bytes);
    QFSetupKey shorter(7);
    // The first two of the same three bytes: a key that is a prefix of another must still be a
    // different key.
    shorter.addBytes(std::span(bytes, 2));
    cache.find(withBytes, make);
    cache.find(shorter, make);
    // Six lookups, of which only the second 1 is a hit: 1, 2, kind 8, three bytes and two bytes
    // are each made once.
    EXPECT_EQ(made, 5);
}

TEST(SetupCache, BeyondItsLimitTheLeastRecentlyUsedGo)
{
    QFSetupCache cache(250);
    int made = 0;
    const auto make = countingMaker(made, 100);
    const std::shared_ptr<const QFSetup> first = cache.find(keyOf(1), make);
    cache.find(keyOf(2), make);
    cache.find(keyOf(1), make); // 1 is now the more recent
    cache.find(keyOf(3), make); // 300 bytes: 2 goes
    EXPECT_EQ(made, 3);
    EXPECT_EQ(cache.storedBytes(), 200u);
    cache.find(keyOf(1), make);
    EXPECT_EQ(made, 3);
    cache.find(keyOf(2), make);
    // The count rises from 3 to 4 because 2 was dropped and has to be made again.
    EXPECT_EQ(made, 4);
    // A set-up that went is still whole for whoever holds it.
    cache.clear();
    EXPECT_EQ(cache.storedBytes(), 0u);
    EXPECT_EQ(first->byteSize(), 100u);
}

TEST(SetupCache, SetupsStillHeldStayBeyondTheLimit)
{
    QFSetupCache cache(250);
    int made = 0;
    const auto make = countingMaker(made, 100);
    {
        // One pass holding three set-ups: all of them stay.
        const auto first = cache.find(keyOf(1), make);
        const auto second = cache.find(keyOf(2), make);
        const auto third = cache.find(keyOf(3), make);
        // The total may pass the limit of 250 because nothing can be dropped while the caller
        // holds all three.
        EXPECT_EQ(cache.storedBytes(), 300u);
        cache.find(keyOf(1), make);
        cache.find(keyOf(2), make);
        cache.find(keyOf(3), make);
        EXPECT_EQ(made, 3);
    }
    // Let go of, they give way to a new one oldest first: 3 was used last.
    const auto fourth = cache.find(keyOf(4), make);
    // Four set-ups would take 400 bytes, and dropping only 1 would leave 300, so 1 and 2 both go
    // and 3 and 4 remain.
    EXPECT_EQ(cache.storedBytes(), 200u);
    cache.find(keyOf(3), make);
    EXPECT_EQ(made, 4);
    cache.find(keyOf(1), make);
    EXPECT_EQ(made, 5);
}

TEST(SetupCache, WhatCouldNotBeMadeIsHandedBackButNotKept)
{
    QFSetupCache cache(1 << 20);
    int made = 0;
    EXPECT_EQ(cache.find(keyOf(1), [&] {
        ++made;
        return std::shared_ptr<const QFSetup>();
    }),
              nullptr);
    const auto failed = cache.find(keyOf(1), [&] {
        ++made;
        return std::make_shared<Block>(10, false);
    });
    EXPECT_FALSE(failed->worthKeeping());
    // The maker runs a third time for the same key, since neither the null nor the set-up not
    // worth keeping was stored. This one is kept.
    cache.find(keyOf(1), [&] {
        ++made;
        return std::make_shared<Block>(10);
    });
    EXPECT_EQ(made, 3);
    EXPECT_THROW(cache.find(keyOf(2), []() -> std::shared_ptr<const QFSetup> { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(cache.storedBytes(), 10u);
    // The exception must not leave key 2 marked as being made: a later lookup runs its own maker
    // and succeeds.
    cache.find(keyOf(2), [&] {
        ++made;
        return std::make_shared<Block>(10);
    });
    EXPECT_EQ(made, 4);
}

} // namespace
