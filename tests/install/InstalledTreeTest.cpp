// `cmake --install` into a temporary prefix: the installed programs and the
// effect module work there on their own, each finding the others and the
// shared data from where it lies.

#include "support/TempDir.h"

#include "flare/FlareFile.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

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
}

} // namespace
