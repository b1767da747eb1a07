// What a controls window shows on the screen, read back from the X server.

#include "WindowTestSupport.h"

#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/Control.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/MessageLoop.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <gtk/gtk.h>
#include <X11/keysym.h>

#include <functional>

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

/// A control painted in one opaque colour, which repaints itself as a
/// control does when it changes: at once, outside the timer tick.
class ColourControl : public VY::Control {
public:
    ColourControl(const Rect& frame, std::uint32_t colour) : VY::Control(frame), colour_(colour) {}
    const char* getClassId() const override { return "test.colour"; }
    void draw(const Rect& r, ImageBuffer* buffer, const Point& at) override
    {
        Rect target{at.x, at.y, at.x + r.width(), at.y + r.height()};
        buffer->fillRect(target, colour_, 256, nullptr);
    }
    void changeTo(std::uint32_t colour)
    {
        colour_ = colour;
        requestRedraw();
    }

private:
    std::uint32_t colour_;
};

/// A root that can copy: the Edit shortcut Ctrl+C runs `onCopy`.
class CopyingRoot : public TopControlPane {
public:
    using TopControlPane::TopControlPane;
    bool canPerformCommand(int command) override { return command == 1; }
    void performCommand(int) override { onCopy(); }
    std::function<void()> onCopy;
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

TEST_F(ViewPaintingTest, WhatAKeyboardShortcutRepaintsAtOnceReachesTheWindow)
{
    auto* const root = new CopyingRoot(Rect{0, 0, 320, 200});
    auto* const control = new ColourControl(Rect{10, 20, 60, 50}, 0xFFFF0000);
    root->addChild(control, true);
    root->onCopy = [control] { control->changeTo(0xFF0000FF); };
    VY::ControlsWindow window(root, 2);
    struct Recolour {
        ColourControl* control;
        void run(VY::MenuItem*) { control->changeTo(0xFF00FF00); }
    } recolour{control};
    window.menu = SharedRef<VY::Menu>(new VY::Menu("app"));
    auto* const item = new VY::MenuItemWithAction("Recolour");
    item->action = VY::makeAction(&recolour, &Recolour::run);
    item->shortcutKey = 'N';
    item->shortcutModifiers = {false, true, false, true, false};
    window.menu->addItem(SharedRef<VY::MenuItem>(item));
    window.showModal({});
    GtkWidget* const area = window.frame()->view.widget();
    const auto shows = [&](std::uint32_t rgb) {
        const Screenshot shot(area);
        return shot.valid() && shot.uniform(Rect{10, 20, 60, 50}, rgb);
    };
    ASSERT_TRUE(pumpUntil([&] { return window.frame()->isActive() && shows(0xFF0000); }))
        << "the window never became active with the control shown";

    // The control paints at once and clears its mark: the timer tick has
    // nothing left to paint, so what the screen shows is that paint or
    // nothing. Both the window's menu and the toolkit's Edit shortcuts.
    input::key(XK_Control_L, true);
    input::tapKey(XK_n);
    EXPECT_TRUE(pumpUntil([&] { return shows(0x00FF00); })) << "the menu shortcut's repaint was lost";
    input::tapKey(XK_c);
    EXPECT_TRUE(pumpUntil([&] { return shows(0x0000FF); })) << "the Edit shortcut's repaint was lost";
    input::key(XK_Control_L, false);
    input::releaseAll();
    window.close();
}

} // namespace
