// The editor end to end on the X display: the dialog command of the effect
// (linked into the test, with the real editor installed) through the
// stand-in host, driven with real key presses and clicks from the X
// server's test extension while the editor's own loop runs.

#include "toolkit/window/WindowTestSupport.h"

#include "editor/EditorTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include "editor/app/FlareEditorEntry.h"
#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/ApplicationFrame.h"
#include "editor/app/controllers/FlareController.h"
#include "editor/app/controllers/FlareElementListItem.h"
#include "editor/app/panes/PresetsController.h"
#include "editor/app/properties/ElementPropertiesController.h"
#include "flare/FlareReader.h"
#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"
#include "host/EntryPoint.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/controls/groups/ParamRow.h"
#include "toolkit/controls/panes/HeaderPane.h"
#include "toolkit/controls/text/SearchField.h"
#include "toolkit/controls/text/TextEditor.h"
#include "toolkit/window/WTLControlsFrame.h"
#include "tools/host/Frame.h"
#include "tools/host/HostSession.h"

#include <gtk/gtk.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace {

using namespace window_testing;

// Reads the kernel's thread count for this process. "Threads:" is 8 characters long, so the number
// is parsed from there, and stoi skips the white space before it. Gives -1 when the line is not
// found.
int threadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

// Serialises a flare in memory with the real writer, so the session can be given it as preset
// bytes without a file.
std::vector<std::uint8_t> presetBytes(const QFFlareRecord& flare)
{
    std::ostringstream stream(std::ios::binary);
    FlareStreamWriter writer{stream};
    EXPECT_TRUE(writeFlare(flare, writer));
    const std::string bytes = stream.str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

/// Three elements, the last an Image Sprite with an image of its own.
std::unique_ptr<QFFlareRecord> startingFlare()
{
    auto flare = editortest::flareOfTypes({kQFGlowBall, kQFDisc, kQFImageSprite});
    // 7 × 5 BGRA pixels are 140 bytes, here counting from 33 to 172, so an image that is lost or
    // altered on the way through the editor shows in a byte comparison.
    editortest::giveImage(flare->elements[2], 7, 5, 33);
    return flare;
}

/// The editor the command opened: its frame, root and controller.
struct OpenEditor {
    VY::WTLControlsFrame* frame = nullptr;
    ORV::ApplicationFrame* root = nullptr;
    ORV::AppController* controller = nullptr;
};

// Gives the first visible frame whose root is the editor's, or three null pointers when there is
// none. The script calls it anew on each tick, because the editor is created and destroyed while
// the script is alive.
OpenEditor findEditor()
{
    for (VY::WTLControlsFrame* frame : VY::openFrames()) {
        auto* root = dynamic_cast<ORV::ApplicationFrame*>(frame->view.root);
        if (root != nullptr && frame->isVisible()) {
            // userData is untyped and this cast is unchecked: it relies on the editor registering
            // its AppController with the key callback.
            return {frame, root, static_cast<ORV::AppController*>(root->keyDownCallback.userData)};
        }
    }
    return {};
}

/// The centre of a pane on the screen.
Point centreOnScreen(const OpenEditor& editor, ControlPane& pane)
{
    Rect inWindow;
    pane.getFrameInWindow(inWindow);
    const Rect view = screenRect(editor.frame->view.widget());
    return {view.left + (inWindow.left + inWindow.right) / 2, view.top + (inWindow.top + inWindow.bottom) / 2};
}

/// A point of a pane, given in the pane's own coordinates, on the screen.
Point onScreen(const OpenEditor& editor, ControlPane& pane, Point local)
{
    Rect inWindow;
    pane.getFrameInWindow(inWindow);
    const Rect view = screenRect(editor.frame->view.widget());
    return {view.left + inWindow.left + local.x, view.top + inWindow.top + local.y};
}

// Null when the property editor is of another type, so callers that may run early have to test the
// result.
ORV::ElementPropertiesController* propertyEditorOf(const OpenEditor& editor)
{
    return dynamic_cast<ORV::ElementPropertiesController*>(editor.controller->flareController()->propertyEditor());
}

/// Where the number of the shown element's parameter `key` is typed: the
/// middle of its row's cell, on the screen; nothing while it is not shown.
std::optional<Point> numberCellOnScreen(const OpenEditor& editor, const char* key)
{
    ORV::ElementPropertiesController* const properties = propertyEditorOf(editor);
    VY::ParamGroup* const group = properties != nullptr ? properties->group() : nullptr;
    SharedRef<VY::Param> param;
    if (group == nullptr || !group->findParam(key, param)) {
        return std::nullopt;
    }
    // The rows stack from the group's margin, one pixel apart; the cell
    // spans x 125 to 200 of a row.
    const int index = group->rowIndexOf(param.get());
    // Adds up the real row heights, as rows need not be equally high. With a margin of 5 and rows
    // 20 high, row 2 would start at 5 + 21 + 21 = 47 and its middle would be 57.
    int top = group->margin;
    for (int i = 0; i < index; ++i) {
        top += group->rowAt(i)->getSize().height + 1;
    }
    const int middle = top + group->rowAt(index)->getSize().height / 2;
    return onScreen(editor, *group, Point{group->margin + 160, middle});
}

/// Steps run one after the other from the editor's own loop, each until
/// it reports done. A step that never finishes fails the test and closes
/// the editor, so the run cannot hang.
class Script {
public:
    using Step = std::function<bool(OpenEditor&)>;

    // Starts a 30 ms timer on the GLib main loop. Nothing runs until that loop does, so a test
    // builds its script first and then calls doDialog, which blocks while the editor is open.
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps))
    {
        // The timer keeps a plain pointer to this object, which is why the class cannot be copied
        // and the destructor has to remove a pending timer.
        source_ = g_timeout_add(30, &Script::tick, this);
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    ~Script()
    {
        if (source_ != 0) {
            g_source_remove(source_);
        }
    }

    // Stays false after a step has timed out, because next_ then still points at that step.
    bool finished() const noexcept { return next_ == steps_.size(); }

private:
    // Runs at most one step per tick and repeats the same step until it returns true. A step may
    // pump the main loop itself: GLib does not dispatch this timer again while its callback is
    // running, so steps do not nest.
    static gboolean tick(gpointer data)
    {
        auto* self = static_cast<Script*>(data);
        OpenEditor editor = findEditor();
        if (editor.frame == nullptr) {
            // Without an editor there is nothing to close, so giving up just stops the timer. The
            // limit is 200 ticks of 30 ms, about 6 seconds.
            return self->giveUpAfter(200) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        }
        if (self->steps_[self->next_](editor)) {
            self->waited_ = 0;
            if (++self->next_ == self->steps_.size()) {
                // Returning G_SOURCE_REMOVE destroys the timer, so its id is cleared first;
                // otherwise the destructor would try to remove it a second time. The last step
                // counts as done once it has sent its input, before the editor has closed.
                self->source_ = 0;
                return G_SOURCE_REMOVE;
            }
        } else if (self->giveUpAfter(150)) {
            // Closing the editor ends its loop, so the doDialog call the test is blocked in can
            // return and report the failure.
            editor.frame->closeByUser();
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }
    // Counts one more tick of waiting and says whether the limit is reached: with 150, the first
    // 149 calls return false and the next one gives up, after about 4.5 seconds. The count is
    // cleared when a step completes.
    bool giveUpAfter(int ticks)
    {
        if (++waited_ < ticks) {
            return false;
        }
        ADD_FAILURE() << "script step " << next_ << " never finished";
        // Both callers remove the timer when this returns true, so the id must not outlive it.
        source_ = 0;
        return true;
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int waited_ = 0;
    guint source_ = 0;
};

// Gives each test a host session holding the three-element starting flare. A test builds a Script,
// calls doDialog, which returns once the editor has closed, and then checks what the session
// holds.
class EditorRun : public testing::Test {
protected:
    void SetUp() override
    {
        requireDisplay();
        // Has to be in place before the editor opens, so that configuration is looked up in the
        // temporary folder and not in the user's own.
        configHome = std::make_unique<testing_support::ScopedEnv>("XDG_CONFIG_HOME", config.string());
        setFlareEditorEntry(&runFlareEditor);
        session = std::make_unique<standin::HostSession>(&EntryPointFunc);
        hostWindow = session->panel.openMainWindow();
        ASSERT_NE(hostWindow, nullptr);
        pumpFor(50);
        // The commands build on each other: global setup, then parameters, then the instance's
        // sequence data, which is what the dialog edits.
        ASSERT_EQ(session->globalSetup(), hostapi::kErrNone);
        ASSERT_EQ(session->paramsSetup(), hostapi::kErrNone);
        ASSERT_EQ(session->sequenceResetupFromPreset(presetBytes(*startingFlare())), hostapi::kErrNone);
    }
    void TearDown() override
    {
        // Key and button state lives in the X server, not in the test, so a key left down by an
        // unfinished script would carry over into the next test.
        input::releaseAll();
        session->teardown();
        // Checked after the teardown commands, when the effect should have given everything back,
        // and before the session that keeps these counts is destroyed.
        EXPECT_EQ(session->liveHandles(), 0u);
        EXPECT_EQ(session->outstandingCheckouts(), 0);
        session.reset();
        setFlareEditorEntry(nullptr);
        pumpFor(20);
    }

    /// The instance's flare as the host would save it.
    std::unique_ptr<QFFlareRecord> savedFlare()
    {
        EXPECT_EQ(session->sequenceFlatten(), hostapi::kErrNone);
        const std::vector<std::uint8_t> flat = session->bytesOf(session->out().sequenceData);
        auto flare = std::make_unique<QFFlareRecord>();
        // The flare begins four bytes into the flattened data, so the start moves forward and the
        // length shrinks by the same 4.
        EXPECT_TRUE(readFlattenedFlare(*flare, flat.data() + 4, flat.size() - 4, false));
        // Flattening was needed just for reading, so the sequence is set up again and the session
        // can go on being used and torn down.
        EXPECT_EQ(session->sequenceResetup(session->in().sequenceData), hostapi::kErrNone);
        return flare;
    }

    /// Steps that wait for the editor, check what it shows and put the
    /// pointer over it (the display has no window manager: the keyboard
    /// goes to the window under the pointer).
    Script::Step opened()
    {
        // The step repeats until all three rows of the starting flare exist, so later steps do not
        // act on a list still being filled. In a second run on the same session this also shows
        // that the first one kept no deletion.
        return [this](OpenEditor& editor) {
            if (editor.controller == nullptr || editor.controller->flareController()->rows().size() != 3) {
                return false;
            }
            // The window is gone by the time doDialog returns, so its title, parent and the host's
            // state are noted here for the checks afterwards.
            title = gtk_window_get_title(GTK_WINDOW(editor.frame->window()));
            transientFor = GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(editor.frame->window())));
            hostSensitiveDuringRun = gtk_widget_get_sensitive(hostWindow) != FALSE;
            gtk_window_move(GTK_WINDOW(editor.frame->window()), 0, 0);
            // Gives the move time to take effect, since the pointer position on the next line is
            // computed from where the window is on the screen.
            pumpFor(100);
            input::moveTo(centreOnScreen(editor, *editor.controller->flareController()->panel()));
            return true;
        };
    }
    // Takes a function instead of a pane because the script is built before the editor exists. The
    // pane is looked up when the step runs, and null makes the step try again on the next tick.
    static Script::Step clickOn(std::function<ControlPane*(OpenEditor&)> pane)
    {
        return [pane](OpenEditor& editor) {
            ControlPane* target = pane(editor);
            if (target == nullptr) {
                return false;
            }
            input::moveTo(centreOnScreen(editor, *target));
            input::click(1);
            return true;
        };
    }
    // Holds the modifiers around the key press and lets them go in reverse order. It reports done
    // without waiting for any effect, so a step that checks the result normally follows.
    static Script::Step tap(unsigned keysym, bool ctrl = false, bool shift = false)
    {
        return [=](OpenEditor&) {
            if (ctrl) {
                input::key(XK_Control_L, true);
            }
            if (shift) {
                input::key(XK_Shift_L, true);
            }
            input::tapKey(keysym);
            if (shift) {
                input::key(XK_Shift_L, false);
            }
            if (ctrl) {
                input::key(XK_Control_L, false);
            }
            return true;
        };
    }
    // Polls a condition on each tick until it holds. The condition may run many times, so it
    // should only look and change nothing.
    static Script::Step until(std::function<bool(ORV::AppController&)> condition)
    {
        return [condition](OpenEditor& editor) { return condition(*editor.controller); };
    }

    testing_support::TempDir config;
    std::unique_ptr<testing_support::ScopedEnv> configHome;
    GtkWidget* hostWindow = nullptr;
    std::unique_ptr<standin::HostSession> session;
    standin::Frame frame{standin::Depth::Bits8, 320, 240};
    std::string title;
    GtkWidget* transientFor = nullptr;
    // Starts as true so that a script that never gets past opened() fails the check that the host
    // was insensitive.
    bool hostSensitiveDuringRun = true;
};

// Reads the flare being edited, not the row's own copy of the record, so it shows whether a
// change, undo or redo has reached the flare. The index is not checked.
float brightnessOf(ORV::AppController& controller, int index)
{
    return controller.activeFlare()->elements[index].brightness;
}

TEST_F(EditorRun, EditsUndoneAndRedoneWithRealKeysAreHandedBackOnOk)
{
    // Taken before the editor opens and compared after it has closed, so a thread the editor
    // leaves running fails the test.
    const int threadsBefore = threadCount();
    const std::vector<std::uint8_t> sprite = editortest::imageBytes(startingFlare()->elements[2]);
    // Element 0 starts at 1 + 0 / 10 = 1.0, clearly different from the 2.5 set below, so undo and
    // redo can be told apart.
    const float original = startingFlare()->elements[0].brightness;
    Script script({
        opened(),
        [](OpenEditor& editor) {
            // What the property editor does for an edit of element 0.
            ORV::FlareController& flares = *editor.controller->flareController();
            // The snapshot has to come before the change, or it would hold the new brightness and
            // Ctrl+Z would have no older value to bring back.
            flares.createUndoSnapshot();
            flares.rows()[0]->activeElement()->record.brightness = 2.5f;
            // The line above changed just the row's record; this carries it over to the active
            // flare, which the following steps read.
            flares.applyListChanges();
            return true;
        },
        tap(XK_z, true),
        until([original](ORV::AppController& c) { return brightnessOf(c, 0) == original; }),
        tap(XK_z, true, true),
        until([](ORV::AppController& c) { return brightnessOf(c, 0) == 2.5f; }),
        clickOn([](OpenEditor& e) -> ControlPane* {
            const auto rows = e.controller->flareController()->rows();
            return rows.size() > 1 ? rows[1] : nullptr;
        }),
        until([](ORV::AppController& c) { return c.flareController()->selectedRowIndex() == 1; }),
        tap(XK_Delete),
        until([](ORV::AppController& c) { return c.activeFlare()->count == 2; }),
        clickOn([](OpenEditor& e) -> ControlPane* { return e.controller->okButton(); }),
    });
    // Blocks until the editor closes; the script built above runs inside this call.
    ASSERT_EQ(session->doDialog(&frame), hostapi::kErrNone);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(title, "Zarnel Orvane Vantorel");
    // Kept above the host's window, over which it runs modally.
    EXPECT_EQ(transientFor, hostWindow);
    EXPECT_FALSE(hostSensitiveDuringRun);
    EXPECT_TRUE(gtk_widget_get_sensitive(hostWindow));

    const auto flare = savedFlare();
    // Deleting row 1 took out the Disc, so the Image Sprite moves from index 2 to index 1 and has
    // to bring its pixels along.
    ASSERT_EQ(flare->count, 2);
    EXPECT_EQ(flare->elements[0].brightness, 2.5f);
    EXPECT_EQ(flare->elements[1].type, kQFImageSprite);
    EXPECT_EQ(editortest::imageBytes(flare->elements[1]), sprite);
    EXPECT_EQ(threadCount(), threadsBefore);
}

TEST_F(EditorRun, CancelAndTheCloseBoxChangeNothing)
{
    // Both runs are compared with these bytes. Each one first deletes an element and waits for the
    // count to fall from 3 to 2, so there is a real change to throw away.
    const std::vector<std::uint8_t> before = session->bytesOf(session->in().sequenceData);
    {
        Script script({
            opened(),
            tap(XK_Delete),
            until([](ORV::AppController& c) { return c.activeFlare()->count == 2; }),
            clickOn([](OpenEditor& e) -> ControlPane* { return e.controller->cancelButton(); }),
        });
        ASSERT_EQ(session->doDialog(&frame), hostapi::kErrNone);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(session->bytesOf(session->in().sequenceData), before);
    {
        Script script({
            opened(),
            tap(XK_Delete),
            until([](ORV::AppController& c) { return c.activeFlare()->count == 2; }),
            [](OpenEditor& editor) {
                // The window manager's close: a delete event for the window.
                GdkEvent* event = gdk_event_new(GDK_DELETE);
                // gdk_event_free releases the event's window, so the event needs a reference of
                // its own; without it the editor's window would lose one it still uses.
                event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(editor.frame->window())));
                event->any.send_event = TRUE;
                gtk_main_do_event(event);
                gdk_event_free(event);
                return true;
            },
        });
        ASSERT_EQ(session->doDialog(&frame), hostapi::kErrNone);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(session->bytesOf(session->in().sequenceData), before);
    EXPECT_TRUE(gtk_widget_get_sensitive(hostWindow));
}

ORV::PresetsController* presetsOf(ORV::AppController& controller)
{
    return dynamic_cast<ORV::PresetsController*>(controller.presets());
}

// Each key is tried while a text entry has the focus and again with nothing focused. The later
// steps need a live editor, so the script cannot finish if one of these keys closes it.
TEST_F(EditorRun, ReturnAndEscapeInTheSearchFieldAndInANumberLeaveTheEditorOpenWithItsEdits)
{
    const auto searchEditor = [](OpenEditor& e) -> ControlPane* {
        ORV::PresetsController* presets = presetsOf(*e.controller);
        // Null while the presets pane is closed, which makes the click step wait until the L key
        // has opened it.
        return presets != nullptr && presets->isPaneOpen() ? presets->searchField()->editor() : nullptr;
    };
    // Two nulls would also compare equal, so this says something only after a click step has found
    // the search field's editor.
    const auto focused = [searchEditor](OpenEditor& e) { return e.root->getFocus() == searchEditor(e); };
    const auto doubleClickBrightness = [](OpenEditor& e) {
        const std::optional<Point> cell = numberCellOnScreen(e, "flare.0.bright");
        if (!cell) {
            return false;
        }
        input::moveTo(*cell);
        // The two clicks follow each other without a pause so that they count as a double click,
        // which opens the number for typing.
        input::click(1);
        input::click(1);
        return true;
    };
    // A focused row means the number is being typed, so the digits that follow go into it. The row
    // is -1 when no entry is open.
    const auto inTextEntry = [](OpenEditor& e) { return propertyEditorOf(e)->group()->focusedRow() >= 0; };
    // Each key's press and release have been handled, and the editor is
    // still there, when the next step finds it.
    Script script({
        opened(),
        tap(XK_l),
        clickOn(searchEditor),
        focused,
        tap(XK_f),
        tap(XK_a),
        tap(XK_n),
        tap(XK_Return),
        [searchEditor](OpenEditor& e) {
            // Enter ended the typing with the text kept.
            return e.root->getFocus() == nullptr &&
                   presetsOf(*e.controller)->searchField()->text() == "fan";
        },
        clickOn(searchEditor),
        focused,
        tap(XK_Escape),
        [](OpenEditor& e) { return e.root->getFocus() == nullptr; },
        doubleClickBrightness,
        inTextEntry,
        tap(XK_3),
        tap(XK_period),
        tap(XK_5),
        tap(XK_Return),
        until([](ORV::AppController& c) { return brightnessOf(c, 0) == 3.5f; }),
        doubleClickBrightness,
        inTextEntry,
        tap(XK_9),
        tap(XK_Escape),
        [](OpenEditor& e) { return propertyEditorOf(e)->group()->focusedRow() == -1; },
        // With nothing focused the keys are the window's, and still end
        // nothing.
        [](OpenEditor& e) {
            input::moveTo(centreOnScreen(e, *e.controller->flareController()->panel()));
            return true;
        },
        tap(XK_Return),
        tap(XK_Escape),
        until([](ORV::AppController& c) {
            // 3.5 and not 9 shows that Escape dropped the second number, and the count of 3 that
            // no key removed an element.
            return brightnessOf(c, 0) == 3.5f && c.activeFlare()->count == 3 && !c.accepted();
        }),
        clickOn([](OpenEditor& e) -> ControlPane* { return e.controller->okButton(); }),
    });
    ASSERT_EQ(session->doDialog(&frame), hostapi::kErrNone);
    EXPECT_TRUE(script.finished());
    const auto flare = savedFlare();
    ASSERT_EQ(flare->count, 3);
    EXPECT_EQ(flare->elements[0].brightness, 3.5f);
}

/// The pixels of the Controls header's name, left of its buttons.
std::vector<std::uint32_t> headerNamePixels(const OpenEditor& editor)
{
    ORV::ElementPropertiesController* const properties = propertyEditorOf(editor);
    Rect header;
    properties->header()->getFrameInWindow(header);
    Rect button;
    properties->resetAllButton()->getFrameInWindow(button);
    const Screenshot shot(editor.frame->view.widget());
    std::vector<std::uint32_t> pixels;
    // Limits the picture to the button's height and stops at its left edge, so the button itself
    // stays out of the comparison.
    for (int y = button.top; y < button.bottom; ++y) {
        for (int x = header.left; x < button.left; ++x) {
            pixels.push_back(shot.at(x, y));
        }
    }
    return pixels;
}

// Compares the header's name as pixels: it records how the header looks for the Glow Ball and for
// the Disc, then expects the matching picture after the deletion, the undo and the redo.
TEST_F(EditorRun, TheControlsHeaderNamesTheSelectedElementAfterUndoAndRedo)
{
    std::vector<std::uint32_t> glowBall;
    std::vector<std::uint32_t> disc;
    // Holds the name by reference because both vectors are still empty when the script is built;
    // earlier steps fill them before the comparison runs. A copy would stay empty and not match.
    const auto shows = [](const std::vector<std::uint32_t>& name) {
        return [&name](OpenEditor& e) {
            // Lets the editor redraw before the screen is read.
            pumpFor(50);
            return headerNamePixels(e) == name;
        };
    };
    Script script({
        opened(),
        [&glowBall](OpenEditor& e) {
            pumpFor(50);
            glowBall = headerNamePixels(e);
            return true;
        },
        [](OpenEditor& e) {
            // The row's name, clear of its toggles.
            input::moveTo(onScreen(e, *e.controller->flareController()->rows()[1], Point{200, 12}));
            input::click(1);
            return true;
        },
        until([](ORV::AppController& c) { return c.flareController()->selectedRowIndex() == 1; }),
        [&disc, &glowBall](OpenEditor& e) {
            pumpFor(50);
            disc = headerNamePixels(e);
            // Repeats until the header differs from the Glow Ball's, which also makes sure that
            // the two reference pictures can be told apart.
            return disc != glowBall;
        },
        tap(XK_Delete),
        until([](ORV::AppController& c) { return c.activeFlare()->count == 2; }),
        shows(glowBall),
        tap(XK_z, true),
        until([](ORV::AppController& c) {
            // Undo has to bring back the selection along with the Disc, as the header names the
            // selected element.
            return c.activeFlare()->count == 3 && c.flareController()->selectedRowIndex() == 1;
        }),
        shows(disc),
        tap(XK_z, true, true),
        until([](ORV::AppController& c) {
            // Redo deletes the Disc again and selects row 0, the Glow Ball, just as the first
            // deletion did.
            return c.activeFlare()->count == 2 && c.flareController()->selectedRowIndex() == 0;
        }),
        shows(glowBall),
        clickOn([](OpenEditor& e) -> ControlPane* { return e.controller->cancelButton(); }),
    });
    ASSERT_EQ(session->doDialog(&frame), hostapi::kErrNone);
    EXPECT_TRUE(script.finished());
}

} // namespace
