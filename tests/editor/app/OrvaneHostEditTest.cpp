// `orvane-host edit` driven from outside its process, as a user's keyboard
// and window manager would: keys through xdotool, the close through the
// window manager's delete message.

#include "editor/EditorTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/CommandOutput.h"
#include "support/TempDir.h"

#include "editor/library/FlareFileReading.h"
#include "flare/FlareFile.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

// After the test framework: the X headers define macros that clash with it.
#include <X11/Xlib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::commandOutput;

constexpr const char* kEditorTitle = "Zarnel Orvane Vantorel";

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// How a test runs the host beyond its arguments.
struct HostRun {
    /// Variables taken out of the test's environment.
    std::vector<std::string> unset;
    /// Files that receive standard output and standard error (empty: the
    /// test's own).
    fs::path out;
    fs::path err;
};

/// orvane-host running in a process of its own.
class HostProcess {
public:
    HostProcess(const std::vector<std::string>& arguments, const testing_support::TempDir& home,
                const HostRun& run = {})
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable = *entry;
            const std::string name = variable.substr(0, variable.find('='));
            if (std::find(run.unset.begin(), run.unset.end(), name) == run.unset.end()) {
                environment.push_back(variable);
            }
        }
        environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
        // The accessibility bridge needs a session bus the test display has not.
        environment.push_back("NO_AT_BRIDGE=1");
        // GTK's font configuration keeps caches to the end of the process.
        const fs::path suppressions = home / "lsan.supp";
        std::ofstream(suppressions) << "leak:libfontconfig.so\nleak:libatk-bridge-2.0.so\nleak:libatspi.so\n"
                                       "leak:libdbus-1.so\n";
        environment.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string());
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        ::posix_spawn_file_actions_init(&files);
        const std::pair<int, const fs::path*> redirections[] = {{STDOUT_FILENO, &run.out}, {STDERR_FILENO, &run.err}};
        for (const auto& [descriptor, file] : redirections) {
            if (!file->empty()) {
                ::posix_spawn_file_actions_addopen(&files, descriptor, file->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                                   0600);
            }
        }
        if (::posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        ::posix_spawn_file_actions_destroy(&files);
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;
    ~HostProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const noexcept { return pid_ > 0; }
    /// The exit status, or -1 when it has not ended within the bound (it
    /// is then killed).
    int wait()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
};

/// The editor window's id once it is shown, or "" (xdotool waits for it).
std::string editorWindow()
{
    std::string id = commandOutput(std::string("timeout 60 xdotool search --sync --onlyvisible --name '") +
                                   kEditorTitle + "' 2>/dev/null | head -n 1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) {
        id.pop_back();
    }
    return id;
}

/// What a window manager sends when the user clicks a window's close box.
void sendWindowManagerClose(const std::string& window)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
}

/// A click on the editor's OK button, found from the window's size: the
/// footer's last 30 pixels, the button 104 wide and ending 56 pixels from
/// the right edge.
void clickOk(const std::string& window)
{
    const std::string geometry = commandOutput("xdotool getwindowgeometry --shell " + window);
    const auto value = [&geometry](const std::string& name) {
        const std::size_t at = geometry.find(name + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
    };
    const int width = value("WIDTH");
    const int height = value("HEIGHT");
    ASSERT_GT(width, 200);
    ASSERT_GT(height, 100);
    commandOutput("xdotool mousemove --sync --window " + window + " " + std::to_string(width - 108) + " " +
                  std::to_string(height - 15) + " click 1");
}

class OrvaneHostEdit : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the window tests under xvfb-run";
        ASSERT_FALSE(commandOutput("command -v xdotool").empty()) << "xdotool is missing (scripts/setup installs it)";
        ASSERT_TRUE(writeFlareFile(*editortest::numberedFlare(3), preset.string()));
    }

    std::vector<std::string> editCommand() const
    {
        return {ORV_HOST_EXE, "edit", "--preset", preset.string(), "--save", saved.string()};
    }

    testing_support::TempDir home;
    fs::path preset = home / "F.qfp";
    fs::path saved = home / "OUT.qfp";
};

TEST_F(OrvaneHostEdit, KeysSentToItsWindowEndWithTheEditedFlareSaved)
{
    HostProcess host(editCommand(), home);
    ASSERT_TRUE(host.started());
    const std::string window = editorWindow();
    ASSERT_FALSE(window.empty());
    // No window manager: the keyboard goes to the window under the pointer.
    commandOutput("xdotool mousemove --sync --window " + window + " 300 300");
    // Return and Escape are no keys of the editor's: the run goes on.
    commandOutput("xdotool key --delay 50 ctrl+z Delete Return Escape");
    clickOk(window);
    ASSERT_EQ(host.wait(), 0);

    const SharedRef<QFFlareRecord> flare = ORV::readFlareFile(saved.string()).flare;
    ASSERT_TRUE(flare);
    // Ctrl+Z had nothing to undo; Delete removed the first (selected) row.
    EXPECT_EQ(editortest::brightnesses(*flare), (std::vector<float>{1.0f, 2.0f}));
}

TEST_F(OrvaneHostEdit, TheWindowManagersCloseWritesNothing)
{
    HostProcess host(editCommand(), home);
    ASSERT_TRUE(host.started());
    const std::string window = editorWindow();
    ASSERT_FALSE(window.empty());
    commandOutput("xdotool mousemove --sync --window " + window + " 300 300");
    commandOutput("xdotool key --delay 50 Delete");
    sendWindowManagerClose(window);
    ASSERT_EQ(host.wait(), 0);
    EXPECT_FALSE(fs::exists(saved));
}

TEST_F(OrvaneHostEdit, FromTheBuildTreeItFindsItsDataAndKeepsLogLinesOffStandardOutput)
{
    // A flare that needs a lens texture, opened with no ORVANE_SHARED_DATA
    // and an empty user data folder: the module finds the textures in the
    // build tree's share/ beside it. Standard output carries the command's
    // result alone; the editor's log lines go to standard error.
    auto flare = editortest::numberedFlare(2);
    setElementDefaults(kQFLensTexture, flare->elements[0]);
    ASSERT_TRUE(writeFlareFile(*flare, preset.string()));
    const HostRun run{{"ORVANE_SHARED_DATA"}, home / "stdout.txt", home / "stderr.txt"};
    const testing_support::ScopedEnv noUserData("XDG_DATA_HOME", (home / "no-user-data").string());
    HostProcess host(editCommand(), home, run);
    ASSERT_TRUE(host.started());
    const std::string window = editorWindow();
    ASSERT_FALSE(window.empty());
    clickOk(window);
    ASSERT_EQ(host.wait(), 0);

    EXPECT_EQ(readText(run.out), "the flare was not changed\n");
    const std::string err = readText(run.err);
    EXPECT_NE(err.find("[INF] App: "), std::string::npos) << err;
    EXPECT_EQ(err.find("missing"), std::string::npos) << err;
}

} // namespace
