// The effect-controls field of "Light Source Naming" and its naming dialog,
// driven through the module as a host drives them: draw and click events,
// the drawing suites, and the dialog answered like a user.

#include "../EffectFixture.h"

#include "toolkit/text/BuiltinLabelFont.h"
#include "toolkit/text/Labeler.h"
#include "tools/host/DialogAnswerer.h"

#include <glib.h>

#include <cstring>
#include <string>

namespace effecttest {
namespace {

// The parameter index handed to draw, click and value(); the tests use 4 when they need some other
// parameter.
constexpr std::int32_t kNaming = 5;
constexpr const char* kTitle = "ORV: Edit Light Source Name";
// Left, top, right, bottom: 110 - 10 gives a field 100 wide and 38 - 20 one 18 high, the size the
// drawn image must have.
constexpr hostapi::Rect kArea{10, 20, 110, 38};

/// A BGRA pixel of a drawn image.
std::uint32_t pixelAt(const standin::DrawnImage& image, int x, int y)
{
    // Rows are taken as packed without padding, so pixel (99, 0) of a 100-wide image starts at
    // byte 396. Nothing checks the range; x and y must lie inside the image.
    const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    // Gives 0xAARRGGBB: the bytes 31 30 2F FF read as 0xFF2F3031. Each byte is widened before its
    // shift, since an alpha of 0x80 or more would not fit a signed int once shifted by 24.
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// Measured with the built-in label font instead of fixed numbers, so the expected underline
// follows the font's own metrics.
int labelWidth(const char* text)
{
    Labeler labeler;
    labeler.font = builtinLabelFont();
    return labeler.textWidth(text);
}

// Gives each test an instance that is already set up, and makes each one also a leak check through
// TearDown.
class LightNameFieldTest : public EffectTest {
protected:
    void SetUp() override
    {
        // The accessibility bridge needs a session bus the test display
        // does not have.
        g_setenv("NO_AT_BRIDGE", "1", FALSE);
        // Comes after the variable is set, so whatever the base set-up starts already sees it.
        EffectTest::SetUp();
        setUpInstance();
    }
    void TearDown() override
    {
        // Counted before the base tear-down, while the session is still there to ask.
        EXPECT_EQ(session->panel.liveImages(), 0);
        EXPECT_EQ(session->panel.heldSuites(), 0);
        EffectTest::TearDown();
    }

    // Reads the name straight from the parameter's 72-byte block: it starts at byte 4 and takes up
    // to 64 bytes. A block of another size fails the test and gives an empty string, so nothing is
    // read past its end.
    std::string storedName()
    {
        const std::vector<std::uint8_t> bytes = session->bytesOf(session->value(kNaming).u.arbitrary.value);
        EXPECT_EQ(bytes.size(), 72u);
        if (bytes.size() != 72) {
            return {};
        }
        // The length is bounded by the field, so a name that fills all 64 bytes without a
        // terminating zero still ends there.
        return std::string(reinterpret_cast<const char*>(bytes.data() + 4),
                           strnlen(reinterpret_cast<const char*>(bytes.data() + 4), 64));
    }

    // Opens the main window that the naming dialog is expected to be transient for; it needs a
    // display.
    void requireHostWindow() { ASSERT_NE(session->panel.openMainWindow(), nullptr) << "run under xvfb-run"; }
};

TEST_F(LightNameFieldTest, ADrawEventGivesOneImageOfTheFieldAtTheEventsArea)
{
    std::uint32_t flags = 0;
    ASSERT_EQ(session->panel.draw(*session, kNaming, kArea, &flags), hostapi::kErrNone);
    EXPECT_EQ(flags & hostapi::kEventHandled, hostapi::kEventHandled);
    ASSERT_EQ(session->panel.drawnImages.size(), 1u);
    const standin::DrawnImage& image = session->panel.drawnImages[0];
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(image.height, 18);
    EXPECT_EQ(image.x, 10.0f);
    EXPECT_EQ(image.y, 20.0f);
    EXPECT_EQ(image.opacity, 1.0f);
    EXPECT_EQ(image.layout, hostapi::kPixelLayoutBgraStraight);

    // The panel's colour (the high byte of each host channel), opaque.
    const std::uint32_t background = 0xFF2F3031;
    const std::uint32_t text = 0xFFBF8C00;
    // Both corners lie clear of the name, which starts at column 2, and of the underline on row
    // 13.
    EXPECT_EQ(pixelAt(image, 99, 0), background);
    EXPECT_EQ(pixelAt(image, 0, 17), background);
    // The dotted underline on row 13 under "Light": every second pixel.
    const int width = labelWidth("Light");
    // A width of zero would make the loop below expect no dots at all and pass on a missing
    // underline.
    ASSERT_GT(width, 10);
    for (int x = 0; x < 100; ++x) {
        // With a width of 25 the dots fall on the even columns 2 to 26, 13 in all.
        const bool dot = x >= 2 && x < 2 + width && x % 2 == 0;
        EXPECT_EQ(pixelAt(image, x, 13), dot ? text : background) << x;
    }
    // The name is drawn in the text colour above its underline.
    int inked = 0;
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 100; ++x) {
            inked += pixelAt(image, x, y) != background ? 1 : 0;
            // Ink may reach one column past the measured width, column 2 + width, but no further.
            EXPECT_TRUE((x >= 2 && x < 3 + width) || pixelAt(image, x, y) == background) << x << "," << y;
        }
    }
    EXPECT_GT(inked, 20);
}

TEST_F(LightNameFieldTest, DrawEventsOfOtherParametersAndOtherEventsDrawNothing)
{
    std::uint32_t flags = 0;
    EXPECT_EQ(session->panel.draw(*session, 4, kArea, &flags), hostapi::kErrNone);
    EXPECT_EQ(flags, 0u);
    // Empty and inverted areas from the host draw nothing.
    EXPECT_EQ(session->panel.draw(*session, kNaming, hostapi::Rect{5, 5, 5, 30}, &flags), hostapi::kErrNone);
    EXPECT_EQ(session->panel.draw(*session, kNaming, hostapi::Rect{50, 50, 10, -20}, &flags), hostapi::kErrNone);
    // The width here is 2^32 - 1, which a signed 32-bit subtraction cannot hold, so the area has
    // to be refused without relying on that difference.
    EXPECT_EQ(session->panel.draw(*session, kNaming, hostapi::Rect{INT32_MIN, 0, INT32_MAX, 18}, &flags),
              hostapi::kErrNone);
    EXPECT_TRUE(session->panel.drawnImages.empty());
    hostapi::EventExtra other{};
    other.eventType = 3;
    other.paramIndex = kNaming;
    EXPECT_EQ(session->event(other), hostapi::kErrNone);
    EXPECT_EQ(other.outFlags, 0u);
    EXPECT_TRUE(session->panel.drawnImages.empty());
}

TEST_F(LightNameFieldTest, OlderHostsGiveTheBackgroundColourAndPremiereStaysGrey)
{
    struct Case {
        standin::SessionOptions options;
        std::uint32_t background;
    };
    // The first two cases sit on either side of a version step: minor version 13 still gets the
    // older grey, 14 the darker panel colour.
    const Case cases[] = {
        {{hostapi::kAppAfterEffects, 12, 13}, 0xFF404142},
        {{hostapi::kAppAfterEffects, 12, 14}, 0xFF2F3031},
        {{hostapi::kAppPremierePro, 13, 28}, 0xFF585858},
    };
    for (const Case& c : cases) {
        startSession(c.options);
        setUpInstance();
        ASSERT_EQ(session->panel.draw(*session, kNaming, kArea), hostapi::kErrNone);
        ASSERT_EQ(session->panel.drawnImages.size(), 1u);
        EXPECT_EQ(pixelAt(session->panel.drawnImages[0], 99, 0), c.background) << c.options.versionMinor;
        EXPECT_EQ(session->panel.heldSuites(), 0);
        session->teardown();
    }
}

TEST_F(LightNameFieldTest, MissingSuitesLeaveThePanelUndrawnAndGiveBackWhatWasHad)
{
    struct Case {
        const char* missing;
        hostapi::Error result;
    };
    const Case cases[] = {
        {"PF Effect Custom UI Suite", hostapi::kErrNone}, // a failed draw is silent
        {"DRAWBOT Surface Suite", hostapi::kErrNone},
        {"DRAWBOT Path Suite", hostapi::kErrNone},
    };
    for (const Case& c : cases) {
        // Replaces the whole set, so exactly one suite is missing in each round.
        session->missingSuites = {c.missing};
        EXPECT_EQ(session->panel.draw(*session, kNaming, kArea), c.result) << c.missing;
        EXPECT_TRUE(session->panel.drawnImages.empty()) << c.missing;
        // Suites acquired before the missing one was asked for must have been released again.
        EXPECT_EQ(session->panel.heldSuites(), 0) << c.missing;
    }
    // Without the application suite the field is drawn grey and the event
    // reports the missing suite.
    session->missingSuites = {"PF AE App Suite"};
    EXPECT_EQ(session->panel.draw(*session, kNaming, kArea), hostapi::kErrBadCallbackParam);
    ASSERT_EQ(session->panel.drawnImages.size(), 1u);
    EXPECT_EQ(pixelAt(session->panel.drawnImages[0], 99, 0), 0xFF585858u);
    EXPECT_STREQ(session->out().returnMessage, "Failed to acquire PFAppSuite.");
    // Cleared so that the tear-down runs with every suite available.
    session->missingSuites.clear();
}

TEST_F(LightNameFieldTest, AClickAnsweredOkStoresTheNameAndFlagsTheChange)
{
    requireHostWindow();
    // Must exist before the click, which returns only once the modal dialog has been answered.
    const standin::DialogAnswerer answerer(kTitle, "Key");
    std::uint32_t flags = 0;
    ASSERT_EQ(session->panel.click(*session, kNaming, &flags), hostapi::kErrNone);
    // Fatal, because the seen dialog is dereferenced below.
    ASSERT_TRUE(answerer.seen()) << "the dialog never showed";
    EXPECT_EQ(storedName(), "Key");
    EXPECT_EQ(session->value(kNaming).changeFlags & hostapi::kChangeValue, hostapi::kChangeValue);
    EXPECT_EQ(flags, hostapi::kEventHandled | hostapi::kEventAlwaysUpdate | hostapi::kEventUpdateNow);
    EXPECT_EQ(session->panel.invalidations, 1);

    const standin::SeenDialog& seen = *answerer.seen();
    EXPECT_EQ(seen.fieldText, "Light");
    EXPECT_TRUE(seen.fieldAllSelected);
    EXPECT_TRUE(seen.fieldFocused);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.transientFor, session->panel.mainWindow());
    EXPECT_EQ(seen.pictureWidth, 620);
    EXPECT_EQ(seen.pictureHeight, 240);

    // The field shows the new name from then on.
    ASSERT_EQ(session->panel.draw(*session, kNaming, kArea), hostapi::kErrNone);
    const int width = labelWidth("Key");
    const standin::DrawnImage& image = session->panel.drawnImages.back();
    // Integer division finds the last dot and then the first column without one. For a width of 17
    // they are 2 + 16 = 18 and 2 + 18 = 20; for 16 they are 16 and 18. Together they show that the
    // underline has the new name's length.
    EXPECT_EQ(pixelAt(image, 2 + (width - 1) / 2 * 2, 13), 0xFFBF8C00u);
    EXPECT_NE(pixelAt(image, 2 + (width + 1) / 2 * 2, 13), 0xFFBF8C00u);
}

TEST_F(LightNameFieldTest, CancelChangesNothing)
{
    requireHostWindow();
    // No text stands for a user who cancels.
    const standin::DialogAnswerer answerer(kTitle, std::nullopt);
    std::uint32_t flags = 0;
    ASSERT_EQ(session->panel.click(*session, kNaming, &flags), hostapi::kErrNone);
    ASSERT_TRUE(answerer.seen());
    EXPECT_EQ(storedName(), "Light");
    EXPECT_EQ(session->value(kNaming).changeFlags, 0);
    // The same flags as after OK: the event counts as handled and asks for an update either way,
    // and only the change flag tells the two apart.
    EXPECT_EQ(flags, hostapi::kEventHandled | hostapi::kEventAlwaysUpdate | hostapi::kEventUpdateNow);
}

TEST_F(LightNameFieldTest, ALongNameIsCutAtACharacterBoundary)
{
    requireHostWindow();
    std::string longName;
    for (int i = 0; i < 40; ++i) {
        longName += "\xC3\xA9"; // é, two bytes
    }
    const standin::DialogAnswerer answerer(kTitle, longName);
    ASSERT_EQ(session->panel.click(*session, kNaming), hostapi::kErrNone);
    // The 80 bytes must fit 64 with a terminating zero, which leaves 63. Byte 63 would be the
    // first half of the 32nd character, so 31 whole characters, 62 bytes, remain.
    EXPECT_EQ(storedName(), longName.substr(0, 62));
}

TEST_F(LightNameFieldTest, TheDialogWritesOnlyIntoTheParametersOwnBlock)
{
    requireHostWindow();
    hostapi::ParamDef& naming = session->value(kNaming);
    // Kept so that the real block can be put back at the end.
    const hostapi::Handle block = naming.u.arbitrary.value;
    const std::vector<std::uint8_t> tenBytes(10, 0x41);
    // Ten bytes are far fewer than the 72 of a proper block, so storing "Key" as usual would run
    // past the end.
    naming.u.arbitrary.value = session->newHandle(tenBytes);
    {
        const standin::DialogAnswerer answerer(kTitle, "Key");
        ASSERT_EQ(session->panel.click(*session, kNaming), hostapi::kErrNone);
        ASSERT_TRUE(answerer.seen());
        EXPECT_EQ(answerer.seen()->fieldText, "??"); // an unreadable value
    }
    // Although the dialog was answered with a name, the short block keeps its bytes and no change
    // is flagged.
    EXPECT_EQ(session->bytesOf(naming.u.arbitrary.value), tenBytes);
    EXPECT_EQ(naming.changeFlags, 0);
    // Disposed of before the original goes back, as the parameter holds the only handle to the
    // ten-byte block.
    session->callbackDisposeHandle(naming.u.arbitrary.value);
    naming.u.arbitrary.value = block;
}

TEST_F(LightNameFieldTest, ClicksOutsideTheControlsAreLeftAlone)
{
    // Window and area must both match: the first event has the right area in the wrong window, the
    // second the right window but the wrong area.
    hostapi::EventExtra click{};
    click.eventType = hostapi::kEventClick;
    click.windowType = 1; // another window of the host
    click.area = hostapi::kAreaControl;
    click.paramIndex = kNaming;
    EXPECT_EQ(session->event(click), hostapi::kErrNone);
    click.windowType = hostapi::kWindowEffectControls;
    click.area = 1; // the parameter's title
    EXPECT_EQ(session->event(click), hostapi::kErrNone);
    EXPECT_EQ(click.outFlags, 0u);
    EXPECT_EQ(session->panel.invalidations, 0);
}

TEST_F(LightNameFieldTest, PremiereProAsksForARefreshOfItsControls)
{
    // Replaces the After Effects session from SetUp, so the instance has to be set up again.
    startSession({hostapi::kAppPremierePro, 13, 28});
    setUpInstance();
    std::uint32_t flags = 0;
    // A click on another parameter's control runs no dialog.
    ASSERT_EQ(session->panel.click(*session, 4, &flags), hostapi::kErrNone);
    // Unlike a click on the naming field in the tests above, this one does not set
    // kEventAlwaysUpdate.
    EXPECT_EQ(flags, hostapi::kEventHandled | hostapi::kEventUpdateNow);
    EXPECT_EQ(session->out().flags & hostapi::kOutRefreshUI, hostapi::kOutRefreshUI);
    EXPECT_EQ(session->panel.invalidations, 1);
}

} // namespace
} // namespace effecttest
