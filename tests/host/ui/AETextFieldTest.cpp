// The effect-controls field inside the effect: what it keeps between events
// and how it measures, driven by the stand-in host in-process.

#include "host/EntryPoint.h"
#include "host/abstraction/DrawbotSuites.h"
#include "host/ui/AETextField.h"
#include "host/ui/WindowContext_AE.h"
#include "toolkit/text/BuiltinLabelFont.h"
#include "toolkit/text/Labeler.h"
#include "tools/host/HostSession.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::int32_t kNaming = 5;

class AETextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<standin::HostSession>(&EntryPointFunc);
        ASSERT_EQ(session->globalSetup(), hostapi::kErrNone);
        ASSERT_EQ(session->paramsSetup(), hostapi::kErrNone);
        ASSERT_EQ(session->sequenceSetup(), hostapi::kErrNone);
    }
    void TearDown() override
    {
        session->teardown();
        session.reset();
    }

    std::unique_ptr<standin::HostSession> session;
};

TEST_F(AETextFieldTest, TheProcessFieldKeepsNothingOfAnEventAfterIt)
{
    AETextField* const field = lightNameField(kNaming);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(lightNameField(kNaming), field);
    EXPECT_EQ(lightNameField(4), nullptr);
    EXPECT_EQ(field->getId(), kNaming);
    ASSERT_EQ(session->panel.draw(*session, kNaming, {0, 0, 100, 18}), hostapi::kErrNone);
    ASSERT_EQ(session->panel.drawnImages.size(), 1u);
    EXPECT_EQ(field->pluginContext(), nullptr);
    EXPECT_EQ(field->getWindowContext(), nullptr);
}

TEST_F(AETextFieldTest, TheFieldSetsItsFontBeforeMeasuring)
{
    Labeler reference;
    reference.font = builtinLabelFont();
    const int width = reference.textWidth("Light");
    // Whatever font another text operation left behind.
    globalLabeler().font = nullptr;
    ASSERT_EQ(session->panel.draw(*session, kNaming, {0, 0, 100, 18}), hostapi::kErrNone);
    ASSERT_EQ(session->panel.drawnImages.size(), 1u);
    const standin::DrawnImage& image = session->panel.drawnImages[0];
    // The last dot of the underline sits under the end of the name.
    const int lastDot = 2 + (width - 1) / 2 * 2;
    const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(13) * image.width * 4;
    EXPECT_EQ(row[lastDot * 4 + 2], 191);
    EXPECT_NE(row[(lastDot + 2) * 4 + 2], 191);
}

TEST_F(AETextFieldTest, PanelsCollectTheirAreaAndCoverOnlyInsideTheirFrame)
{
    CustomPanel panel(Rect{10, 10, 60, 40}, 7);
    EXPECT_EQ(panel.getId(), 7);
    EXPECT_EQ(panel.backgroundColour(), defaultPanelBackground);
    struct Case {
        Rect r;
        bool covered;
    };
    const Case cases[] = {{{10, 10, 60, 40}, true}, {{20, 20, 30, 30}, true}, {{0, 0, 20, 20}, false},
                          {{20, 20, 20, 30}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(panel.coversRect(c.r), c.covered) << c.r.left << "," << c.r.top;
    }
    WindowContext_AE context;
    EXPECT_EQ(context.window(), nullptr);
    EXPECT_EQ(context.dc(), nullptr);
    panel.blitToWindow(panel.getBackBuffer(), 0, 0, 50, 30, 10, 10, &context);
    EXPECT_EQ(context.dirtyRect(), (Rect{10, 10, 60, 40}));
}

TEST_F(AETextFieldTest, DrawingSuitesAreHadAllOrNone)
{
    DrawbotSuites suites;
    session->missingSuites = {"DRAWBOT Surface Suite"};
    EXPECT_EQ(acquireDrawbotSuites(session->in(), session->out(), suites), hostapi::kErrBadCallbackParam);
    EXPECT_EQ(suites.draw, nullptr);
    EXPECT_EQ(suites.supplier, nullptr);
    EXPECT_EQ(session->panel.heldSuites(), 0);
    EXPECT_STREQ(session->out().returnMessage, "Not able to acquire AEFX Suite.");

    session->missingSuites.clear();
    ASSERT_EQ(acquireDrawbotSuites(session->in(), session->out(), suites), hostapi::kErrNone);
    EXPECT_NE(suites.path, nullptr);
    EXPECT_EQ(session->panel.heldSuites(), 4);
    EXPECT_EQ(releaseDrawbotSuites(session->in(), session->out(), suites), hostapi::kErrNone);
    EXPECT_EQ(session->panel.heldSuites(), 0);
    EXPECT_EQ(suites.draw, nullptr);
}

} // namespace
