#include "editor/EditorTestSupport.h"

#include "editor/library/FlareRenderer.h"
#include "flare/QFElementType.h"
#include "host/state/EffectGlobals.h"
#include "render/base/QFAllocHooks.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using ORV::ElementList;
using ORV::FlareRenderer;

std::string firstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

/// The kernel's ids of the threads that carry the process's own name, as a
/// worker thread does (the libraries under the toolkit name theirs and may
/// start them at any time). A thread that was joined may linger in the list
/// a little while it is torn down, so tests compare the sets: none may
/// appear, any may go.
std::set<std::string> threadIds()
{
    const std::string processName = firstLine("/proc/self/comm");
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        if (firstLine(entry.path() / "comm") == processName) {
            ids.insert(entry.path().filename().string());
        }
    }
    return ids;
}

bool noThreadAppeared(const std::set<std::string>& before)
{
    const std::set<std::string> now = threadIds();
    return std::includes(before.begin(), before.end(), now.begin(), now.end());
}

/// Threads that ran a listener call and have ended since. A thread-local
/// object's destructor runs as its thread ends, before a join of that
/// thread returns, so the count is exact the moment stop() returns.
std::atomic<int> endedListenerThreads{0};

struct ThreadEndCounter {
    ThreadEndCounter() = default;
    ThreadEndCounter(const ThreadEndCounter&) = delete;
    ThreadEndCounter& operator=(const ThreadEndCounter&) = delete;
    ~ThreadEndCounter() { endedListenerThreads.fetch_add(1); }
};

void countThisThreadsEnd()
{
    thread_local const ThreadEndCounter counter;
    static_cast<void>(counter);
}

/// A done listener that records each call and can hold the worker inside
/// the call until the test lets it go.
class Listener {
public:
    void onDone(FlareRenderer* renderer)
    {
        countThisThreadsEnd();
        std::unique_lock guard(lock_);
        sizes.push_back(renderer->renderedSize());
        inside_ = true;
        changed_.notify_all();
        changed_.wait(guard, [this] { return !holding_; });
        inside_ = false;
        if (throwNext) {
            throwNext = false;
            throw 42;
        }
    }
    void hold()
    {
        const std::lock_guard guard(lock_);
        holding_ = true;
    }
    void waitUntilInside()
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return inside_; });
    }
    void release()
    {
        const std::lock_guard guard(lock_);
        holding_ = false;
        changed_.notify_all();
    }
    std::vector<Point> calls()
    {
        const std::lock_guard guard(lock_);
        return sizes;
    }

    std::vector<Point> sizes;
    bool throwNext = false;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool inside_ = false;
};

/// Waits until the worker has taken every request handed to it.
void waitUntilTaken(FlareRenderer& renderer)
{
    while (renderer.isRequestPending()) {
        std::this_thread::yield();
    }
}

class FlareRendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        renderer.setDoneListener(VY::makeAction<FlareRenderer>(&listener, &Listener::onDone));
        renderer.input = &elements;
    }
    void request(int width, int height)
    {
        renderer.outputWidth = width;
        renderer.outputHeight = height;
        ASSERT_TRUE(renderer.requestRender(nullptr));
    }

    Listener listener;
    ElementList elements;
    FlareRenderer renderer;
};

TEST_F(FlareRendererTest, DrawsOnlyTheNewestOfTheRequestsMadeWhileItIsBusy)
{
    const int endedBefore = endedListenerThreads.load();
    listener.hold();
    request(10, 10);
    listener.waitUntilInside();
    for (int width = 11; width <= 19; ++width) {
        request(width, 5);
    }
    listener.release();
    waitUntilTaken(renderer);
    renderer.stop();
    EXPECT_EQ(listener.calls(), (std::vector<Point>{{10, 10}, {19, 5}}));
    // The worker has ended by the time stop returns.
    EXPECT_EQ(endedListenerThreads.load(), endedBefore + 1);

    // A new request after stop starts a new worker, which stop ends again.
    request(7, 3);
    waitUntilTaken(renderer);
    renderer.stop();
    EXPECT_EQ(listener.calls().back(), (Point{7, 3}));
    EXPECT_EQ(endedListenerThreads.load(), endedBefore + 2);
}

TEST_F(FlareRendererTest, ARequestOfNoSizeLeavesNoImageAndCallsNoListener)
{
    listener.hold();
    request(10, 10);
    listener.waitUntilInside();
    request(0, 10);
    listener.release();
    waitUntilTaken(renderer);
    renderer.stop();
    EXPECT_EQ(listener.calls().size(), 1u);
    EXPECT_EQ(renderer.renderedSize(), (Point{0, 0}));
}

TEST_F(FlareRendererTest, TheWorkerSurvivesAListenerThatThrowsAnything)
{
    listener.throwNext = true;
    request(4, 4);
    waitUntilTaken(renderer);
    request(6, 2);
    waitUntilTaken(renderer);
    renderer.stop();
    EXPECT_EQ(listener.calls(), (std::vector<Point>{{4, 4}, {6, 2}}));
}

TEST_F(FlareRendererTest, CopyRenderResultCentresOrGrowsTheDestination)
{
    ImageBuffer destination;
    EXPECT_FALSE(renderer.copyRenderResult(destination));
    request(100, 50);
    waitUntilTaken(renderer);
    renderer.stop();

    destination.allocate(200, 100, false);
    destination.fill(0x12345678);
    ASSERT_TRUE(renderer.copyRenderResult(destination));
    EXPECT_EQ(destination.pixel(49, 25), 0u);
    EXPECT_EQ(destination.pixel(50, 24), 0u);
    EXPECT_EQ(destination.pixel(50, 25), 0xFF000000u); // opaque black, toolkit order
    EXPECT_EQ(destination.pixel(149, 74), 0xFF000000u);
    EXPECT_EQ(destination.pixel(150, 74), 0u);

    ImageBuffer narrow;
    narrow.allocate(50, 50, false);
    ASSERT_TRUE(renderer.copyRenderResult(narrow));
    EXPECT_EQ(narrow.width(), 100);
    EXPECT_EQ(narrow.height(), 50);

    const auto taken = renderer.takeRenderResult();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->width(), 100);
    EXPECT_FALSE(renderer.copyRenderResult(narrow));
}

TEST(FlareRendererErrors, RenderingWithoutInputOrTargetFailsAndStartsNoThread)
{
    const std::set<std::string> threadsBefore = threadIds();
    FlareRenderer renderer;
    ImageBuffer target;
    target.allocate(4, 4, false);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(renderer.requestRender(nullptr));
    EXPECT_FALSE(renderer.renderNow(nullptr));
    renderer.target = &target;
    EXPECT_FALSE(renderer.renderNow(nullptr));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(noThreadAppeared(threadsBefore));
    EXPECT_NE(log.find("[ERR] FlareRender: Elements have not been set. ignoring render request"), std::string::npos);
    EXPECT_NE(log.find("[ERR] FlareRender: Imagebuffer has not been set. ignoring render request"),
              std::string::npos);
    renderer.stop();
}

/// A synchronous render of `elements` into `target` over `background`.
bool renderInto(FlareRenderer& renderer, ElementList& elements, ImageBuffer& target, const ImageBuffer* background,
                float scale)
{
    renderer.input = &elements;
    renderer.target = &target;
    renderer.resetRenderContext();
    renderer.prepareRenderBuffers(&target, &renderer.renderContext());
    renderer.renderContext().lightX = 50.0f;
    renderer.renderContext().lightY = 25.0f;
    renderer.renderContext().scale = scale;
    return renderer.renderNow(background);
}

TEST(FlareRendererSync, AnEmptyFlareOrAZeroScaleGivesTheBackgroundBackByteForByte)
{
    ImageBuffer background;
    background.allocate(100, 50, false);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            background.setPixel(x, y, 0x80000000u | static_cast<std::uint32_t>(x * 0x10203 + y * 0x30201));
        }
    }
    FlareRenderer renderer;
    ElementList empty;
    ElementList glow;
    ORV::storeTo(*editortest::flareOfTypes({kQFGlowBall}), glow, false);
    for (auto [elements, scale] : {std::pair{&empty, 1.0f}, std::pair{&glow, 0.0f}, std::pair{&glow, 0.001f}}) {
        ImageBuffer target;
        target.allocate(100, 50, false);
        EXPECT_TRUE(renderInto(renderer, *elements, target, &background, scale)) << scale;
        EXPECT_EQ(std::memcmp(target.pixels(), background.pixels(), 100u * 50u * 4u), 0) << scale;

        EXPECT_TRUE(renderInto(renderer, *elements, target, nullptr, scale));
        EXPECT_EQ(target.pixel(0, 0), 0xFF000000u);
        EXPECT_EQ(target.pixel(99, 49), 0xFF000000u);
    }
}

void* refuseAllocation(std::size_t) noexcept
{
    return nullptr;
}

/// The process-wide allocation hook refuses every block while it lives,
/// and is the editor's own again afterwards.
class AllocationsRefused {
public:
    AllocationsRefused() noexcept { setAllocHook(&refuseAllocation); }
    AllocationsRefused(const AllocationsRefused&) = delete;
    AllocationsRefused& operator=(const AllocationsRefused&) = delete;
    ~AllocationsRefused() { setAllocHook(&engineAlloc); }
};

TEST(FlareRendererSync, AFailedPassStillLeavesTheToolkitsByteOrder)
{
    // A Star Caustic whose point arrays cannot be had fails the pass before
    // it draws anything. The preview and the thumbnails show the target all
    // the same: it holds the background as it was, or opaque black.
    ImageBuffer background;
    background.allocate(100, 50, false);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            background.setPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 0x20103 + y * 0x10305));
        }
    }
    FlareRenderer renderer;
    ElementList caustic;
    ORV::storeTo(*editortest::flareOfTypes({kQFStarCaustic}), caustic, false);
    const AllocationsRefused refused;
    ImageBuffer target;
    target.allocate(100, 50, false);
    EXPECT_FALSE(renderInto(renderer, caustic, target, &background, 1.0f));
    EXPECT_EQ(std::memcmp(target.pixels(), background.pixels(), 100u * 50u * 4u), 0);
    EXPECT_FALSE(renderInto(renderer, caustic, target, nullptr, 1.0f));
    EXPECT_EQ(target.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(target.pixel(50, 25), 0xFF000000u);
}

TEST(FlareRendererSync, AGlowBallBrightensTheLightAndLeavesAlphaOpaque)
{
    FlareRenderer renderer;
    ElementList glow;
    ORV::storeTo(*editortest::flareOfTypes({kQFGlowBall}), glow, false);
    ImageBuffer target;
    target.allocate(100, 50, false);
    ASSERT_TRUE(renderInto(renderer, glow, target, nullptr, 1.0f));
    const std::uint32_t centre = target.pixel(50, 25);
    EXPECT_EQ(centre >> 24, 0xFFu);
    EXPECT_GT(centre & 0xFF, 0u);
    EXPECT_EQ(target.pixel(0, 0) >> 24, 0xFFu);
    // The rendered element keeps its own record.
    EXPECT_EQ(glow.front().record.brightness, 1.0f);
}

} // namespace

namespace {

TEST(FlareRendererAsync, ARequestDrawsWhatARenderNowDraws)
{
    FlareRenderer renderer;
    ElementList glow;
    ORV::storeTo(*editortest::flareOfTypes({kQFGlowBall}), glow, false);
    ImageBuffer now;
    now.allocate(100, 50, false);
    ASSERT_TRUE(renderInto(renderer, glow, now, nullptr, 1.0f));

    // The same context again, handed to the worker this time.
    renderer.resetRenderContext();
    renderer.prepareRenderBuffers(&now, &renderer.renderContext());
    renderer.renderContext().lightX = 50.0f;
    renderer.renderContext().lightY = 25.0f;
    renderer.renderContext().scale = 1.0f;
    renderer.outputWidth = 100;
    renderer.outputHeight = 50;
    ASSERT_TRUE(renderer.requestRender(nullptr));
    waitUntilTaken(renderer);
    renderer.stop();

    const auto requested = renderer.takeRenderResult();
    ASSERT_NE(requested, nullptr);
    ASSERT_EQ(requested->width(), 100);
    ASSERT_EQ(requested->height(), 50);
    EXPECT_GT(now.pixel(50, 25) & 0xFF, 0u);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(requested->pixel(x, y), now.pixel(x, y)) << x << "," << y;
        }
    }
}

} // namespace
