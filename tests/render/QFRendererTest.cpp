/*
 * Runs the renderer's passes and checks which elements are drawn, what the host is told and what
 * the context holds afterwards. The RendererPass tests replace the element dispatch with one that
 * writes to a log instead of drawing, while a fake host records the progress reports and can stop
 * the pass. The reuse tests draw real pixels, and compare a renderer that keeps its cache and
 * profile block between frames with a new one. The log, the OGL flags, the allocation hook and
 * engineProgress are shared by the whole process, so a test that depends on them has to set them
 * to a known state first.
 */
#include "render/QFRenderer.h"

#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/base/QFRenderContext.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/QFRendererGpu.h"
#include "render/pixels/QFTextureCache.h"
#include "render/radial/QFProfileBlock.h"

#include "render/RadialTestFrame.h"
#include "render/RadialTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// What the counting dispatch saw of one drawn element.
struct Drawn {
    int slot;         ///< the element's seed1, set to its slot
    float brightness; ///< the context's brightness while it was drawn
    // Copied during the draw, because the pass puts the context's own brightness and colours back
    // when it ends.
    float colorR;
};

/// The elements the passes handed to the dispatch, in order; slots listed
/// in `failing` report failure.
struct DispatchLog {
    std::vector<Drawn> drawn;
    // Holds seed1 values; -1 matches no element made by makeElements and so means that none fails.
    std::vector<int> failing;

    std::vector<int> slots() const
    {
        std::vector<int> result;
        for (const Drawn& d : drawn) {
            result.push_back(d.slot);
        }
        return result;
    }
};

// A single log for the process, since the dispatch signature has no argument through which a test
// could pass its own. The fixture empties it before each test.
DispatchLog& dispatchLog()
{
    static DispatchLog log;
    return log;
}

// Logs the element before deciding the result, so a failing element still appears in the log: with
// 2 listed as failing, the slots read 0, 1, 2.
bool countingDispatch(QFElementRecord& element, QFRenderContext& context)
{
    DispatchLog& log = dispatchLog();
    log.drawn.push_back({element.seed1, context.brightness, context.colorR});
    return std::find(log.failing.begin(), log.failing.end(), element.seed1) == log.failing.end();
}

/// A host that records every report and answers `answer` from report
/// number `stopAt` on.
struct FakeHost {
    std::vector<std::int32_t> done;
    std::vector<std::int32_t> totals;
    // Any negative number means the host lets the pass run to its end.
    std::int32_t stopAt = -1;
    std::int32_t answer = 0;
};

std::int32_t hostCallback(void* host, std::int32_t done, std::int32_t total)
{
    auto& fake = *static_cast<FakeHost*>(host);
    fake.done.push_back(done);
    fake.totals.push_back(total);
    // The report was added above, so its number is the size less one. It is this number that is
    // compared with stopAt, not the done value, which may start from an offset. With stopAt 3 the
    // fourth report is the first to get the answer.
    return static_cast<std::int32_t>(fake.done.size()) - 1 >= fake.stopAt && fake.stopAt >= 0 ? fake.answer : 0;
}

/// Turns OGLFlag 1003 on for a scope, and back off.
class GpuSwitchedOn {
public:
    // Tied to a scope because the switch is process-wide: a test that leaves early on an ASSERT
    // would otherwise leave the GPU on for the tests after it.
    GpuSwitchedOn() { oglEnable(kOglGpu); }
    // A copy's destructor would turn the switch off while the first object still needs it.
    GpuSwitchedOn(const GpuSwitchedOn&) = delete;
    GpuSwitchedOn& operator=(const GpuSwitchedOn&) = delete;
    ~GpuSwitchedOn() { oglDisable(kOglGpu); }
};

class RendererPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        dispatchLog() = {};
        initRenderContext(context);
        context.pixels = pixels.data();
        context.width = 8;
        context.height = 4;
        // Eight pixels of four bytes, 32 bytes a row and 128 in all, which is the size of the
        // pixels array.
        context.rowBytes = 8 * 4;
        context.bytesPerPixel = 4;
        context.bitDepth = 8;
        context.clipBottom = 4;
        context.clipRight = 8;
        renderer.context = &context;
        renderer.flare = &flare;
        renderer.elementDispatch = &countingDispatch;
        // Filled in but not handed to the renderer. A test that wants reports sets
        // renderer.progress itself.
        progress.host = &host;
        progress.callback = &hostCallback;
        progress.total = 5;
    }

    /// Fills the flare with `count` visible Glow Balls whose seed1 is their slot.
    void makeElements(int count, std::int16_t type = kQFGlowBall)
    {
        flare.count = count;
        for (int i = 0; i < count; ++i) {
            flare.elements[i].type = type;
            flare.elements[i].visible = 1;
            // The slot number travels in seed1 because the dispatch receives the element alone,
            // without its index.
            flare.elements[i].seed1 = static_cast<std::int16_t>(i);
        }
    }

    std::array<std::uint8_t, 8 * 4 * 4> pixels{};
    QFRenderContext context{};
    QFFlareRecord flare;
    QFRenderer renderer;
    FakeHost host;
    HostProgress progress;
};

TEST_F(RendererPass, HostCancelBeforeElementThreeEndsThePassAsASuccess)
{
    makeElements(5);
    // The light on the frame's left edge with edge reaction 1 doubles the
    // brightness during the pass (a 1000 × 500 frame, as in the reaction's
    // own example).
    context.width = 1000;
    // The pixel array is still 8 × 4. This works because the logging dispatch writes no pixels; a
    // drawing one would run past the array.
    context.height = 500;
    context.clipBottom = 500;
    context.clipRight = 1000;
    context.lightX = 0.0f;
    context.lightY = 250.0f;
    context.edgeReact = 1.0f;
    context.brightness = 1.5f;
    context.baseR = 0.5f;
    context.colorR = 0.75f;
    context.colorG = 0.25f;
    context.colorB = 0.125f;
    // Reports 0, 1 and 2 are answered with 0, and the fourth one cancels before element 3 is
    // drawn.
    host.stopAt = 3;
    host.answer = kHostUserCancel;
    renderer.progress = &progress;

    // A cancel by the user counts as success; the stops in the next test, with other answers, make
    // the pass fail.
    EXPECT_TRUE(renderFlare(renderer, true, true));

    EXPECT_THAT(dispatchLog().slots(), ElementsAre(0, 1, 2));
    EXPECT_THAT(host.done, ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(progress.lastResult, kHostUserCancel);
    for (const Drawn& d : dispatchLog().drawn) {
        // The doubled brightness is 1.5 × 2 = 3, and the colour is recomputed from it as baseR ×
        // brightness = 0.5 × 3 = 1.5.
        EXPECT_EQ(d.brightness, 3.0f);
        EXPECT_EQ(d.colorR, 1.5f);
    }
    // The changed light lasts for the pass alone. It has to be put back on an early end too, or
    // the next pass would double an already doubled brightness.
    EXPECT_EQ(context.brightness, 1.5f);
    EXPECT_EQ(context.colorR, 0.75f);
    EXPECT_EQ(context.colorG, 0.25f);
    EXPECT_EQ(context.colorB, 0.125f);
}

TEST_F(RendererPass, HostStopAndElementFailureAreToldApart)
{
    struct Case {
        const char* what;
        std::int32_t stopAt;
        std::int32_t answer;
        // The slot whose draw reports failure, or -1 when the host is the one to stop the pass.
        int failingSlot;
        std::vector<int> drawn;
        std::int32_t lastResult;
    };
    const Case cases[] = {
        {"host answers 1 before element 2", 2, 1, -1, {0, 1}, 1},
        {"host answers -1 at once", 0, -1, -1, {}, -1},
        {"element 2 fails", -1, 0, 2, {0, 1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dispatchLog() = {};
        dispatchLog().failing = {c.failingSlot};
        // Emptied in place, so the pointer in progress.host stays valid.
        host = {};
        host.stopAt = c.stopAt;
        host.answer = c.answer;
        // The last case expects 0 here, so a pass must clear the earlier result. Otherwise an
        // element's failure would look like a cancel by the host.
        progress.lastResult = 517; // left over from an earlier pass
        makeElements(4);
        context.brightness = 0.5f;
        renderer.progress = &progress;

        EXPECT_FALSE(renderFlare(renderer, true, true));
        EXPECT_EQ(dispatchLog().slots(), c.drawn);
        EXPECT_EQ(progress.lastResult, c.lastResult);
        EXPECT_EQ(context.brightness, 0.5f);
    }
}

TEST_F(RendererPass, EmptyFlareReportsNothingAndSucceeds)
{
    makeElements(0);
    renderer.progress = &progress;
    EXPECT_TRUE(renderFlare(renderer, true, true));
    EXPECT_THAT(host.done, IsEmpty());
}

TEST_F(RendererPass, HiddenElementsAreReportedButNotDrawn)
{
    makeElements(4);
    // Reports count slots, not drawn elements, so the host's progress moves on over a hidden one
    // as well.
    flare.elements[1].visible = 0;
    flare.elements[3].visible = 0;
    renderer.progress = &progress;

    EXPECT_TRUE(renderFlare(renderer, true, true));
    EXPECT_THAT(host.done, ElementsAre(0, 1, 2, 3));
    // The total is passed on from the progress record as it stands; it stays 5 although this flare
    // has four elements.
    EXPECT_THAT(host.totals, ElementsAre(5, 5, 5, 5));
    EXPECT_THAT(dispatchLog().slots(), ElementsAre(0, 2));
}

TEST_F(RendererPass, TypesWithoutARendererDrawNothingAndSucceed)
{
    makeElements(6);
    // The first and last types have a renderer and the four between do not. Slot 5 being drawn
    // shows that the pass goes on past them instead of stopping.
    const std::int16_t types[] = {kQFGlowBall, 7, 8, 40, -1, kQFStarNouveau};
    for (int i = 0; i < 6; ++i) {
        flare.elements[i].type = types[i];
    }
    EXPECT_TRUE(renderFlare(renderer, true, true));
    EXPECT_THAT(dispatchLog().slots(), ElementsAre(0, 5));
}

TEST_F(RendererPass, ReportsToTheProcessProgressWhenTheRendererHasNone)
{
    makeElements(2);
    FakeHost other;
    // The first number is added to the element index, so this host hears 100 and 101 instead of 0
    // and 1.
    HostProgress processWide{100, 300, 0, &other, &hostCallback};
    engineProgress = &processWide;

    EXPECT_TRUE(renderFlare(renderer, true, true));
    EXPECT_THAT(other.done, ElementsAre(100, 101));

    // The renderer's own progress takes the place of the process-wide one and is not added to it,
    // so the other host's list stays at two entries.
    renderer.progress = &progress;
    EXPECT_TRUE(renderFlare(renderer, true, true));
    EXPECT_THAT(host.done, ElementsAre(0, 1));
    EXPECT_THAT(other.done, ElementsAre(100, 101));
    // processWide is a local variable, and leaving its address here would give later passes a
    // dangling pointer.
    engineProgress = nullptr;
}

TEST_F(RendererPass, WithoutEdgeReactionElementsSeeTheContextsLight)
{
    makeElements(1);
    context.brightness = 0.8f;
    context.baseR = 0.5f;
    // A value that cannot come from base and brightness: the elements must see 0.5 × 0.8 = 0.4,
    // and the 123 must be back afterwards.
    context.colorR = 123.0f; // recomputed by the pass
    context.edgeReact = 0.0f;
    EXPECT_TRUE(renderFlare(renderer, true, true));
    ASSERT_EQ(dispatchLog().drawn.size(), 1u);
    EXPECT_EQ(dispatchLog().drawn[0].brightness, 0.8f);
    EXPECT_EQ(dispatchLog().drawn[0].colorR, 0.4f);
    EXPECT_EQ(context.colorR, 123.0f);
}

TEST_F(RendererPass, PreviewDrawsWithoutProgressAndStopsAtTheFirstFailure)
{
    makeElements(4);
    flare.elements[0].visible = 0;
    context.rowBytes = 40; // a padded row: 10 pixels
    renderer.progress = &progress;
    // Both sources of progress are set, so the empty host list shows that the preview uses
    // neither.
    engineProgress = &progress;
    context.brightness = 0.25f;

    EXPECT_TRUE(renderFlarePreview(renderer));
    EXPECT_THAT(dispatchLog().slots(), ElementsAre(1, 2, 3));
    EXPECT_THAT(host.done, IsEmpty());
    // Row lengths are counted in pixels, from rowBytes and not from the width: 40 / 4 = 10,
    // although the frame is 8 wide.
    EXPECT_EQ(renderer.uploadRowLength, 10);
    EXPECT_EQ(renderer.readbackRowLength, 10);

    dispatchLog() = {};
    dispatchLog().failing = {2};
    EXPECT_FALSE(renderFlarePreview(renderer));
    // Slot 0 is hidden, 1 succeeds and 2 fails, so 3 is not reached.
    EXPECT_THAT(dispatchLog().slots(), ElementsAre(1, 2));
    EXPECT_EQ(context.brightness, 0.25f);
    engineProgress = nullptr;
}

TEST_F(RendererPass, ElementIndexOutsideTheFlareFails)
{
    makeElements(3);
    EXPECT_TRUE(renderElementAt(renderer, 2));
    EXPECT_FALSE(renderElementAt(renderer, 3));
    EXPECT_FALSE(renderElementAt(renderer, -1));

    // A count beyond the record's slots draws the slots and no further.
    makeElements(kMaxElements);
    // The index is checked against the record's capacity as well as the count: kMaxElements is
    // below 150 and is still refused, since it would lie past the last slot.
    flare.count = 150;
    EXPECT_FALSE(renderElementAt(renderer, kMaxElements));
    dispatchLog() = {};
    EXPECT_TRUE(renderFlare(renderer, true, true));
    EXPECT_EQ(dispatchLog().drawn.size(), static_cast<std::size_t>(kMaxElements));
}

TEST_F(RendererPass, ElementGetsTheCacheAndTheFlareCentre)
{
    makeElements(1);
    std::unique_ptr<QFTextureCache, decltype(&destroyTextureCache)> cache(createTextureCache(), &destroyTextureCache);
    renderer.textureCache = cache.get();
    // With both offsets at 0.5 the expected centre is (3, 2), the position of the light; the
    // middle of this frame is at x = 4.
    flare.centreOffsetEnabled = 1;
    flare.centreOffsetX = 0.5f;
    flare.centreOffsetY = 0.5f;
    context.lightX = 3.0f;
    context.lightY = 2.0f;

    EXPECT_TRUE(renderElement(renderer, flare.elements[0]));
    // renderElement hands the renderer's cache to the context, where the drawing code, which gets
    // no renderer, can reach it.
    EXPECT_EQ(context.textureCache, cache.get());
    EXPECT_EQ(context.centreX, 3.0f);
    EXPECT_EQ(context.centreY, 2.0f);
}

TEST_F(RendererPass, PassesFailWithoutAFlareOrAContext)
{
    renderer.flare = nullptr;
    EXPECT_FALSE(renderFlare(renderer, true, true));
    EXPECT_FALSE(renderFlarePreview(renderer));
    renderer.flare = &flare;
    renderer.context = nullptr;
    EXPECT_FALSE(renderFlare(renderer, true, true));
    EXPECT_FALSE(renderFlarePreview(renderer));
    // Given a valid element, the call still fails for want of a context to draw into.
    EXPECT_FALSE(renderElement(renderer, flare.elements[0]));
}

TEST_F(RendererPass, FrameBracketsPassWhileTheGpuIsOffAndAHostPassFailsWithoutAGlLayer)
{
    // The unary plus turns the lambda into a plain function pointer. A braced list under auto
    // needs one common type, and a lambda beside function addresses would not compile.
    for (auto bracket : {+[](QFRenderer& r) { return beginHostFrame(r, true); }, &endHostFrame, &beginPreviewFrame,
                         &endPreviewFrame}) {
        EXPECT_TRUE(bracket(renderer));
    }
    makeElements(2);
    const GpuSwitchedOn gpu;
    // Fails before an element is dispatched, as the empty log on the next line confirms.
    EXPECT_FALSE(renderFlare(renderer, true, true));
    EXPECT_THAT(dispatchLog().drawn, IsEmpty());
    // The editor's pass goes on without one: its elements are dispatched
    // (a GPU draw among them would fail by itself).
    EXPECT_TRUE(renderFlarePreview(renderer));
    EXPECT_THAT(dispatchLog().slots(), ElementsAre(0, 1));
}

TEST(HostProgress, CountsBeyondSixteenBits)
{
    FakeHost host;
    HostProgress progress{70000, 200000, 0, &host, &hostCallback};
    // 70000 + 5 = 70005 needs more than 16 bits; cut to 16 it would arrive as 4469.
    EXPECT_EQ(progress.report(5), 0);
    EXPECT_THAT(host.done, ElementsAre(70005));
    EXPECT_THAT(host.totals, ElementsAre(200000));

    // With no callback installed, a report answers 0, which means go on.
    HostProgress silent;
    EXPECT_EQ(silent.report(3), 0);
}

TEST(QFRendererSetUp, LoadsTheBuiltInDefaultFlare)
{
    QFFlareRecord flare;
    QFRenderer renderer;
    // There is no record to fill yet, so loading has to fail without touching memory.
    EXPECT_FALSE(loadDefaultFlare(renderer));
    setFlare(renderer, &flare);
    ASSERT_TRUE(loadDefaultFlare(renderer));
    EXPECT_EQ(flare.count, 14);
    for (int i = 0; i < flare.count; ++i) {
        EXPECT_EQ(flare.elements[i].visible, 1) << "element " << i;
    }

    // In single-element mode the same call replaces the fourteen elements with one of the chosen
    // type.
    renderer.singleElementMode = 1;
    renderer.singleElementType = kQFDisc;
    ASSERT_TRUE(loadDefaultFlare(renderer));
    EXPECT_EQ(flare.count, 1);
    EXPECT_EQ(flare.elements[0].type, kQFDisc);
}

TEST(QFRendererSetUp, AttachedSequenceDataHoldsTheFlareAfterItsStateWord)
{
    // The effect's block: a 32-bit state word, then the flare record.
    auto block = std::make_unique<std::uint64_t[]>(0x4800 / 8);
    // The block is allocated as 64-bit words so that the record inside it is aligned for its
    // widest fields.
    QFRenderer renderer;
    attachSequenceData(renderer, block.get());
    EXPECT_EQ(renderer.sequenceData, block.get());
    // The state word takes four bytes but the record starts at eight; the four between are padding
    // that keeps it aligned.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(renderer.flare), reinterpret_cast<std::uint8_t*>(block.get()) + 8);

    // Attaching just points into raw memory, so the record has to be constructed there before
    // anything is loaded into it.
    auto* flare = new (renderer.flare) QFFlareRecord;
    ASSERT_TRUE(loadDefaultFlare(renderer));
    EXPECT_EQ(flare->count, 14);
    // Called by hand because the block is released as plain words, which runs no destructor for
    // the record.
    flare->~QFFlareRecord();
}

TEST(QFRendererSetUp, GlOptionsSwitchTheirFlags)
{
    QFRenderer renderer;
    setGLWindowOption(renderer, true);
    EXPECT_TRUE(glWindowOption(renderer));
    EXPECT_TRUE(oglIsEnabled(kOglZeroSizeWindow));
    setGLWindowOption(renderer, false);
    EXPECT_FALSE(glWindowOption(renderer));
    EXPECT_FALSE(oglIsEnabled(kOglZeroSizeWindow));

    // Switched on first, so that the check below sees a real change.
    oglEnable(kOglDirectPbuffer);
    disableDirectPbuffer(renderer);
    EXPECT_FALSE(oglIsEnabled(kOglDirectPbuffer));
}

TEST(QFRendererSetUp, DisablingTheGpuReturnsEveryRendererToTheCpu)
{
    QFRenderer renderer;
    renderer.gpuActive = 1;
    oglEnable(kOglGpu);
    oglDisable(kOglSoftwareFallback);
    // This renderer was using the GPU, so the reset clears its own flag, turns the process-wide
    // switch off and turns the software fallback on.
    resetGpu(renderer);
    EXPECT_EQ(renderer.gpuActive, 0);
    EXPECT_FALSE(isGpuEnabled());
    EXPECT_TRUE(oglIsEnabled(kOglSoftwareFallback));

    oglEnable(kOglGpu);
    resetGpu(renderer); // its own flag is clear: the process-wide switch stays
    EXPECT_TRUE(isGpuEnabled());
    // Unlike resetGpu, this turns the switch off even though the renderer's own flag is already
    // clear.
    disableGpu(renderer);
    EXPECT_FALSE(isGpuEnabled());
    EXPECT_TRUE(isSoftwareFallback());
}

TEST(QFRendererSetUp, LightColourGoesToTheRenderersContext)
{
    QFRenderer renderer;
    // Alpha comes first: the 255 at index 1 becomes baseR 1.0, and the 128 after it baseG 128 /
    // 255.
    const std::uint8_t colour[4] = {0, 255, 128, 0};
    setLightColor8(renderer, colour, nullptr, kObscureNone, 1.5f); // no context: nothing happens

    QFRenderContext context{};
    setRenderContext(renderer, &context);
    setLightColor8(renderer, colour, nullptr, kObscureNone, 1.5f);
    EXPECT_EQ(context.baseR, 1.0f);
    EXPECT_EQ(context.baseG, 128.0f / 255.0f);
    // The colour is base × brightness, here 1.0 × 1.5, and may go above 1.
    EXPECT_EQ(context.colorR, 1.5f);
    EXPECT_EQ(context.brightness, 1.5f);

    // Full alpha is 0x8000 at 16 bits and 1.0 in floats. With kObscureAlpha a fully opaque pixel
    // takes the light's brightness down to 0.
    const std::uint16_t opaque16[4] = {0x8000, 0, 0, 0};
    setLightColor16(renderer, colour, opaque16, kObscureAlpha, 1.0f);
    EXPECT_EQ(context.brightness, 0.0f);
    const float opaque[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    setLightColorFloat(renderer, colour, opaque, kObscureAlpha, 1.0f);
    EXPECT_EQ(context.brightness, 0.0f);
}

/// A renderer that keeps its texture cache and one growing profile block
/// from frame to frame, as the editor's render bridge does, over a flare
/// of textured and table-using elements.
class KeptRenderer {
public:
    KeptRenderer()
    {
        const std::int16_t types[] = {kQFGlowBall, kQFPolySpread, kQFLensTexture, kQFFadedRing, kQFDisc};
        flare_->count = 5;
        for (int i = 0; i < 5; ++i) {
            // Sets each element up for its type first; the Disc's textureId is changed after this,
            // or the defaults would overwrite it.
            setElementDefaults(types[i], flare_->elements[i]);
        }
        // The Disc ends each frame on the Glow Ball's noise, which the next
        // frame starts with.
        flare_->elements[4].textureId = flare_->elements[0].textureId;
        renderer_.textureCache = &cache_;
        setFlare(renderer_, flare_.get());
    }

    /// Renders the whole flare into `frame`, whose own profile block is
    /// replaced by the kept one.
    bool render(radial_test::TestFrame& frame, HostProgress* progress = nullptr)
    {
        QFRenderContext& context = frame.context();
        // The light inside the left edge band: passes double the brightness.
        context.edgeReact = 1.0f;
        context.lightX = 4.0f;
        // Repeated for each frame because every TestFrame brings a context of its own, while the
        // block it is attached to stays with this object.
        EXPECT_TRUE(profiles_.attach(context, frame.width(), 1.0f));
        setRenderContext(renderer_, &context);
        // Set even when it is null, so that a progress record from an earlier frame, which may be
        // gone by now, is not used again.
        renderer_.progress = progress;
        return renderFlare(renderer_, true, true);
    }

private:
    // renderer_ points at this cache and at the flare below, so an object of this class must not
    // be copied or moved.
    QFTextureCache cache_;
    QFProfileBlock profiles_;
    std::unique_ptr<QFFlareRecord> flare_ = std::make_unique<QFFlareRecord>();
    QFRenderer renderer_;
};

struct FrameSize {
    int width;
    int height;
    int depth;
};

TEST(RendererReuse, FramesOfAnotherSizeOrDepthMatchAFreshRenderer)
{
    // The scaled texture and the profile block were made for the frame
    // before; each frame must still be what a fresh renderer draws.
    KeptRenderer kept;
    // The sequence shrinks the frame, then changes the depth alone, then returns to the first
    // size. A kept texture or profile that is not rebuilt for one of these steps gives pixels that
    // differ.
    for (const FrameSize size : {FrameSize{480, 270, 8}, FrameSize{320, 180, 8}, FrameSize{320, 180, 16},
                                 FrameSize{480, 270, 8}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " at " +
                     std::to_string(size.depth));
        radial_test::TestFrame reused(size.width, size.height, size.depth);
        radial_test::TestFrame fresh(size.width, size.height, size.depth);
        // Remembers the bytes before the draw, so that changedBytes can show something was drawn;
        // two untouched frames would match as well.
        reused.snapshot();
        ASSERT_TRUE(kept.render(reused));
        // A temporary object, so the comparison frame starts with an empty cache and a new profile
        // block each time.
        ASSERT_TRUE(KeptRenderer().render(fresh));
        EXPECT_GT(reused.changedBytes(), 0u);
        EXPECT_TRUE(reused.samePixels(fresh));
    }
}

std::int32_t stopAtThirdElement(void*, std::int32_t done, std::int32_t)
{
    // Elements count from 0, so a 2 arrives before the third one is drawn. The answer 1 is a plain
    // stop and makes the pass fail.
    return done == 2 ? 1 : 0;
}

TEST(RendererReuse, AFrameAfterAFailedOneMatchesAFreshRenderer)
{
    // A pass that ended half-way (an allocation refused inside the Faded
    // Ring, or the host stopping it) leaves nothing behind for the next.
    for (const bool hostStops : {false, true}) {
        SCOPED_TRACE(hostStops ? "host stops" : "allocation fails");
        KeptRenderer kept;
        {
            // The failed frame and its progress record end with this block, so the next render
            // must not depend on either.
            radial_test::TestFrame failed(320, 180, 8);
            HostProgress progress;
            progress.callback = &stopAtThirdElement;
            progress.total = 5;
            if (hostStops) {
                EXPECT_FALSE(kept.render(failed, &progress));
            } else {
                // Lives in this branch alone, so the two renders after it run without the refusal.
                const radial_test::RecordingAllocHook refuseFirst(1);
                EXPECT_FALSE(kept.render(failed));
            }
        }
        radial_test::TestFrame next(320, 180, 8);
        radial_test::TestFrame fresh(320, 180, 8);
        ASSERT_TRUE(kept.render(next));
        ASSERT_TRUE(KeptRenderer().render(fresh));
        EXPECT_TRUE(next.samePixels(fresh));
    }
}

std::vector<std::size_t>& hookSizes()
{
    static std::vector<std::size_t> sizes;
    return sizes;
}

void* countingAlloc(std::size_t size)
{
    hookSizes().push_back(size);
    // The nothrow form returns null when memory runs out, as an allocation hook is expected to do,
    // instead of throwing through its caller.
    return new (std::nothrow) std::uint8_t[size];
}

TEST(AllocationHooks, ZeroHookFillsAndInstalledHooksAreUsed)
{
    auto* block = static_cast<std::uint8_t*>(zeroAllocHook(64));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(std::all_of(block, block + 64, [](std::uint8_t b) { return b == 0; }));
    // Taken straight from the hook but released through freeViaHook, so the two have to agree on
    // how the block was made.
    freeViaHook(block);

    auto* zeroed = static_cast<std::uint8_t*>(zeroAllocViaHook(32));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_TRUE(std::all_of(zeroed, zeroed + 32, [](std::uint8_t b) { return b == 0; }));
    freeViaHook(zeroed);

    setAllocHook(&countingAlloc);
    freeViaHook(allocViaHook(24));
    // Null brings the built-in allocation back. The 8 bytes asked for next must therefore be
    // missing from the recorded sizes, which hold just the 24.
    setAllocHook(nullptr);
    freeViaHook(allocViaHook(8));
    EXPECT_THAT(hookSizes(), ElementsAre(24u));
    // Releasing null has to be harmless, as it is with delete.
    freeViaHook(nullptr);
}

} // namespace
