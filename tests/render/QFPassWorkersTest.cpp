// A pass drawn in bands on several threads: the host hears of each element
// on the calling thread, in order, before any band draws it, and a host that
// stops the pass leaves the very bytes one thread would have left.

#include "ReferenceScenes.h"

#include "flare/QFFlareRecord.h"
#include "render/HostProgress.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/base/QFWorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using reference_scenes::Mode;
using reference_scenes::Scene;

/// What the host saw: the progress values it was told, on which thread, and
/// the answer it gives at one of them.
struct ListeningHost {
    std::vector<std::int32_t> heard;
    std::vector<std::thread::id> threads;
    std::int32_t stopAt = -1;
    std::int32_t answer = 0;

    static std::int32_t report(void* host, std::int32_t done, std::int32_t)
    {
        auto* self = static_cast<ListeningHost*>(host);
        self->heard.push_back(done);
        self->threads.push_back(std::this_thread::get_id());
        return done == self->stopAt ? self->answer : 0;
    }
};

/// The default flare at 1280 × 720, 8 bits, drawn on `workers` threads to a
/// host that answers `answer` at element `stopAt`.
std::vector<std::uint8_t> drawStopped(int workers, std::int32_t stopAt, std::int32_t answer, ListeningHost& host)
{
    host.stopAt = stopAt;
    host.answer = answer;
    HostProgress progress;
    progress.host = &host;
    progress.callback = &ListeningHost::report;
    const Scene scene{"default flare", -1, 1280, 720, 8, Mode::wholeFrame};
    return reference_scenes::renderFrame(
        scene,
        [&](QFRenderer& renderer) {
            renderer.workers = static_cast<std::int16_t>(workers);
            renderer.progress = &progress;
        },
        true);
}

TEST(PassWorkers, ARendererLeftToItselfTakesNoMoreThreadsThanTheFrameHasWorkFor)
{
    QFRenderer automatic{};
    const int machine = machineWorkers();
    const struct {
        std::int64_t pixels;
        int threads;
    } cases[] = {
        {0, 1},
        {16 * 16, 1},
        {kPixelsPerPassThread - 1, 1},
        {2 * kPixelsPerPassThread, std::min(2, machine)},
        {3 * kPixelsPerPassThread + 5, std::min(3, machine)},
        {std::int64_t{1920} * 1080, std::min(63, machine)},
        {std::int64_t{30000} * 30000, machine},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.threads, passWorkerCount(automatic, c.pixels)) << c.pixels;
    }
    // A count the renderer was given is kept, whatever the frame.
    QFRenderer given{};
    given.workers = 3;
    EXPECT_EQ(3, passWorkerCount(given, 16 * 16));
    EXPECT_EQ(3, passWorkerCount(given, std::int64_t{1920} * 1080));
}

TEST(PassWorkers, TheHostHearsEachElementOnceInOrderOnItsOwnThread)
{
    ListeningHost host;
    drawStopped(4, -1, 0, host);
    std::vector<std::int32_t> expected(14);
    for (std::int32_t i = 0; i < 14; ++i) {
        expected[static_cast<std::size_t>(i)] = i;
    }
    EXPECT_EQ(host.heard, expected);
    for (const std::thread::id thread : host.threads) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

TEST(PassWorkers, AHostThatStopsThePassLeavesWhatOneThreadLeaves)
{
    // 517 (cancel) ends the pass as a success, 1 as a failure; either way
    // every band has drawn the elements before it and none after.
    for (const std::int32_t answer : {kHostUserCancel, 1}) {
        // 2 stops among the elements drawn beside the set-ups, 3 at the first
        // that makes one.
        for (const std::int32_t stopAt : {0, 2, 3, 13}) {
            ListeningHost alone;
            const std::vector<std::uint8_t> oneThread = drawStopped(1, stopAt, answer, alone);
            for (const int workers : {2, 5}) {
                ListeningHost banded;
                EXPECT_EQ(drawStopped(workers, stopAt, answer, banded), oneThread)
                    << workers << " threads, stopped at " << stopAt << " with " << answer;
                EXPECT_EQ(banded.heard, alone.heard);
            }
        }
    }
}

TEST(PassWorkers, AnElementDispatchOfTheCallersOwnRunsOnTheCallingThread)
{
    static std::vector<std::thread::id> calls;
    calls.clear();
    const Scene scene{"default flare", -1, 1280, 720, 8, Mode::wholeFrame};
    reference_scenes::renderFrame(scene, [](QFRenderer& renderer) {
        renderer.workers = 4;
        renderer.elementDispatch = [](QFElementRecord&, QFRenderContext&) {
            calls.push_back(std::this_thread::get_id());
            return true;
        };
    });
    EXPECT_EQ(calls, std::vector<std::thread::id>(14, std::this_thread::get_id()));
}

} // namespace
