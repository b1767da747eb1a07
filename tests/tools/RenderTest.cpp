// The render and smart render commands through the module.

#include "EffectFixture.h"

#include "host/api/HostFlags.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "tools/host/ImageFiles.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace effecttest {
namespace {

using standin::Depth;
using standin::Frame;

// Drives the effect's render and smart render commands through the session of the base fixture and
// checks pixels, error codes, returned messages and progress reports. A test sets up an instance,
// shapes the case through parameters, scene layers, missing suites or the progress callback, and
// then renders. Where the exact picture is hard to state, two renders that must agree are compared
// byte for byte with samePixels. Tests about copying, placing or converting the input use the
// hidden-element flare, so that the output holds the background alone.
bool samePixels(const Frame& a, const Frame& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.depth() != b.depth()) {
        return false;
    }
    // Counts only the bytes of the pixels. The two worlds may have different strides, so each row
    // is found through its own rowBytes and any bytes after the last pixel stay out of the
    // comparison.
    const std::size_t rowBytes = static_cast<std::size_t>(a.width() * standin::pixelBytes(a.depth()));
    for (std::int32_t y = 0; y < a.height(); ++y) {
        // Compares bit patterns, which is stricter than comparing values: in float frames 0.0 and
        // -0.0 count as different.
        if (std::memcmp(a.world().data + y * a.world().rowBytes, b.world().data + y * b.world().rowBytes, rowBytes) !=
            0) {
            return false;
        }
    }
    return true;
}

class RenderTest : public EffectTest {
protected:
    /// Renders the instance over `input` into a new frame of its size.
    std::unique_ptr<Frame> renderOver(Frame& input, hostapi::Error expected = hostapi::kErrNone)
    {
        // The output takes depth and size from the input, so a test that needs a different output
        // size or a pre-filled output has to call the session itself.
        auto output = std::make_unique<Frame>(input.depth(), input.width(), input.height());
        // A wrong error code is recorded without ending the test, and the frame is returned either
        // way, so callers can still look at the pixels of a failed render.
        EXPECT_EQ(expected, session->render(&input, *output));
        return output;
    }
};

TEST_F(RenderTest, DrawsTheFlareAtTheLightInEveryDepth)
{
    setUpInstance();
    for (const Depth depth : {Depth::Bits8, Depth::Bits16, Depth::Float}) {
        const auto input = opaqueFrame(depth, 160, 90);
        const auto output = renderOver(*input);
        // The default location is 30 % of the layer's width and height,
        // (48, 27); far from it the frame is the input.
        EXPECT_GT(output->channel(48, 27, 1), 0.5) << static_cast<int>(depth);
        // The tolerance leaves room for 8-bit rounding: 0.1 * 255 is 25.5, and either neighbour,
        // 25 or 26, is about 0.002 away from 0.1.
        EXPECT_NEAR(0.1, output->channel(159, 89, 1), 0.01) << static_cast<int>(depth);
        // Channel 0 is alpha. It must stay exactly 1 under the flare, because the input is opaque.
        EXPECT_EQ(1.0, output->channel(48, 27, 0)) << static_cast<int>(depth);
    }
}

TEST_F(RenderTest, SmartRenderDrawsWhatRenderDraws)
{
    setUpInstance();
    const auto input = opaqueFrame(Depth::Bits8, 160, 90);
    const auto plain = renderOver(*input);
    Frame smart(Depth::Bits8, 160, 90);
    ASSERT_EQ(hostapi::kErrNone, session->smartRender(input.get(), smart));
    EXPECT_TRUE(samePixels(*plain, smart));
    // The session keeps the request of the smart render above; it must ask for the whole 160 by 90
    // frame.
    const hostapi::RenderRequest& request = session->lastPreRenderRequest;
    EXPECT_EQ(0, request.rect.left);
    EXPECT_EQ(160, request.rect.right);
    EXPECT_EQ(90, request.rect.bottom);
    EXPECT_EQ(0, request.field);
    EXPECT_EQ(1, request.preserveRgbOfZeroAlpha);
}

TEST_F(RenderTest, WithoutLiveSequenceDataTheRenderFails)
{
    setUpWithoutData();
    const auto input = opaqueFrame(Depth::Bits8, 32, 32);
    // Only the error code matters here, so the returned frame is dropped.
    renderOver(*input, hostapi::kErrInternalDamage);
    EXPECT_STREQ("Flare invoked without globals", session->out().returnMessage);
    EXPECT_NE(0u, session->out().flags & hostapi::kOutDisplayErrorMessage);

    Frame smart(Depth::Bits8, 32, 32);
    EXPECT_EQ(hostapi::kErrInternalDamage, session->smartRender(input.get(), smart));

    // Flattened data is no live data either.
    ASSERT_EQ(hostapi::kErrNone, session->sequenceSetup());
    // After this call the instance does hold sequence data, but in its flattened form. The render
    // has to tell the two forms apart and not merely test for a null handle.
    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    renderOver(*input, hostapi::kErrInternalDamage);
}

TEST_F(RenderTest, SixteenBitWhiteReachesTheEngineWideAndComesBack)
{
    setUpInstanceWith(*hiddenElementFlare());
    Frame input(Depth::Bits16, 4, 1);
    // One pixel with full alpha, a full first colour channel and a half second one, in the host's
    // range where 0x8000 is white.
    input.setRaw16(0, 0, 0, 0x8000);
    input.setRaw16(0, 0, 1, 0x8000);
    input.setRaw16(0, 0, 2, 0x4000);
    Frame output(Depth::Bits16, 4, 1);
    std::vector<std::uint16_t> seen;
    // The callback runs in the middle of the render, the one moment when the widened values can be
    // seen in the output frame. Each report overwrites the last, so the values compared below are
    // those of the final report.
    session->progressAnswer = [&](std::int32_t, std::int32_t) {
        seen = {output.raw16(0, 0, 0), output.raw16(0, 0, 1), output.raw16(0, 0, 2)};
        return hostapi::kErrNone;
    };
    ASSERT_EQ(hostapi::kErrNone, session->render(&input, output));
    // Alpha keeps the host's scale; colour channels are widened.
    EXPECT_EQ((std::vector<std::uint16_t>{0x8000, 0xFFFF, 0x8000}), seen);
    // By the time render returns, the colours are back in the host's range: 0xFFFF is 0x8000 again
    // and 0x8000 is 0x4000.
    EXPECT_EQ(0x8000, output.raw16(0, 0, 1));
    EXPECT_EQ(0x4000, output.raw16(0, 0, 2));
}

TEST_F(RenderTest, SixteenBitRoundTripIsExactForEveryValue)
{
    setUpInstanceWith(*hiddenElementFlare());
    constexpr std::int32_t kWidth = 256;
    // 256 * 43 pixels with three colour channels give 33024 slots, enough for the 32769 values
    // from 0 to 0x8000. With 42 rows there would be only 32256.
    constexpr std::int32_t kHeight = 43;
    Frame input(Depth::Bits16, kWidth, kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            // Colour channels count upwards without gaps: pixel (0, 0) holds 0, 1, 2 and pixel (1,
            // 0) holds 3, 4, 5. Slots past 0x8000 are held at 0x8000 by the min below.
            const std::int32_t first = 3 * (y * kWidth + x);
            input.setRaw16(x, y, 0, 0x8000);
            for (int c = 1; c < 4; ++c) {
                input.setRaw16(x, y, c, static_cast<std::uint16_t>(std::min(first + c - 1, 0x8000)));
            }
        }
    }
    // Overwrites a slot that was already clamped to 0x8000, so no value of the range is lost from
    // the test.
    input.setRaw16(kWidth - 1, kHeight - 1, 1, 0x9000); // beyond white
    Frame output(Depth::Bits16, kWidth, kHeight);
    ASSERT_EQ(hostapi::kErrNone, session->render(&input, output));
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 4; ++c) {
                // The min matters only for the 0x9000 pixel, which must come back as white; all
                // other inputs are already within the range.
                const std::uint16_t expected = std::min<std::uint16_t>(input.raw16(x, y, c), 0x8000);
                ASSERT_EQ(expected, output.raw16(x, y, c)) << x << ", " << y << " channel " << c;
            }
        }
    }
}

TEST_F(RenderTest, SixteenBitOutputComesBackToTheHostRangeWhenTheRenderFails)
{
    setUpInstanceWith(*hiddenElementFlare());
    set("Light Source Z Location", "100");
    // A light off the frame's plane has to be projected through a camera. Taking this suite away
    // makes the render fail on that path, after the input has reached the output.
    session->missingSuites.insert("AEGP PF Interface Suite");
    Frame input(Depth::Bits16, 4, 1);
    input.setRaw16(0, 0, 0, 0x8000);
    input.setRaw16(0, 0, 1, 0x8000);
    input.setRaw16(0, 0, 2, 0x4000);
    Frame output(Depth::Bits16, 4, 1);
    EXPECT_EQ(hostapi::kErrBadCallbackParam, session->render(&input, output));
    // Had the conversion back been skipped on the error path, this would read 0xFFFF, beyond what
    // the host takes as white.
    EXPECT_EQ(0x8000, output.raw16(0, 0, 1));
    EXPECT_EQ(0x4000, output.raw16(0, 0, 2));
}

TEST_F(RenderTest, WithoutTheWorldSuiteTheOutputFormatIsUnknownAndTheRenderFails)
{
    setUpInstance();
    // Removed only after set-up, so that the render is the command that misses it.
    session->missingSuites.insert("PF World Suite");
    const auto input = opaqueFrame(Depth::Float, 64, 36);
    // The output starts at 0.5, unlike the input's colour, so the last check can show that the
    // failed render wrote nothing there. 0.5 is exact in float, which allows an equality test.
    const auto output = opaqueFrame(Depth::Float, 64, 36, 0.5);
    EXPECT_EQ(hostapi::kErrBadCallbackParam, session->render(input.get(), *output));
    EXPECT_STREQ("Couldn't load kPFWorldSuite.", session->out().returnMessage);
    EXPECT_EQ(0.5, output->channel(30, 30, 1));
}

TEST_F(RenderTest, UserCancelEndsTheRenderWithItsNumber)
{
    setUpInstance();
    session->progressAnswer = [](std::int32_t, std::int32_t) { return hostapi::kErrUserCancel; };
    const auto input = opaqueFrame(Depth::Bits8, 64, 36);
    renderOver(*input, hostapi::kErrUserCancel);
    // A cancel is final: a single report means no second pass was started, unlike the ordinary
    // error in the next test.
    EXPECT_EQ(1u, session->progressReports.size());
}

TEST_F(RenderTest, WithTheGpuSwitchedOffAFailingPassRunsOnceMoreOnTheCpu)
{
    // Declared before set-up so that the variable is already in place when the instance is made;
    // it holds until the end of the test body.
    const testing_support::ScopedEnv gpuOff("ORVANE_GPU", "off");
    setUpInstance();
    // An ordinary error instead of a user cancel. It is returned at every report, so the second
    // pass fails as well and the number reaches the caller.
    session->progressAnswer = [](std::int32_t, std::int32_t) { return 1; };
    const auto input = opaqueFrame(Depth::Bits8, 64, 36);
    renderOver(*input, 1);
    // Each pass stops at its first report: the pass and the last one.
    EXPECT_EQ(2u, session->progressReports.size());
}

TEST_F(RenderTest, ARetryStartsAgainFromTheInput)
{
    const testing_support::ScopedEnv gpuOff("ORVANE_GPU", "off");
    setUpInstance();
    const auto input = opaqueFrame(Depth::Bits8, 64, 36);
    // The reference picture is rendered before the callback is installed, so its reports are not
    // counted below.
    const auto clean = renderOver(*input);
    // The first pass fails after drawing its first element; the retry must
    // not draw that element a second time over the first.
    int reports = 0;
    // Only the second report fails. The count runs on into the retry, whose reports are the third
    // and later, so the retry completes and the render succeeds.
    session->progressAnswer = [&](std::int32_t, std::int32_t) { return ++reports == 2 ? 1 : 0; };
    const auto retried = renderOver(*input);
    EXPECT_TRUE(samePixels(*clean, *retried));
}

TEST_F(RenderTest, InputSmallerOrOffsetIsPlacedAndCropped)
{
    setUpInstanceWith(*hiddenElementFlare());
    Frame input(Depth::Bits8, 20, 20);
    for (std::int32_t y = 0; y < 20; ++y) {
        for (std::int32_t x = 0; x < 20; ++x) {
            input.setChannel(x, y, 0, 1.0);
            // Each pixel stores its own coordinates, x in channel 1 and y in channel 2. Read back
            // as raw 8-bit values, they tell which input pixel landed where.
            input.setChannel(x, y, 1, x / 255.0);
            input.setChannel(x, y, 2, y / 255.0);
        }
    }
    // A layer reaching past the frame's top-left corner is cropped to it.
    session->in().outputOriginX = -10;
    session->in().outputOriginY = -10;
    Frame output(Depth::Bits8, 20, 20);
    ASSERT_EQ(hostapi::kErrNone, session->render(&input, output));
    // With an origin of -10, output pixel (0, 0) shows input pixel (10, 10), and (9, 9) shows the
    // input's last one, (19, 19).
    EXPECT_EQ(10, output.raw8(0, 0, 1));
    EXPECT_EQ(10, output.raw8(0, 0, 2));
    EXPECT_EQ(19, output.raw8(9, 9, 1));
    // Pixel (10, 10) lies past the shifted input in both directions, (19, 0) in x alone. Both must
    // be cleared in all channels, alpha included.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(0, output.raw8(10, 10, c)) << c;
        EXPECT_EQ(0, output.raw8(19, 0, c)) << c;
    }

    // A smaller layer placed inside leaves transparent black around it.
    session->in().outputOriginX = 5;
    session->in().outputOriginY = 5;
    Frame larger(Depth::Bits8, 40, 40);
    ASSERT_EQ(hostapi::kErrNone, session->render(&input, larger));
    // The input now covers 5 to 24 in both directions. The checks sit on both sides of each edge:
    // 4 is outside, 5 and 24 are inside, 25 is outside.
    EXPECT_EQ(0, larger.raw8(4, 4, 0));
    EXPECT_EQ(255, larger.raw8(5, 5, 0));
    EXPECT_EQ(19, larger.raw8(24, 24, 1));
    EXPECT_EQ(0, larger.raw8(25, 25, 0));

    // A layer placed beyond the last representable pixel covers nothing.
    session->in().outputOriginX = std::numeric_limits<std::int32_t>::max() - 5;
    // The right edge would be at the largest 32-bit value - 5 + 20, which no longer fits in 32
    // bits, so a plain sum of origin and width would overflow.
    session->in().outputOriginY = 0;
    // Starts out opaque, so zeros afterwards prove that the render cleared the frame.
    const auto beyond = opaqueFrame(Depth::Bits8, 20, 20);
    ASSERT_EQ(hostapi::kErrNone, session->render(&input, *beyond));
    EXPECT_EQ(0, beyond->raw8(0, 0, 0));
    EXPECT_EQ(0, beyond->raw8(19, 19, 0));
}

TEST_F(RenderTest, LocationLayerPlacesTheLightAtItsCentre)
{
    session->scene().layers.push_back({"Spot", "", 100, 60, 5, 0, 0});
    // A spot of radius 5 around (-100, -100) lies wholly outside the layer, which leaves the layer
    // without any alpha.
    session->scene().layers.push_back({"Empty", "", -100, -100, 5, 0, 0});
    setUpInstance();
    const auto input = opaqueFrame(Depth::Bits8, 200, 120);
    set("Light Source Location", "100,60");
    const auto atPoint = renderOver(*input);
    set("Light Source Location", "30,30");
    set("Location Layer", "Spot");
    // The point parameter now says (30, 30), so a match with the render at (100, 60) can only come
    // from the layer's centre.
    const auto fromLayer = renderOver(*input);
    EXPECT_TRUE(samePixels(*atPoint, *fromLayer));

    // A layer without any alpha leaves the location to the point parameter.
    set("Location Layer", "Empty");
    const auto fallback = renderOver(*input);
    set("Location Layer", "none");
    EXPECT_TRUE(samePixels(*renderOver(*input), *fallback));
}

TEST_F(RenderTest, FloatObscurationLayerWithoutNumbersIsSampledSafely)
{
    // A float layer holding NaN, as a float composition may.
    const testing_support::TempDir dir;
    Frame smoke(Depth::Float, 16, 16);
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            for (int c = 0; c < 4; ++c) {
                smoke.setChannel(x, y, c, std::numeric_limits<double>::quiet_NaN());
            }
        }
    }
    std::string error;
    ASSERT_TRUE(standin::writeImage(smoke, (dir / "smoke.tif").string(), error)) << error;
    // The scene holds only the path of the image, so the temporary directory is declared first and
    // lasts until the renders are done.
    session->scene().layers.push_back({"Smoke", (dir / "smoke.tif").string(), 0, 0, 0, 0, 0});
    setUpInstance();
    set("Obscuration Layer", "Smoke");
    set("Light Source Location", "8,8");
    const auto input = opaqueFrame(Depth::Float, 32, 32);
    const auto output = renderOver(*input);
    // Checks the pixel under the light, which lies within the 16 by 16 layer of NaN values.
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(std::isfinite(output->channel(8, 8, c))) << c;
    }
}

TEST_F(RenderTest, DepthProjectsThroughTheDefaultCamera)
{
    // The size factor is 1000 / (1000 + 1000) = 0.5. From the centre at x 200, the light's offset
    // of 100 shrinks to 50, giving 250; y is already at the centre and stays 100.
    session->scene().defaultCameraDistance = 1000.0;
    setUpInstance();
    const auto input = opaqueFrame(Depth::Bits8, 400, 200);
    // (300, 100) at Z 1000, seen from 1000 in front of the frame's centre,
    // lands half-way to the centre at half the size.
    set("Light Source Location", "300,100");
    set("Light Source Z Location", "1000");
    const auto projected = renderOver(*input);
    set("Light Source Location", "250,100");
    set("Light Source Z Location", "0");
    set("Scale", "0.5");
    EXPECT_TRUE(samePixels(*renderOver(*input), *projected));
}

TEST_F(RenderTest, DepthProjectsThroughTheSceneCamera)
{
    standin::SceneCamera camera;
    // The last row is the camera's position, (300, 100, -1000). The light at Z 1000 is 2000 away,
    // so a focal length of 1000 halves its size.
    camera.matrix = hostapi::Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 300, 100, -1000, 1}};
    camera.focal = 1000.0;
    session->scene().camera = camera;
    setUpInstance();
    const auto input = opaqueFrame(Depth::Bits8, 400, 200);
    set("Light Source Location", "300,100");
    set("Light Source Z Location", "1000");
    const auto projected = renderOver(*input);
    // The camera looks straight at the light: it lands on the frame's centre.
    set("Light Source Location", "200,100");
    set("Light Source Z Location", "0");
    set("Scale", "0.5");
    EXPECT_TRUE(samePixels(*renderOver(*input), *projected));
}

TEST_F(RenderTest, UnMultWithoutGlobalTablesFails)
{
    setUpInstance();
    set("UnMult", "on");
    const auto input = opaqueFrame(Depth::Bits8, 32, 32);
    // This render succeeds, which ties the later failure to the global set-down and not to the
    // parameter.
    renderOver(*input);
    ASSERT_EQ(hostapi::kErrNone, session->globalSetdown());
    renderOver(*input, hostapi::kErrInternalDamage);
}

TEST_F(RenderTest, ShortParameterArrayIsReadWithinItsBounds)
{
    setUpInstance();
    const auto input = opaqueFrame(Depth::Bits8, 32, 32);
    Frame output(Depth::Bits8, 32, 32);
    // Zeroed first, then filled with only the type and the world, as this one entry is all the
    // effect is given.
    hostapi::ParamDef inputParam{};
    inputParam.type = hostapi::ParamType::Layer;
    inputParam.u.layer.world = input->world();
    // The array really has just one entry, so reading a second parameter would go past its end.
    hostapi::ParamDef* params[] = {&inputParam};
    const std::int32_t declared = session->in().paramCount;
    session->in().paramCount = 1;
    // Every other parameter reads as 0: a scale of 0 draws nothing.
    EXPECT_EQ(hostapi::kErrNone, session->send(hostapi::Command::Render, params, &output.world()));
    // Put back before the checks end, so that later commands on this session see the true count
    // again.
    session->in().paramCount = declared;
    EXPECT_TRUE(samePixels(*input, output));
}

TEST_F(RenderTest, SmartRenderOfAnEmptyLayerDrawsOverOpaqueBlack)
{
    setUpInstanceWith(*hiddenElementFlare());
    Frame output(Depth::Float, 16, 8);
    // A null input stands for the empty layer, so the background must come from the effect itself.
    ASSERT_EQ(hostapi::kErrNone, session->smartRender(nullptr, output));
    for (std::int32_t y = 0; y < 8; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(1.0, output.channel(x, y, 0));
            ASSERT_EQ(0.0, output.channel(x, y, 1));
        }
    }
}

TEST_F(RenderTest, SmartRenderGivesBackEverythingWhenItFails)
{
    setUpInstanceWith(*hiddenElementFlare());
    Frame output(Depth::Bits8, 16, 8);
    // No world suite: no substitute frame; no fill suite: the frame is made,
    // then filling it fails. Either way the command fails rather than
    // report an output nothing was drawn into, and the frame and every
    // parameter are given back.
    for (const char* missing : {"PF World Suite", "PF Fill Matte Suite"}) {
        // Replaces the whole set, so the suite removed in the previous round is available again.
        session->missingSuites = {missing};
        EXPECT_EQ(hostapi::kErrBadCallbackParam, session->smartRender(nullptr, output)) << missing;
        EXPECT_EQ(0u, session->liveEffectWorlds()) << missing;
        EXPECT_EQ(0, session->outstandingCheckouts()) << missing;
    }
    session->missingSuites.clear();
    // The same session and frame render normally once the suites are back: the failures left
    // nothing behind that blocks the next render.
    EXPECT_EQ(hostapi::kErrNone, session->smartRender(nullptr, output));
}

} // namespace
} // namespace effecttest
