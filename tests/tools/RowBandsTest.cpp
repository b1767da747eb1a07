// Bands of rows for the stand-in's frame-sized work: every row exactly
// once, in bands no larger than a band's bytes allow (one row at least).

#include "tools/host/RowBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using standin::forEachRowBand;
using standin::kRowBandBytes;

TEST(RowBands, BandsCoverEveryRowOnceWithinTheBandSize)
{
    struct Case {
        std::size_t rows;
        std::size_t rowBytes;
    };
    const Case cases[] = {
        {0, 4096},                  // nothing to do
        {1, 4096},                  // one band on the calling thread
        {64, 4096},                 // exactly one full band
        {65, 4096},                 // a full band and a one-row band
        {301, 4096},                // several, the last one short
        {7, kRowBandBytes * 3},     // rows wider than a band: one row each
        {1000, 0},                  // empty rows still count as rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.rowBytes);
        std::mutex lock;
        std::vector<std::pair<std::size_t, std::size_t>> bands;
        forEachRowBand(c.rows, c.rowBytes, 4, [&](std::size_t first, std::size_t end) {
            const std::lock_guard<std::mutex> guard(lock);
            bands.emplace_back(first, end);
        });
        std::sort(bands.begin(), bands.end());
        std::size_t next = 0;
        for (const auto& [first, end] : bands) {
            EXPECT_EQ(first, next);
            EXPECT_LE(first, end);
            EXPECT_LE((end - first) * c.rowBytes, std::max(kRowBandBytes, c.rowBytes));
            next = end;
        }
        EXPECT_EQ(next, c.rows);
    }
}

TEST(RowBands, CallersAtOnceAndBandsWithinBandsEachGetEveryBandOnce)
{
    // The band threads serve one loop at a time: another caller, or a band
    // that asks for bands of its own, does its bands itself instead of
    // waiting for them.
    constexpr std::size_t kBands = 200;
    constexpr int kCallers = 4;
    std::vector<std::vector<std::atomic<int>>> seen(kCallers);
    std::vector<std::atomic<int>> inner(kBands);
    for (auto& counts : seen) {
        counts = std::vector<std::atomic<int>>(kBands);
    }
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
        callers.emplace_back([&, caller] {
            standin::forEachBand(kBands, 8, [&](std::size_t band) {
                ++seen[static_cast<std::size_t>(caller)][band];
                if (caller == 0) {
                    standin::forEachBand(3, 8, [&](std::size_t) { ++inner[band]; });
                }
            });
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    for (int caller = 0; caller < kCallers; ++caller) {
        for (std::size_t band = 0; band < kBands; ++band) {
            EXPECT_EQ(seen[static_cast<std::size_t>(caller)][band].load(), 1) << caller << " " << band;
        }
    }
    for (std::size_t band = 0; band < kBands; ++band) {
        EXPECT_EQ(inner[band].load(), 3) << band;
    }
}

} // namespace
