#include "toolkit/controls/color/ColorDialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdlib>
#include <ios>

namespace {

/// What the answerer saw and does: it finds the colour chooser among the
/// top-level windows from the dialog's own loop, notes its colour, sets
/// the answer and confirms or cancels. A dialog it cannot answer is closed
/// after two seconds, so nothing hangs.
struct Answerer {
    bool confirm = true;
    bool change = true; // false: confirms what the dialog shows
    GdkRGBA answer{0.0, 0.0, 0.0, 1.0};
    bool found = false;
    GdkRGBA shown{};
    int ticks = 0;

    static gboolean tick(gpointer data)
    {
        auto* const self = static_cast<Answerer*>(data);
        GList* const windows = gtk_window_list_toplevels();
        GtkWidget* dialog = nullptr;
        for (GList* item = windows; item != nullptr; item = item->next) {
            if (GTK_IS_COLOR_CHOOSER_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
                dialog = GTK_WIDGET(item->data);
            }
        }
        g_list_free(windows);
        if (dialog == nullptr) {
            return ++self->ticks < 40 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        }
        self->found = true;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &self->shown);
        if (self->change) {
            gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &self->answer);
        }
        gtk_dialog_response(GTK_DIALOG(dialog), self->confirm ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }
};

/// Tests that need the display: GTK is initialised once for the suite and a
/// missing display fails the suite (it never skips). The accessibility
/// bridge stays off: it keeps allocations for the process's life that the
/// leak checker would report.
class SystemColorDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("NO_AT_BRIDGE", "1", 0);
        // The chooser keeps its colours in the settings store: a memory one
        // here, so that tests neither need nor touch the user's.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        displayOpened = gtk_init_check(nullptr, nullptr) != FALSE;
    }
    void SetUp() override { ASSERT_TRUE(displayOpened) << "no display: run under xvfb-run"; }

    static inline bool displayOpened = false;
};

TEST_F(SystemColorDialog, StartsWithTheColourAndAnswersTheChoice)
{
    Answerer answerer;
    answerer.answer = GdkRGBA{0.0, 128.0 / 255.0, 1.0, 1.0};
    g_timeout_add(50, &Answerer::tick, &answerer);
    std::uint32_t chosen = 0;
    ASSERT_TRUE(VY::chooseColor(0x336699, chosen));
    ASSERT_TRUE(answerer.found);
    EXPECT_NEAR(answerer.shown.red, 0x33 / 255.0, 1e-6);
    EXPECT_NEAR(answerer.shown.green, 0x66 / 255.0, 1e-6);
    EXPECT_NEAR(answerer.shown.blue, 0x99 / 255.0, 1e-6);
    EXPECT_EQ(chosen, 0x0080FFu);
}

TEST_F(SystemColorDialog, OkOnAnUntouchedDialogGivesBackTheColourItStartedWith)
{
    // Black included: the chooser's own start (white, or the colour picked
    // last) must never stand in for it.
    for (const std::uint32_t initial : {0x000000u, 0xFFFFFFu, 0x336699u, 0x000001u}) {
        Answerer answerer;
        answerer.change = false;
        g_timeout_add(50, &Answerer::tick, &answerer);
        std::uint32_t chosen = 0x123456;
        ASSERT_TRUE(VY::runSystemColorDialog(initial, chosen)) << std::hex << initial;
        ASSERT_TRUE(answerer.found);
        EXPECT_EQ(chosen, initial) << std::hex << initial;
    }
}

TEST_F(SystemColorDialog, CancelLeavesTheChoiceAlone)
{
    Answerer answerer;
    answerer.confirm = false;
    g_timeout_add(50, &Answerer::tick, &answerer);
    std::uint32_t chosen = 0x123456;
    EXPECT_FALSE(VY::runSystemColorDialog(0x336699, chosen));
    EXPECT_TRUE(answerer.found);
    EXPECT_EQ(chosen, 0x123456u);
}

TEST_F(SystemColorDialog, AnInstalledRunnerAnswersInstead)
{
    VY::setColorDialogRunner([](std::uint32_t initial, std::uint32_t& chosen) {
        chosen = initial ^ 0xFFFFFFu;
        return true;
    });
    std::uint32_t chosen = 0;
    EXPECT_TRUE(VY::chooseColor(0x336699, chosen));
    EXPECT_EQ(chosen, 0xCC9966u);
    VY::setColorDialogRunner({});
}

TEST(SystemColorDialogWithoutDisplay, AnswersNoChoice)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::uint32_t chosen = 7;
            const bool none = !gtk_init_check(nullptr, nullptr) && !VY::runSystemColorDialog(0x336699, chosen) &&
                              chosen == 7;
            std::exit(none ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
