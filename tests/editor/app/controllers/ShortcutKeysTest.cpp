// The editor's shortcut keys change what they name and nothing else: each
// key is pressed once in an editor whose every pane, toggle and background
// could show a change, and everything the user can see is compared before
// and after. A key that also did its neighbour's work in the key table
// would change something more.

#include "editor/EditorFixture.h"

#include "editor/app/preview/LiveAreaController.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "host/state/ORVBufferDesc.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/window/MessageLoop.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Background { None, HostFrame, Other };

/// What the user sees of the editor, as far as a key can change it.
struct EditorView {
    bool presetsOpen;
    bool elementsOpen;
    bool imagePressed;
    bool clipboardPressed;
    Background background;
    int selectedRow;
    int elements;
    std::size_t undoSteps; ///< edits that can be undone
    std::size_t snapshots;
    bool accepted;

    bool operator==(const EditorView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EditorView& v)
{
    const char* const backgrounds[] = {"none", "host frame", "other"};
    return out << "{presets " << v.presetsOpen << ", elements " << v.elementsOpen << ", Image "
               << v.imagePressed << ", Clipboard " << v.clipboardPressed << ", background "
               << backgrounds[static_cast<int>(v.background)] << ", row " << v.selectedRow << ", "
               << v.elements << " elements, undo " << v.undoSteps << "/" << v.snapshots << ", accepted "
               << v.accepted << "}";
}

/// Puts a 4 × 3 opaque picture on the display's clipboard.
void putPictureOnClipboard()
{
    GdkPixbuf* const pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 3);
    gdk_pixbuf_fill(pixbuf, 0x3080C0FF);
    gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pixbuf);
    g_object_unref(pixbuf);
}

/// The editor with all its own panels on three elements, the middle one
/// selected, the host's frame as its background (Image pressed), both
/// library panes closed and a picture on the clipboard, so that the
/// Clipboard toggle can be pressed.
class ShortcutKeys : public editortest::EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        setenv("NO_AT_BRIDGE", "1", 0);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run under xvfb-run";
        putPictureOnClipboard();
        ASSERT_NO_FATAL_FAILURE(startEditor());
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        ORV::FlareThumbnailLoader::destroyInstance();
    }

    /// A new editor in the starting state, with preferences of its own (a
    /// pane the last one opened is not opened again from them).
    void startEditor()
    {
        if (controller) {
            controller.reset();
            root->clearWindowContext();
            root.reset();
            VY::MessageLoop::discardQuitMessage();
            ORV::FlareThumbnailLoader::destroyInstance();
        }
        prefsHome.reset();
        prefs = std::make_unique<testing_support::TempDir>();
        prefsHome = std::make_unique<testing_support::ScopedEnv>("XDG_CONFIG_HOME", prefs->string());
        realPanels = true;
        open(editortest::numberedFlare(3));
        root->setFrame(Rect{0, 0, 1200, 800});
        root->layoutChildren();
        live = dynamic_cast<ORV::LiveAreaController*>(controller->preview());
        ASSERT_NE(live, nullptr);
        giveHostFrame();
        flares().selectRow(1);
        // The preview learns at its idle ticks that the clipboard holds a
        // picture.
        for (int round = 0; round < 2000 && !live->clipboardToggleEnabled(); ++round) {
            controller->onIdle();
            g_main_context_iteration(nullptr, FALSE);
        }
        ASSERT_TRUE(live->clipboardToggleEnabled());
        startView = view();
        const EditorView& start = startView;
        ASSERT_FALSE(start.presetsOpen || start.elementsOpen || start.clipboardPressed || start.accepted);
        ASSERT_TRUE(start.imagePressed);
        ASSERT_EQ(start.background, Background::HostFrame);
        ASSERT_EQ(start.selectedRow, 1);
        ASSERT_EQ(start.undoSteps, 0u);
    }

    void giveHostFrame()
    {
        std::vector<std::uint8_t> pixels(16 * 8 * 4, 0x80);
        ORVBufferDesc frame;
        frame.format = ORVBufferDesc::kArgb8;
        frame.pixels = pixels.data();
        frame.width = 16;
        frame.height = 8;
        frame.stride = 16;
        controller->setPreviewFrame(&frame, false);
    }

    EditorView view() const
    {
        const ORV::PreviewBackground& background = live->background();
        Background shown = Background::None;
        if (background.hasSource()) {
            shown = background.source().get() == controller->hostFrameImage().get() ? Background::HostFrame
                                                                                     : Background::Other;
        }
        return {controller->presets()->isPaneOpen(),
                controller->elements()->isPaneOpen(),
                live->imageToggle()->isSelected(),
                live->clipboardToggle()->isSelected(),
                shown,
                selected(),
                controller->activeFlare()->count,
                flares().history().cursor(),
                flares().history().size(),
                controller->accepted()};
    }

    std::unique_ptr<testing_support::TempDir> prefs;
    std::unique_ptr<testing_support::ScopedEnv> prefsHome;
    testing_support::TempDir library;
    testing_support::ScopedEnv shared{"ORVANE_SHARED_DATA", (library / "share").string()};
    testing_support::ScopedEnv documents{"XDG_DOCUMENTS_DIR", (library / "docs").string()};
    ORV::LiveAreaController* live = nullptr;
    EditorView startView{};
};

/// One key press: what it is reported as and what it changes (null:
/// nothing).
struct KeyCase {
    int key;
    bool handled;
    void (*changes)(EditorView&);
};

void deletesTheSelectedRow(EditorView& v)
{
    v.elements -= 1;
    v.selectedRow -= 1; // the row above takes the selection
    v.undoSteps += 1;
    v.snapshots += 1;
}

void opensPresets(EditorView& v)
{
    v.presetsOpen = true;
}

void opensElements(EditorView& v)
{
    v.elementsOpen = true;
}

void plainBackground(EditorView& v)
{
    v.imagePressed = false;
    v.clipboardPressed = false;
    v.background = Background::None;
}

void clipboardBackground(EditorView& v)
{
    v.imagePressed = false;
    v.clipboardPressed = true;
    v.background = Background::Other;
}

constexpr void (*nothing)(EditorView&) = nullptr;

TEST_F(ShortcutKeys, EachKeyOfTheTableChangesOnlyWhatItNames)
{
    const KeyCase cases[] = {
        {8, false, deletesTheSelectedRow},  {127, false, deletesTheSelectedRow},
        {' ', true, opensPresets},          {'L', true, opensPresets},
        {'l', true, opensPresets},          {'B', true, plainBackground},
        {'b', true, plainBackground},       {'C', true, clipboardBackground},
        {'c', true, clipboardBackground},   {'E', true, opensElements},
        {'e', true, opensElements},
        // Image was pressed over the host's frame: flipped, it shows none.
        {'I', true, plainBackground},       {'i', true, plainBackground},
        // Keys the table does not hold: other letters, digits, Tab, Return,
        // Escape and two of the arrows (the panes' keys 28 to 31).
        {'x', false, nothing},              {'A', false, nothing},
        {'K', false, nothing},              {'D', false, nothing},
        {'0', false, nothing},              {'7', false, nothing},
        {9, false, nothing},                {28, false, nothing},
        {31, false, nothing},               {'p', false, nothing},
        {13, false, nothing},               {27, false, nothing},
    };
    bool changed = false;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key));
        // Every key starts from the same editor: a new one after a key
        // that changed it.
        if (changed) {
            ASSERT_NO_FATAL_FAILURE(startEditor());
        }
        EditorView expected = view();
        if (c.changes != nullptr) {
            c.changes(expected);
        }
        EXPECT_EQ(controller->onKey(c.key), c.handled);
        const EditorView after = view();
        EXPECT_EQ(after, expected);
        changed = !(after == startView);
    }
}

TEST_F(ShortcutKeys, ImageBringsTheHostFrameBackAndClipboardDisabledDoesNothing)
{
    ASSERT_TRUE(controller->onKey('B'));
    EditorView expected = view();
    expected.imagePressed = true;
    expected.background = Background::HostFrame;
    EXPECT_TRUE(controller->onKey('I'));
    EXPECT_EQ(view(), expected);

    // Without a picture on the clipboard its toggle is disabled: C is
    // handled and changes nothing.
    live->clipboardToggle()->setEnabled(false);
    EXPECT_TRUE(controller->onKey('C'));
    EXPECT_EQ(view(), expected);
}

} // namespace
