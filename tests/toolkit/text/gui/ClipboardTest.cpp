#include "toolkit/text/Clipboard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace {

/// Tests that need the display: GTK is initialised once for the suite and a
/// missing display fails the suite (it never skips). The accessibility
/// bridge stays off: it keeps allocations for the process's life that the
/// leak checker would report.
class Clipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("NO_AT_BRIDGE", "1", 0);
        displayOpened = gtk_init_check(nullptr, nullptr) != FALSE;
    }
    void SetUp() override { ASSERT_TRUE(displayOpened) << "no display: run under xvfb-run"; }

    static inline bool displayOpened = false;
};

TEST_F(Clipboard, TextRoundTripsAsUtf8)
{
    for (const std::string text : {"Hello, world", "Grüße, 光", " leading and trailing "}) {
        ASSERT_TRUE(setClipboardText(text));
        EXPECT_TRUE(clipboardHasText());
        std::string read = "stale";
        ASSERT_TRUE(getClipboardText(read));
        EXPECT_EQ(read, text);
    }
}

TEST_F(Clipboard, InvalidBytesAreReplacedNotPassedOn)
{
    ASSERT_TRUE(setClipboardText(std::string("a\xFF" "b")));
    std::string read;
    ASSERT_TRUE(getClipboardText(read));
    EXPECT_TRUE(g_utf8_validate(read.c_str(), static_cast<gssize>(read.size()), nullptr));
    EXPECT_EQ(read.front(), 'a');
    EXPECT_EQ(read.back(), 'b');
}

TEST_F(Clipboard, AHugeTextIsCutAtACharacterBoundary)
{
    // Two-byte characters after one ASCII byte: the limit falls inside one.
    std::string huge = "x";
    while (huge.size() < kMaxClipboardTextBytes + 100) {
        huge += "é";
    }
    ASSERT_TRUE(setClipboardText(huge));
    std::string read;
    ASSERT_TRUE(getClipboardText(read));
    EXPECT_EQ(read.size(), kMaxClipboardTextBytes - 1);
    EXPECT_TRUE(g_utf8_validate(read.c_str(), static_cast<gssize>(read.size()), nullptr));
    EXPECT_EQ(read, huge.substr(0, read.size()));
}

TEST(ClipboardWithoutDisplay, ReadsAndWritesReportFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process that never opens a display.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::string text = "stale";
            const bool failed = !gtk_init_check(nullptr, nullptr) && !getClipboardText(text) && text.empty() &&
                                !setClipboardText("x") && !clipboardHasText();
            std::exit(failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
