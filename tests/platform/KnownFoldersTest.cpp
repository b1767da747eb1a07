/*
 * Checks how the platform's folders are chosen from environment variables, the home folder and the
 * place of the running binary. The shared rule is that a relative or empty value is ignored in
 * favour of a fallback, so that no result depends on the working folder. The tests change
 * process-wide state, the environment and the working folder, through scoped objects, and query
 * the folders while those objects live.
 */
#include "platform/KnownFolders.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

using testing_support::ScopedEnv;

struct XdgFolderCase {
    const char* variable;
    // Called again after each change of the variable, so the function must read the environment at
    // every call and not keep its first answer.
    std::function<std::string()> folder;
    const char* homeDefault;
};

TEST(KnownFolders, XdgVariablesWinOnlyWhenAbsolute)
{
    const ScopedEnv home("HOME", "/home/tester");
    const XdgFolderCase cases[] = {
        {"XDG_CONFIG_HOME", platform::configFolder, "/home/tester/.config"},
        {"XDG_DATA_HOME", platform::localDataFolder, "/home/tester/.local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        {
            const ScopedEnv unset(c.variable, std::nullopt);
            EXPECT_EQ(c.folder(), c.homeDefault);
        }
        {
            // An empty value counts as unset and does not give an empty folder.
            const ScopedEnv empty(c.variable, "");
            EXPECT_EQ(c.folder(), c.homeDefault);
        }
        {
            const ScopedEnv relative(c.variable, "relative/dir");
            EXPECT_EQ(c.folder(), c.homeDefault);
        }
        {
            const ScopedEnv absolute(c.variable, "/srv/somewhere");
            EXPECT_EQ(c.folder(), "/srv/somewhere");
        }
    }
}

TEST(KnownFolders, SharedDataFallsBackToTheInstallPrefix)
{
    {
        const ScopedEnv set("ORVANE_SHARED_DATA", "/opt/orvane/data");
        EXPECT_EQ(platform::sharedDataFolder(), "/opt/orvane/data");
    }
    for (const char* ignored : {"", "share"}) {
        const ScopedEnv set("ORVANE_SHARED_DATA", ignored);
        const std::string folder = platform::sharedDataFolder();
        // front() on an empty string is undefined, so the test has to stop here if no folder came
        // back.
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.front(), '/');
        EXPECT_TRUE(folder.ends_with("/share")) << folder;
    }
}

TEST(KnownFolders, SharedDataIsFoundInTheTreeThatHoldsTheBinary)
{
    const testing_support::TempDir dir;
    for (const char* data : {"build/share", "usr/share", "deep/share", "near/share", "near/x/share"}) {
        std::filesystem::create_directories(dir / data / "Quillane/ZarnelOrvane");
    }
    // This share/ exists but lacks the data folder created in the others, so it must not be taken.
    std::filesystem::create_directories(dir / "plain/share/other");
    const std::string root = dir.string() + "/";
    const struct {
        std::string binary;
        std::string found;
    } cases[] = {
        // The build tree: the module, the host and the element sheet.
        {root + "build/host/Orvane-64.aex", root + "build/share"},
        {root + "build/tools/host/orvane-host", root + "build/share"},
        // An install, the module in a multiarch library folder.
        {root + "usr/bin/orvane-host", root + "usr/share"},
        {root + "usr/lib/x86_64-linux-gnu/orvane/Orvane-64.aex", root + "usr/share"},
        // Three folders up at most; the nearest share/ with the data wins.
        {root + "deep/a/b/c/program", root + "deep/share"},
        {root + "deep/a/b/c/d/program", ""},
        {root + "near/x/bin/program", root + "near/x/share"},
        // A share/ without the program's data, or a path that is not absolute.
        {root + "plain/bin/program", ""},
        {"build/host/Orvane-64.aex", ""},
        {"", ""},
    };
    // The binaries and their folders are not created, so the search must work from the path's
    // text. Steps count from the binary's folder: from deep/a/b/c three steps up reach deep, while
    // from deep/a/b/c/d they end at deep/a.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binary);
        EXPECT_EQ(platform::sharedDataBeside(c.binary), c.found);
    }
}

TEST(KnownFolders, TheOwnBinaryOfAProgramIsItsExecutable)
{
    const std::string& binary = platform::ownBinaryPath();
    EXPECT_EQ(binary, std::filesystem::canonical("/proc/self/exe").string());
    // Equal addresses mean that the path is kept in one string and handed out by reference.
    EXPECT_EQ(&binary, &platform::ownBinaryPath());
}

TEST(KnownFolders, HomeAndDocumentsAreAbsoluteEvenWithoutHome)
{
    const ScopedEnv noHome("HOME", "");
    EXPECT_EQ(platform::homeFolder().front(), '/');
    EXPECT_EQ(platform::configFolder().front(), '/');
    EXPECT_EQ(platform::documentsFolder().front(), '/');
}

TEST(KnownFolders, DocumentsFollowTheEnvironmentWhenAbsolute)
{
    {
        const ScopedEnv set("XDG_DOCUMENTS_DIR", "/srv/papers");
        EXPECT_EQ(platform::documentsFolder(), "/srv/papers");
    }
    // What replaces the relative value depends on the machine, so the test asks only for an
    // absolute path.
    const ScopedEnv relative("XDG_DOCUMENTS_DIR", "papers");
    const std::string folder = platform::documentsFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
}

/// The process works in `folder` while the object lives.
class ScopedWorkingDirectory {
public:
    // The initializer saves the old folder before the body changes it.
    explicit ScopedWorkingDirectory(const std::filesystem::path& folder)
        : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // A copy would restore the saved folder a second time, at the end of its own life.
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
    ~ScopedWorkingDirectory() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

TEST(KnownFolders, DesktopSettingsUnderARelativeFolderAreNeverRead)
{
    // With a relative $XDG_CONFIG_HOME, or no absolute $HOME to put
    // ".config" under, the desktop's settings would be looked up below
    // whatever folder the process runs in: a file planted there names no
    // documents folder.
    struct Case {
        // Where the lookup would land, seen from the working folder, if the relative value were
        // used.
        const char* settingsFolder;
        std::optional<std::string> configHome;
        std::string home;
    };
    const Case cases[] = {
        {"settings", "settings", "/home/tester"},
        {"relhome/.config", std::nullopt, "relhome"},
        {"relhome/.config", "", "relhome"},
        {".config", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settingsFolder);
        const testing_support::TempDir dir;
        std::filesystem::create_directories(dir / c.settingsFolder);
        std::ofstream(dir / c.settingsFolder / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/planted\"\n";
        // Declared after dir and so destroyed before it: the process is back in its former folder
        // by the time dir goes.
        const ScopedWorkingDirectory inside(dir.path());
        const ScopedEnv home("HOME", c.home);
        // An absolute value inherited from the environment would decide the result before the
        // settings file could matter.
        const ScopedEnv documents("XDG_DOCUMENTS_DIR", std::nullopt);
        const ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        const std::string folder = platform::documentsFolder();
        EXPECT_EQ(folder, platform::homeFolder());
        EXPECT_EQ(folder.front(), '/');
    }
}

TEST(KnownFolders, JoinPathUsesOneSlash)
{
    EXPECT_EQ(platform::joinPath("/a/b", "c"), "/a/b/c");
    EXPECT_EQ(platform::joinPath("/a/b/", "c/d"), "/a/b/c/d");
    EXPECT_EQ(platform::joinPath("/", "etc"), "/etc");
}

} // namespace
