// The dialog command with the effect linked into the test and a stand-in
// editor in place of the real one: what it hands the editor, what it takes
// back, and Premiere Pro's cached frame.

#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"
#include "host/EditorLaunch.h"
#include "host/EntryPoint.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/frame/LayerBuffer.h"
#include "host/params/EffectParams.h"
#include "host/state/EffectGlobals.h"
#include "host/state/ORVBufferDesc.h"
#include "host/state/SequenceData.h"
#include "tools/host/Frame.h"
#include "tools/host/HostSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace {

/// What the stand-in editor saw and what it does to the flare.
struct EditorCall {
    // Stays 0 when the command gives up before it opens the editor.
    int calls = 0;
    // Kept for comparing addresses only; the tests don't read through it once the command has
    // returned.
    QFFlareRecord* flare = nullptr;
    void* hostWindow = nullptr;
    // -1 stands for "no frame passed", because 0 is a format code of its own.
    std::int32_t frameFormat = -1;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    // The first two rows are copied during the call, so the tests don't depend on how long the
    // frame's pixels live.
    std::vector<std::uint8_t> frameRow0;
    std::vector<std::uint8_t> frameRow1;
    float pixelAspect = 0.0f;
    EditorLaunchOptions options;
    bool asyncPreview = false;
    /// The user's edits; `accept` is what OK or Cancel says.
    std::function<void(QFFlareRecord&)> edit;
    // Doesn't hold back `edit`: the edits are made either way, and this only decides whether they
    // are reported.
    bool accept = true;
};

EditorCall* currentCall = nullptr;

// Records its arguments first, then edits the flare, then reports the outcome. The outcome travels
// through *changed alone: it is set to true on OK and left as it was on Cancel, while the return
// value is false in both cases.
bool standInEditor(void* hostWindow, QFFlareRecord* flare, const ORVBufferDesc* frame,
                   const EditorLaunchOptions* options, bool* changed, bool asyncPreview)
{
    EditorCall& call = *currentCall;
    ++call.calls;
    call.flare = flare;
    call.hostWindow = hostWindow;
    call.options = *options;
    call.asyncPreview = asyncPreview;
    if (frame != nullptr) {
        call.frameFormat = frame->format;
        call.frameWidth = frame->width;
        call.frameHeight = frame->height;
        call.pixelAspect = frame->pixelAspect;
        // A frame can arrive without pixels, as in Premiere Pro before the first render, and then
        // the row copies stay empty.
        if (frame->hasPixels()) {
            // The visible part of a row only, 720 × 4 = 2880 bytes for 8-bit ARGB. The second row
            // is found with rowBytes() instead, which may be larger than that.
            const auto rowLength = static_cast<std::size_t>(frame->width * ORVBufferDesc::bytesPerPixel(frame->format));
            call.frameRow0.assign(frame->pixels, frame->pixels + rowLength);
            if (frame->height > 1) {
                const std::uint8_t* second = frame->pixels + frame->rowBytes();
                call.frameRow1.assign(second, second + rowLength);
            }
        }
    }
    if (flare != nullptr && call.edit) {
        call.edit(*flare);
    }
    if (call.accept && changed != nullptr) {
        *changed = true;
    }
    return false;
}

// Goes through the real writer, so an instance set up from these bytes also depends on writer and
// reader agreeing.
std::vector<std::uint8_t> presetBytes(const QFFlareRecord& flare)
{
    std::ostringstream stream(std::ios::binary);
    FlareStreamWriter writer{stream};
    EXPECT_TRUE(writeFlare(flare, writer));
    const std::string bytes = stream.str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::unique_ptr<QFFlareRecord> twoElementFlare()
{
    auto flare = std::make_unique<QFFlareRecord>();
    setElementDefaults(kQFGlowBall, flare->elements[0]);
    setElementDefaults(kQFDisc, flare->elements[1]);
    flare->count = 2;
    return flare;
}

/// Gives element `index` a sprite image whose bytes count up from `seed`.
void giveSprite(QFElementRecord& element, int width, int height, std::uint8_t seed)
{
    // Frees the previous block, whose pointer is overwritten below.
    element.releaseImage();
    const std::size_t bytes = static_cast<std::size_t>(width * height * 4);
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(bytes));
    for (std::size_t i = 0; i < bytes; ++i) {
        // Steps of 7 that wrap at 256: seed 11 gives 11, 18, 25 and so on. The same size and seed
        // give the same bytes again, which lets a test rebuild the expected image.
        pixels[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    element.image = QFElementImage{kImageFormatBGRA, width, height, width * 4, pixels};
}

class DialogCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        currentCall = &call;
        setFlareEditorEntry(&standInEditor);
        startSession({});
    }
    void TearDown() override
    {
        // The leak counts mean something only after teardown(), when the effect has had its chance
        // to give back its handles and checkouts.
        if (session) {
            session->teardown();
            EXPECT_EQ(session->liveHandles(), 0u);
            EXPECT_EQ(session->outstandingCheckouts(), 0);
        }
        session.reset();
        setFlareEditorEntry(nullptr);
        currentCall = nullptr;
    }
    // Replaces the current session, for instance to run as another host. Call it before any set-up
    // command, since only the last session goes through the teardown and leak checks.
    void startSession(standin::SessionOptions options)
    {
        // Destroys the old session first; the assignment alone would build the new one while the
        // old still exists.
        session.reset();
        session = std::make_unique<standin::HostSession>(&EntryPointFunc, options);
    }
    // Runs the commands in the order the effect needs: global set-up, parameters, then the
    // sequence data from preset bytes. A failed ASSERT leaves only this helper, and the test
    // continues.
    void setUpInstanceWith(const QFFlareRecord& flare)
    {
        ASSERT_EQ(session->globalSetup(), hostapi::kErrNone);
        ASSERT_EQ(session->paramsSetup(), hostapi::kErrNone);
        ASSERT_EQ(session->sequenceResetupFromPreset(presetBytes(flare)), hostapi::kErrNone);
    }
    /// The instance's live flare.
    const QFFlareRecord& instanceFlare()
    {
        // The handle must hold live sequence data, not preset bytes, as the block is read as a
        // SequenceFlareData. The reference returned points into that block after it is unlocked,
        // so fetch it again after each command that may replace the data.
        const auto* live = reinterpret_cast<const SequenceFlareData*>(
            session->in().utils->lockHandle(session->in().sequenceData));
        session->in().utils->unlockHandle(session->in().sequenceData);
        return live->flare;
    }

    // New for each test, because GoogleTest creates a fixture object per test.
    EditorCall call;
    std::unique_ptr<standin::HostSession> session;
};

TEST_F(DialogCommandTest, OkHandsTheEditedFlareBackAsTheInstancesOwnCopy)
{
    setUpInstanceWith(*twoElementFlare());
    standin::Frame input(standin::Depth::Bits8, 320, 240);
    // Sets channel 1 (red) of pixel (1, 0) to full, which the editor should see as 255 at byte 4 ×
    // 1 + 1 = 5 of the first row.
    input.setChannel(1, 0, 1, 1.0);
    // Adds a third element with an image, so the way back has to carry a larger count and a pixel
    // block as well as a changed number.
    call.edit = [](QFFlareRecord& flare) {
        flare.elements[0].brightness = 2.5f;
        setElementDefaults(kQFImageSprite, flare.elements[2]);
        giveSprite(flare.elements[2], 5, 3, 11);
        flare.count = 3;
    };

    EXPECT_EQ(session->doDialog(&input), hostapi::kErrNone);
    ASSERT_EQ(call.calls, 1);
    EXPECT_EQ(call.hostWindow, effectGlobals().hostMainWindow);
    EXPECT_TRUE(call.asyncPreview);
    EXPECT_EQ(call.options.hostRange16, 1);
    EXPECT_EQ(call.frameFormat, ORVBufferDesc::kArgb8);
    EXPECT_EQ(call.frameWidth, 320);
    EXPECT_EQ(call.frameHeight, 240);
    EXPECT_EQ(call.frameRow0[4 * 1 + 1], 255); // red of pixel (1, 0), alpha first
    EXPECT_NE(session->out().flags & hostapi::kOutForceRerender, 0u);

    // The editor worked on a copy of its own, not inside the host's handle.
    const QFFlareRecord& flare = instanceFlare();
    EXPECT_NE(call.flare, &flare);
    ASSERT_EQ(flare.count, 3);
    EXPECT_EQ(flare.elements[0].brightness, 2.5f);
    QFElementRecord expected;
    // Same size and seed as in the edit, hence the same 60 bytes.
    giveSprite(expected, 5, 3, 11);
    ASSERT_NE(flare.elements[2].image.imagePixels, nullptr);
    EXPECT_EQ(std::memcmp(flare.elements[2].image.imagePixels, expected.image.imagePixels, 5 * 3 * 4), 0);
}

TEST_F(DialogCommandTest, CancelLeavesTheInstanceUntouchedWhateverTheEditorDid)
{
    setUpInstanceWith(*twoElementFlare());
    // The raw bytes of the handle also cover the pointers inside it, so a replaced image block
    // would show as well as a changed value.
    const std::vector<std::uint8_t> before = session->bytesOf(session->in().sequenceData);
    call.accept = false;
    call.edit = [](QFFlareRecord& flare) {
        flare.elements[1].scale = 9.0f;
        flare.count = 1;
    };
    EXPECT_EQ(session->doDialog(nullptr), hostapi::kErrNone);
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(session->bytesOf(session->in().sequenceData), before);
    // A rerender is requested on Cancel too.
    EXPECT_NE(session->out().flags & hostapi::kOutForceRerender, 0u);
}

// Global and parameter set-up have run, but no sequence command has. The command must then fail
// with a message before it reaches the editor.
TEST_F(DialogCommandTest, WithoutLiveSequenceDataTheEditorDoesNotOpen)
{
    ASSERT_EQ(session->globalSetup(), hostapi::kErrNone);
    ASSERT_EQ(session->paramsSetup(), hostapi::kErrNone);
    EXPECT_EQ(session->doDialog(nullptr), hostapi::kErrInternalDamage);
    EXPECT_EQ(call.calls, 0);
    EXPECT_STREQ(session->out().returnMessage, "Flare invoked without globals");
}

TEST_F(DialogCommandTest, LaunchValuesComeFromTheLocationAndScaleOrTheCentre)
{
    setUpInstanceWith(*twoElementFlare());
    std::string error;
    ASSERT_TRUE(session->setValue("Light Source Location", "80,60", error)) << error;
    ASSERT_TRUE(session->setValue("Scale", "2", error)) << error;
    standin::Frame input(standin::Depth::Bits8, 320, 240);
    session->doDialog(&input);
    // The location is handed over as a fraction of the layer: 80 / 320 and 60 / 240 are both 0.25.
    EXPECT_FLOAT_EQ(call.options.locationX, 0.25f);
    EXPECT_FLOAT_EQ(call.options.locationY, 0.25f);
    EXPECT_FLOAT_EQ(call.options.scale, 2.0f);

    // A layer of width 0: the centre at scale 1.
    session->in().width = 0;
    session->doDialog(nullptr);
    EXPECT_EQ(call.options.locationX, 0.5f);
    EXPECT_EQ(call.options.locationY, 0.5f);
    EXPECT_EQ(call.options.scale, 1.0f);
}

TEST_F(DialogCommandTest, PremiereShowsTheCachedFieldsAndAlwaysChangesTheDummyParameter)
{
    // Replaces the session from SetUp while nothing has been set up in it yet.
    startSession({hostapi::kAppPremierePro});
    setUpInstanceWith(*twoElementFlare());

    // No render yet: the editor gets a frame without pixels.
    session->doDialog(nullptr);
    EXPECT_EQ(call.frameWidth, 0);
    EXPECT_TRUE(call.frameRow0.empty());

    standin::Frame input(standin::Depth::Bits8, 720, 243);
    standin::Frame output(standin::Depth::Bits8, 720, 243);
    input.setChannel(3, 0, 1, 1.0);  // row 0: red at x = 3
    input.setChannel(5, 1, 2, 1.0);  // row 1: green at x = 5
    // Rendering with a field set makes the effect cache the 243 rows doubled, 2 × 243 = 486. The
    // dialog below passes no input frame, so its picture can only come from this cache.
    session->in().field = 1;
    ASSERT_EQ(session->render(&input, output), hostapi::kErrNone);
    EXPECT_EQ(effectGlobals().cachedHostFrame.height, 486);
    EXPECT_TRUE(effectGlobals().cachedFrameRowsDoubled);

    const double dummyBefore = session->value(kParamDummy).u.floatSlider.value;
    // Leaves only the updates that follow the dialogs for the check further down.
    session->uiUpdates.clear();
    session->doDialog(nullptr);
    EXPECT_EQ(call.frameWidth, 720);
    // The editor gets the 243 rows of the field again, not the 486 of the cache.
    EXPECT_EQ(call.frameHeight, 243);
    ASSERT_EQ(call.frameRow0.size(), 720u * 4u);
    EXPECT_EQ(call.frameRow0[3 * 4 + 1], 255);
    EXPECT_EQ(call.frameRow1[5 * 4 + 2], 255);
    // Red at x = 3 belongs to row 0 only. Finding it here would mean that the second row is the
    // doubled copy of the first and not the next row of the field.
    EXPECT_EQ(call.frameRow1[3 * 4 + 1], 0);

    const double dummy = session->value(kParamDummy).u.floatSlider.value;
    // The value has to differ after each dialog, stay within 0 to 1 and carry the change flag; the
    // second dialog below must move it again.
    EXPECT_NE(dummy, dummyBefore);
    EXPECT_GE(dummy, 0.0);
    EXPECT_LE(dummy, 1.0);
    EXPECT_NE(session->value(kParamDummy).changeFlags & hostapi::kChangeValue, 0);
    session->doDialog(nullptr);
    EXPECT_NE(session->value(kParamDummy).u.floatSlider.value, dummy);

    // The next parameter-UI update does nothing; the one after works again.
    ASSERT_EQ(session->updateParamsUI(), hostapi::kErrNone);
    EXPECT_TRUE(session->uiUpdates.empty());

    // Global set-down frees the cache.
    session->globalSetdown();
    EXPECT_FALSE(effectGlobals().cachedHostFrame.hasPixels());
}

TEST(ORVBufferDesc, BytesPerPixelByFormatCode)
{
    // Codes without a size of their own, such as 18 and -1, count as 4 bytes.
    const std::vector<std::pair<std::vector<int>, int>> table = {
        {{0}, 3}, {{4, 7}, 6}, {{5, 6, 8, 9}, 8}, {{10}, 12}, {{11, 12, 17}, 16},
        {{13}, 1}, {{14, 15}, 2}, {{1, 2, 3, 16, 18, -1}, 4},
    };
    for (const auto& [formats, bytes] : table) {
        for (const int format : formats) {
            EXPECT_EQ(ORVBufferDesc::bytesPerPixel(format), bytes) << format;
        }
    }
    ORVBufferDesc fresh;
    EXPECT_EQ(fresh.valueScale, 1.0f);
    EXPECT_EQ(fresh.pixelAspect, 1.0f);
    EXPECT_EQ(fresh.rangeLow, -1000.0f);
    EXPECT_EQ(fresh.rangeHigh, 1000.0f);
}

TEST(TempFrameBuffer, KeepsItsBlockForTheSameShapeAndRefusesNoneOrTooMuch)
{
    TempFrameBuffer buffer;
    ASSERT_TRUE(buffer.allocate(4, 3, ORVBufferDesc::kArgbFloat));
    // The stride counts pixels and rowBytes() counts bytes: 4 pixels of 16 bytes make 64.
    EXPECT_EQ(buffer.stride, 4);
    EXPECT_EQ(buffer.rowBytes(), 64);
    const std::uint8_t* block = buffer.pixels;
    EXPECT_TRUE(buffer.allocate(4, 3, ORVBufferDesc::kArgbFloat));
    // The same address shows that a repeated request with equal size and format doesn't allocate
    // again.
    EXPECT_EQ(buffer.pixels, block);
    ASSERT_TRUE(buffer.allocate(4, 3, ORVBufferDesc::kArgb8));
    EXPECT_EQ(buffer.rowBytes(), 16);

    // An empty width, a negative height, and 65536 × 65536 pixels, whose count of 2^32 no longer
    // fits into 32 bits. A refusal also gives up the block held before and resets the size to 0.
    for (const auto& [width, height] : {std::pair{0, 3}, std::pair{3, -1}, std::pair{65536, 65536}}) {
        EXPECT_FALSE(buffer.allocate(width, height, ORVBufferDesc::kArgb8));
        EXPECT_EQ(buffer.pixels, nullptr);
        EXPECT_EQ(buffer.width, 0);
        EXPECT_EQ(buffer.height, 0);
    }
}

TEST(CheckoutLayerBuffer, DescribesBottomUpRowsFromTheLowestRowAndRefusesShortRows)
{
    standin::HostSession session(&EntryPointFunc);
    session.in().pixelAspectRatio = {2, 1};
    std::vector<std::uint8_t> pixels(4 * 3 * 5);
    hostapi::World world{};
    world.width = 3;
    world.height = 5;
    world.rowBytes = -12;
    // With a row step of -12 the top row starts at byte 48 and the lowest at 48 - 4 × 12 = 0. The
    // description is expected to start there, with a positive step of 12 bytes or 3 pixels.
    world.data = pixels.data() + 4 * 12; // the top row is the last in memory

    PluginHost_AE_Impl host(session.in(), session.out(), nullptr, nullptr);
    ORVBufferDesc desc;
    bool bottomUp = false;
    ASSERT_EQ(checkoutLayerBuffer(host, world, desc, true, bottomUp), hostapi::kErrNone);
    EXPECT_TRUE(bottomUp);
    EXPECT_EQ(desc.pixels, pixels.data());
    EXPECT_EQ(desc.rowBytes(), 12);
    EXPECT_EQ(desc.stride, 3);
    EXPECT_EQ(desc.pixelAspect, 2.0f);

    // 3 pixels of 4 bytes need 12 bytes, so a row of 8 is too short. The call still returns
    // kErrNone; the refusal shows only in the null pixel pointer, which callers have to check.
    world.rowBytes = 8;
    world.data = pixels.data();
    ASSERT_EQ(checkoutLayerBuffer(host, world, desc, true, bottomUp), hostapi::kErrNone);
    EXPECT_EQ(desc.pixels, nullptr);
}

} // namespace
