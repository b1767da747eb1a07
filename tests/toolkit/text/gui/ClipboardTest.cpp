#include "toolkit/text/Clipboard.h"

#include "toolkit/graphics/ImageBuffer.h"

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

/// Puts a 3 x 2 picture on the clipboard: RGBA with alpha, or RGB.
void putPicture(bool withAlpha)
{
    GdkPixbuf* const pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, withAlpha, 8, 3, 2);
    guchar* const pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = withAlpha ? 4 : 3;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            guchar* p = pixels + y * stride + x * channels;
            p[0] = static_cast<guchar>(10 + x);  // red
            p[1] = static_cast<guchar>(100 + y); // green
            p[2] = 200;                          // blue
            if (withAlpha) {
                p[3] = static_cast<guchar>(x == 0 ? 255 : 128);
            }
        }
    }
    gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pixbuf);
    g_object_unref(pixbuf);
}

/// Polls the watch, running the main loop, until it answers `expected` or
/// a generous number of rounds has passed.
bool watchSettlesOn(ClipboardImageWatch& watch, bool expected)
{
    for (int round = 0; round < 2000; ++round) {
        if (watch.poll() == expected) {
            return true;
        }
        g_main_context_iteration(nullptr, FALSE);
    }
    return false;
}

TEST_F(Clipboard, ImagesAreReadIntoAnImageBufferAsBgra)
{
    for (const bool withAlpha : {true, false}) {
        SCOPED_TRACE(withAlpha);
        putPicture(withAlpha);
        ImageBuffer image;
        ASSERT_TRUE(getClipboardImage(image));
        ASSERT_EQ(image.width(), 3);
        ASSERT_EQ(image.height(), 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const std::uint32_t alpha = !withAlpha || x == 0 ? 255u : 128u;
                const std::uint32_t expected = alpha << 24 | (10u + static_cast<std::uint32_t>(x)) << 16 |
                                               (100u + static_cast<std::uint32_t>(y)) << 8 | 200u;
                EXPECT_EQ(image.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST_F(Clipboard, TextIsNoImageAndTheWatchFollowsWhatTheClipboardHolds)
{
    ClipboardImageWatch watch;
    putPicture(false);
    EXPECT_TRUE(watchSettlesOn(watch, true));

    ASSERT_TRUE(setClipboardText("not a picture"));
    ImageBuffer image;
    image.allocate(4, 4, false);
    EXPECT_FALSE(getClipboardImage(image));
    EXPECT_EQ(image.width(), 4);
    EXPECT_TRUE(watchSettlesOn(watch, false));
}

TEST_F(Clipboard, AWatchMayGoWhileItsQuestionIsOpen)
{
    putPicture(true);
    {
        ClipboardImageWatch watch;
        watch.poll();
    }
    // The reply arrives after the watch has gone.
    for (int round = 0; round < 50; ++round) {
        g_main_context_iteration(nullptr, FALSE);
    }
    SUCCEED();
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
            ImageBuffer image;
            ClipboardImageWatch watch;
            const bool noImage = !getClipboardImage(image) && !watch.poll() && image.width() == 0;
            std::exit(failed && noImage ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
