#include "editor/EditorTestSupport.h"

#include "editor/library/FlareRenderer.h"
#include "flare/QFElementType.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ORV::ElementList;
using ORV::FlareRenderer;

/// Threads of this process, from the kernel's own count.
int threadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

/// A done listener that records each call and can hold the worker inside
/// the call until the test lets it go.
class Listener {
public:
    void onDone(FlareRenderer* renderer)
    {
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
    const int threadsBefore = threadCount();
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
    EXPECT_EQ(threadCount(), threadsBefore);

    // A new request after stop starts a new worker.
    request(7, 3);
    waitUntilTaken(renderer);
    renderer.stop();
    EXPECT_EQ(listener.calls().back(), (Point{7, 3}));
    EXPECT_EQ(threadCount(), threadsBefore);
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
    const int threadsBefore = threadCount();
    FlareRenderer renderer;
    ImageBuffer target;
    target.allocate(4, 4, false);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(renderer.requestRender(nullptr));
    EXPECT_FALSE(renderer.renderNow(nullptr));
    renderer.target = &target;
    EXPECT_FALSE(renderer.renderNow(nullptr));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(threadCount(), threadsBefore);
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
