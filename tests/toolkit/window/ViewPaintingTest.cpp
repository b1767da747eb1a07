// What a controls window shows on the screen, read back from the X server.

#include "WindowTestSupport.h"

#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/MessageLoop.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <gtk/gtk.h>

namespace {

using namespace window_testing;

/// A pane painted in one opaque colour.
class ColourPane : public ControlPane {
public:
    ColourPane(const Rect& frame, std::uint32_t colour) : ControlPane(nullptr, frame), colour(colour) {}
    void draw(const Rect& r, ImageBuffer* buffer, const Point& at) override
    {
        Rect target{at.x, at.y, at.x + r.width(), at.y + r.height()};
        buffer->fillRect(target, colour, 256, nullptr);
    }
    bool coversRect(const Rect& r) const override
    {
        return r.left >= 0 && r.top >= 0 && r.right <= frame().width() && r.bottom <= frame().height();
    }
    std::uint32_t colour;
};

class ViewPaintingTest : public ::testing::Test {
protected:
    void SetUp() override { requireDisplay(); }
    void TearDown() override { VY::MessageLoop::discardQuitMessage(); }
};

TEST_F(ViewPaintingTest, TheWindowShowsTheRootPaintedIntoItsSurface)
{
    auto* const root = new TopControlPane(Rect{0, 0, 320, 200});
    auto* const pane = new ColourPane(Rect{10, 20, 60, 50}, 0xFFFF0000);
    root->addChild(pane, true);
    VY::ControlsWindow window(root, 2);
    window.showModal({});
    GtkWidget* const area = window.frame()->view.widget();
    const auto background = TopControlPane::kBackgroundColour & 0xFFFFFFu;
    const auto painted = [&](std::uint32_t inside) {
        const Screenshot shot(area);
        return shot.valid() && shot.at(30, 30) == inside && shot.at(5, 5) == background;
    };
    ASSERT_TRUE(pumpUntil([&] { return painted(0xFF0000); })) << "the window never showed the root";

    const Screenshot shot(area);
    EXPECT_EQ(shot.width(), 320);
    EXPECT_EQ(shot.height(), 200);
    EXPECT_TRUE(shot.uniform(Rect{10, 20, 60, 50}, 0xFF0000));
    // The background everywhere around the pane, edges included.
    EXPECT_TRUE(shot.uniform(Rect{0, 0, 320, 20}, background));
    EXPECT_TRUE(shot.uniform(Rect{0, 50, 320, 200}, background));
    EXPECT_TRUE(shot.uniform(Rect{60, 20, 320, 50}, background));

    // A pane marked for redraw is painted by the next timer tick.
    pane->colour = 0xFF0000FF;
    pane->setNeedsRedraw(true);
    EXPECT_TRUE(pumpUntil([&] { return painted(0x0000FF); }));
    window.close();
}

TEST_F(ViewPaintingTest, ResizingTheWindowResizesTheRootAndRepaintsIt)
{
    VY::ControlsWindow window(nullptr, 2);
    window.showModal({});
    GtkWidget* const area = window.frame()->view.widget();
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(area); }));
    gtk_window_resize(GTK_WINDOW(window.frame()->window()), 406, 306);
    Rect frame;
    ASSERT_TRUE(pumpUntil([&] {
        window.root->getFrame(frame);
        return frame == Rect{0, 0, 400, 300};
    })) << frame.right << "x" << frame.bottom;
    ASSERT_TRUE(pumpUntil([&] {
        const Screenshot shot(area);
        return shot.width() == 400 && shot.at(399, 299) == (TopControlPane::kBackgroundColour & 0xFFFFFFu);
    }));
    window.close();
}

} // namespace
