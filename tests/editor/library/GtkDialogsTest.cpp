// The desktop's message boxes and file dialogs, answered from the GLib loop
// their own modal run turns, as a user would: the file dialogs with real
// keys from the X server's test extension.

#include "toolkit/window/WindowTestSupport.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include "editor/library/GtkDialogs.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/MessageLoop.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

/// Answers the next message box with `response`, noting its title and text.
class MessageAnswerer {
public:
    explicit MessageAnswerer(GtkResponseType response) : response_(response)
    {
        source_ = g_timeout_add(20, &MessageAnswerer::poll, this);
    }
    MessageAnswerer(const MessageAnswerer&) = delete;
    MessageAnswerer& operator=(const MessageAnswerer&) = delete;
    ~MessageAnswerer()
    {
        if (source_ != 0) {
            g_source_remove(source_);
        }
    }

    std::string title;
    std::string text;

private:
    static gboolean poll(gpointer data)
    {
        auto* const self = static_cast<MessageAnswerer*>(data);
        GList* const toplevels = gtk_window_list_toplevels();
        GtkWidget* box = nullptr;
        for (GList* node = toplevels; node != nullptr && box == nullptr; node = node->next) {
            auto* const window = static_cast<GtkWidget*>(node->data);
            if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_mapped(window)) {
                box = window;
            }
        }
        g_list_free(toplevels);
        if (box == nullptr) {
            return G_SOURCE_CONTINUE;
        }
        const char* const title = gtk_window_get_title(GTK_WINDOW(box));
        self->title = title != nullptr ? title : "";
        gchar* text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        self->text = text != nullptr ? text : "";
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(box), self->response_);
        self->source_ = 0;
        return G_SOURCE_REMOVE;
    }

    GtkResponseType response_;
    guint source_ = 0;
};

TEST(GtkDialogs, MessageBoxesCarryTheEditorsTitle)
{
    window_testing::requireDisplay();
    ORV::GtkDialogs dialogs;
    {
        const MessageAnswerer answerer(GTK_RESPONSE_OK);
        dialogs.showErrorMessage("Unable to save a new preset.");
        EXPECT_EQ(answerer.title, "Zarnel Orvane Vantorel");
        EXPECT_EQ(answerer.text, "Unable to save a new preset.");
    }
    {
        const MessageAnswerer answerer(GTK_RESPONSE_OK);
        EXPECT_TRUE(dialogs.confirmOkCancel("Are you sure you want to delete preset Sun?"));
        EXPECT_EQ(answerer.title, "Zarnel Orvane Vantorel");
    }
    {
        const MessageAnswerer answerer(GTK_RESPONSE_CANCEL);
        EXPECT_FALSE(dialogs.confirmOkCancel("Are you sure you want to delete preset Sun?"));
    }
}

/// Presses or releases one key through the X server, without waiting.
void sendKey(Display* display, KeySym symbol, bool press)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), press ? True : False, CurrentTime);
}

/// Types `text` (printable ASCII), each key pressed and released at once,
/// as a keyboard sends them: GTK gets no time to lay a window out between
/// a key's press and its release.
void sendText(Display* display, const std::string& text)
{
    for (const char c : text) {
        const auto symbol = static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(display, symbol);
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
        if (shifted) {
            sendKey(display, XK_Shift_L, true);
        }
        sendKey(display, symbol, true);
        sendKey(display, symbol, false);
        if (shifted) {
            sendKey(display, XK_Shift_L, false);
        }
    }
}

GtkWindow* shownFileChooser()
{
    GList* const toplevels = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* node = toplevels; node != nullptr && found == nullptr; node = node->next) {
        auto* const window = static_cast<GtkWidget*>(node->data);
        if (GTK_IS_FILE_CHOOSER_DIALOG(window) && gtk_widget_get_mapped(window)) {
            found = GTK_WINDOW(window);
        }
    }
    g_list_free(toplevels);
    return found;
}

/// Types into the next file chooser as a user at a keyboard does: once it
/// is shown and has the focus, Ctrl+L and `path`, then `finish` (Return or
/// Escape) once the path stands in the focused entry, again until the
/// dialog has gone. A dialog still there after ten seconds is cancelled.
class ChooserTypist {
public:
    ChooserTypist(std::string path, KeySym finish) : path_(std::move(path)), finish_(finish)
    {
        source_ = g_timeout_add(20, &ChooserTypist::poll, this);
    }
    ChooserTypist(const ChooserTypist&) = delete;
    ChooserTypist& operator=(const ChooserTypist&) = delete;
    ~ChooserTypist()
    {
        if (source_ != 0) {
            g_source_remove(source_);
        }
    }

    /// The folder the dialog showed when it opened.
    std::string openedOn;
    /// Whether the whole path reached the focused entry (no key was lost).
    bool typed = false;
    bool timedOut = false;

private:
    static gboolean poll(gpointer data) { return static_cast<ChooserTypist*>(data)->step(); }

    gboolean step()
    {
        GtkWindow* const dialog = shownFileChooser();
        if (++ticks_ > 500) {
            timedOut = true;
            if (dialog != nullptr) {
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            }
            source_ = 0;
            return G_SOURCE_REMOVE;
        }
        if (dialog == nullptr) {
            return G_SOURCE_CONTINUE;
        }
        Display* const display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(GTK_WIDGET(dialog)));
        if (!sent_) {
            if (!gtk_window_is_active(dialog)) {
                gtk_window_present(dialog);
                return G_SOURCE_CONTINUE;
            }
            gchar* const folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
            openedOn = folder != nullptr ? folder : "";
            g_free(folder);
            sendKey(display, XK_Control_L, true);
            sendKey(display, XK_l, true);
            sendKey(display, XK_l, false);
            sendKey(display, XK_Control_L, false);
            sendText(display, path_);
            XFlush(display);
            sent_ = true;
            return G_SOURCE_CONTINUE;
        }
        GtkWidget* const focus = gtk_window_get_focus(dialog);
        if (!typed && focus != nullptr && GTK_IS_ENTRY(focus)) {
            // A save dialog keeps the suggested name's extension after it.
            typed = std::string_view(gtk_entry_get_text(GTK_ENTRY(focus))).starts_with(path_);
        }
        // The finishing key once the path stands, and again now and then
        // (Return may first open the folder typed, Escape first close the
        // entry's completion).
        if (typed && ticks_ % 15 == 0) {
            sendKey(display, finish_, true);
            sendKey(display, finish_, false);
            XFlush(display);
        }
        return G_SOURCE_CONTINUE;
    }

    std::string path_;
    KeySym finish_;
    guint source_ = 0;
    int ticks_ = 0;
    bool sent_ = false;
};

/// The toolkit window the editor's dialogs open over, shown and active, and
/// the documents folder the dialogs start in.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_testing::requireDisplay();
        if (HasFatalFailure()) {
            return;
        }
        window_ = std::make_unique<VY::ControlsWindow>(nullptr, 2);
        window_->showModal({});
        ASSERT_TRUE(window_testing::pumpUntil([&] { return window_->frame()->isActive(); }))
            << "the toolkit window never became active";
        std::filesystem::create_directories(documents / "pick");
        std::ofstream(documents / "pick" / "sprite.png") << "a picture";
    }
    void TearDown() override
    {
        window_testing::input::releaseAll();
        window_.reset();
        VY::MessageLoop::discardQuitMessage();
    }

    /// Runs `dialog` while a typist types `path` and `finish` into it; what
    /// GTK printed on standard error meanwhile.
    std::string typeInto(const std::function<bool()>& dialog, const std::string& path, KeySym finish,
                         bool expectedAnswer)
    {
        const ChooserTypist typist(path, finish);
        testing::internal::CaptureStderr();
        const bool answer = dialog();
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, expectedAnswer) << path;
        EXPECT_FALSE(typist.timedOut) << path;
        EXPECT_TRUE(typist.typed) << path << ": keys were lost";
        EXPECT_EQ(typist.openedOn, startedIn) << path;
        return printed;
    }

    testing_support::TempDir temp;
    const std::filesystem::path documents = temp / "documents";
    const testing_support::ScopedEnv documentsFolder{"XDG_DOCUMENTS_DIR", documents.string()};
    std::string startedIn = documents.string();

private:
    std::unique_ptr<VY::ControlsWindow> window_;
};

TEST_F(FileDialogs, OpenSaveAndFolderDialogsTypedIntoWithCtrlLPrintNoCriticals)
{
    ORV::GtkDialogs dialogs;
    const std::string pick = (documents / "pick").string();
    const std::string sprite = pick + "/sprite.png";
    std::vector<std::string> opened;
    std::string saved;
    std::string folder;
    const auto open = [&] { return dialogs.openFiles(opened, "Vantorel Files (*.png)|*.png||", false); };
    const auto save = [&] { return dialogs.saveFile(saved, "Sun", "Lens Flare Presets (*.qfp)|*.qfp||", "qfp"); };
    const auto chooseFolder = [&] { return dialogs.chooseFolder(folder); };

    struct Case {
        const char* name;
        std::function<bool()> dialog;
        std::string path;
        KeySym finish;
        bool accepted;
        std::string nextStart; ///< where the next dialog opens: the choice's folder
    };
    const std::string docs = documents.string();
    const std::vector<Case> cases = {
        {"open, cancelled", open, sprite, XK_Escape, false, docs},
        {"save, cancelled", save, pick + "/saved", XK_Escape, false, docs},
        {"folder, cancelled", chooseFolder, pick + "/", XK_Escape, false, docs},
        {"open, accepted", open, sprite, XK_Return, true, pick},
        {"save, accepted", save, docs + "/saved", XK_Return, true, docs},
        {"folder, accepted", chooseFolder, pick + "/", XK_Return, true, pick},
    };
    for (const Case& c : cases) {
        const std::string printed = typeInto(c.dialog, c.path, c.finish, c.accepted);
        EXPECT_EQ(printed.find("-CRITICAL"), std::string::npos) << c.name << ":\n" << printed;
        EXPECT_EQ(dialogs.startFolder(), c.nextStart) << c.name;
        startedIn = dialogs.startFolder();
    }
    EXPECT_EQ(opened, std::vector<std::string>{sprite});
    EXPECT_EQ(saved, docs + "/saved.qfp");
    EXPECT_EQ(folder, pick + "/");
}

TEST(GtkDialogs, FileDialogsFirstOpenOnTheDocumentsFolderElseTheHomeFolder)
{
    const testing_support::TempDir temp;
    const testing_support::ScopedEnv home("HOME", temp.string());
    const testing_support::ScopedEnv documents("XDG_DOCUMENTS_DIR", temp.string() + "/Documents");
    const ORV::GtkDialogs dialogs;
    // Named but not there: the home folder.
    EXPECT_EQ(dialogs.startFolder(), temp.string());
    std::filesystem::create_directory(temp / "Documents");
    EXPECT_EQ(dialogs.startFolder(), temp.string() + "/Documents");
}

} // namespace
