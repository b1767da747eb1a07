// `cmake --install` into a temporary prefix: the installed programs and the
// effect module work there on their own, each finding the others and the
// shared data from where it lies.

#include "support/CommandOutput.h"
#include "support/TempDir.h"

#include "flare/FlareFile.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::commandOutput;

std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The exit status of `command` run by the shell, or -1.
int shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstalledTree, ItsProgramsFindTheirModuleAndDataWhereverItLies)
{
    const char* const build = std::getenv("ORVANE_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    const testing_support::TempDir dir;
    const fs::path prefix = dir / "prefix";
    ASSERT_EQ(shell(quoted(ORV_CMAKE_COMMAND) + " --install " + quoted(build) + " --prefix " +
                    quoted(prefix.string()) + " >" + quoted((dir / "install.txt").string()) + " 2>&1"),
              0)
        << readText(dir / "install.txt");
    const fs::path host = prefix / "bin/orvane-host";
    const fs::path module = prefix / ORV_INSTALL_MODULE_DIR / "Orvane-64.aex";
    for (const fs::path& file : {host, prefix / "bin/orv-element-sheet", module,
                                 prefix / "share/Quillane/ZarnelOrvane/QFRender/Resources/lens/0_Bokeh_4k.tif",
                                 prefix / "share/Quillane/ZarnelOrvane/Vantorel/images/lock_icon_16x16.png"}) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }

    // A flare whose Lens Texture needs a texture file, rendered by the
    // installed host with nothing in the environment to say where the
    // module or the data are, and no user data folder to fall back on.
    auto flare = std::make_unique<QFFlareRecord>();
    setElementDefaults(kQFLensTexture, flare->elements[0]);
    flare->count = 1;
    const fs::path preset = dir / "lens.qfp";
    ASSERT_TRUE(writeFlareFile(*flare, preset));
    const std::string environment = "cd " + quoted(dir.string()) +
                                    " && env -u ORVANE_SHARED_DATA -u ORVANE_MODULE XDG_DATA_HOME=" +
                                    quoted((dir / "no-user-data").string()) + " ";
    const fs::path loaderLog = dir / "loader";
    const fs::path err = dir / "render-err.txt";
    ASSERT_EQ(shell(environment + "LD_DEBUG=files LD_DEBUG_OUTPUT=" + quoted(loaderLog.string()) + " " +
                    quoted(host.string()) + " render --preset " + quoted(preset.string()) +
                    " --size 64x64 --out " + quoted((dir / "lens.png").string()) + " >/dev/null 2>" +
                    quoted(err.string())),
              0)
        << readText(err);
    EXPECT_EQ(readText(err).find("missing"), std::string::npos) << readText(err);
    EXPECT_TRUE(fs::is_regular_file(dir / "lens.png"));
    std::string loaded;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with("loader")) {
            loaded += readText(entry.path());
        }
    }
    EXPECT_NE(loaded.find("file=" + module.string()), std::string::npos) << "the installed module was not loaded";

    const fs::path sheetErr = dir / "sheet-err.txt";
    ASSERT_EQ(shell(environment + quoted((prefix / "bin/orv-element-sheet").string()) + " " +
                    quoted((dir / "sheet.png").string()) + " 2>" + quoted(sheetErr.string())),
              0)
        << readText(sheetErr);
    EXPECT_EQ(readText(sheetErr).find("missing"), std::string::npos) << readText(sheetErr);

    // The shared Presets folder holds the module's own default flare.
    const fs::path shared = prefix / "share/Quillane/ZarnelOrvane/Presets/Default Flare.qfp";
    const fs::path saved = dir / "default.qfp";
    ASSERT_EQ(shell(environment + quoted(host.string()) + " save-default --out " + quoted(saved.string()) +
                    " >/dev/null"),
              0);
    EXPECT_EQ(readText(shared), readText(saved));
    EXPECT_EQ(std::distance(fs::directory_iterator(shared.parent_path()), fs::directory_iterator()), 1);
}

TEST(InstalledTree, ItsEditorsPresetsPaneShowsTheDefaultFlare)
{
    // The installed editor on the display, driven as a user would with
    // nothing in the environment to say where its data are: the presets
    // pane opened with its key, its first tile clicked, OK clicked. The
    // flare handed back is then the one the tile showed.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the window tests under xvfb-run";
    ASSERT_FALSE(commandOutput("command -v xdotool").empty()) << "xdotool is missing (scripts/setup installs it)";
    const char* const build = std::getenv("ORVANE_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    const testing_support::TempDir dir;
    const fs::path prefix = dir / "prefix";
    ASSERT_EQ(shell(quoted(ORV_CMAKE_COMMAND) + " --install " + quoted(build) + " --prefix " +
                    quoted(prefix.string()) + " >/dev/null 2>&1"),
              0);
    const fs::path host = prefix / "bin/orvane-host";
    auto three = std::make_unique<QFFlareRecord>();
    three->count = 3;
    for (int i = 0; i < 3; ++i) {
        setElementDefaults(kQFGlowBall, three->elements[i]);
    }
    const fs::path start = dir / "start.qfp";
    ASSERT_TRUE(writeFlareFile(*three, start));
    const fs::path saved = dir / "saved.qfp";
    const fs::path err = dir / "edit-err.txt";
    const std::string environment = "cd " + quoted(dir.string()) +
                                    " && env -u ORVANE_SHARED_DATA -u ORVANE_MODULE NO_AT_BRIDGE=1 XDG_DATA_HOME=" +
                                    quoted((dir / "no-user-data").string()) +
                                    " XDG_CONFIG_HOME=" + quoted((dir / "config").string()) +
                                    " XDG_DOCUMENTS_DIR=" + quoted((dir / "documents").string()) + " ";
    ASSERT_EQ(shell(environment + "timeout 120 " + quoted(host.string()) + " edit --preset " + quoted(start.string()) +
                    " --save " + quoted(saved.string()) + " >/dev/null 2>" + quoted(err.string()) + " &"),
              0);
    std::string window = commandOutput(
        "timeout 60 xdotool search --sync --onlyvisible --name 'Zarnel Orvane Vantorel' 2>/dev/null | head -n 1");
    while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) {
        window.pop_back();
    }
    ASSERT_FALSE(window.empty()) << readText(err);
    // No window manager: the keyboard goes to the window under the pointer.
    commandOutput("xdotool mousemove --sync --window " + window + " 500 300");
    commandOutput("xdotool key l");
    // The first tile of the pane's first category, left under its header
    // (68 pixels) and the category's bar.
    commandOutput("sleep 1; xdotool mousemove --sync --window " + window + " 140 150 click 1");
    const std::string geometry = commandOutput("sleep 1; xdotool getwindowgeometry --shell " + window);
    const auto value = [&geometry](const std::string& name) {
        const std::size_t at = geometry.find(name + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
    };
    // OK: 104 wide, ending 56 pixels from the right, in the bottom 30.
    commandOutput("xdotool mousemove --sync --window " + window + " " + std::to_string(value("WIDTH") - 108) + " " +
                  std::to_string(value("HEIGHT") - 15) + " click 1");
    for (int waited = 0; waited < 600 && !fs::exists(saved); ++waited) {
        commandOutput("sleep 0.1");
    }
    ASSERT_TRUE(fs::exists(saved)) << readText(err);
    // The user has no presets yet; the shared folder is there.
    EXPECT_EQ(readText(err).find("ZarnelOrvane/Presets] does not exist"), std::string::npos) << readText(err);
    const fs::path defaultFlare = dir / "default.qfp";
    ASSERT_EQ(shell(environment + quoted(host.string()) + " save-default --out " + quoted(defaultFlare.string()) +
                    " >/dev/null"),
              0);
    // The editor saves what it hands back: the default flare's elements.
    const auto typesIn = [](const fs::path& file) {
        const std::string bytes = readText(file);
        auto flare = std::make_unique<QFFlareRecord>();
        EXPECT_TRUE(readFlattenedFlare(*flare, bytes.data(), bytes.size(), false)) << file;
        std::vector<int> types;
        for (int i = 0; i < flare->count; ++i) {
            types.push_back(flare->elements[i].type);
        }
        return types;
    };
    EXPECT_EQ(typesIn(saved), typesIn(defaultFlare));
    EXPECT_EQ(typesIn(saved).size(), 14u);
}

} // namespace
