// The orvane-host command line, each command run through the module.

#include "support/TempDir.h"
#include "tools/host/EffectModule.h"
#include "tools/host/ImageFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using standin::Depth;

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    const std::string text = readText(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

class OrvaneHostCli : public ::testing::Test {
protected:
    /// Runs orvane-host with `arguments`, in `folder` when one is given.
    RunResult run(const std::vector<std::string>& arguments, const std::string& folder = {}) const
    {
        std::string command = folder.empty() ? std::string() : "cd " + quoted(folder) + " && ";
        command += quoted(ORV_HOST_EXE);
        for (const std::string& argument : arguments) {
            command += " " + quoted(argument);
        }
        const std::filesystem::path out = dir / "stdout.txt";
        const std::filesystem::path err = dir / "stderr.txt";
        command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(out), readText(err)};
    }

    std::string path(const char* name) const { return (dir / name).string(); }

    testing_support::TempDir dir;
};

TEST_F(OrvaneHostCli, AboutPrintsTheEffectAndVersion)
{
    const RunResult result = run({"about"});
    EXPECT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ(0u, result.out.find("Zarnel Orvane, v3.0.0\n"));
}

TEST_F(OrvaneHostCli, ParamsListsEveryDeclaredParameter)
{
    const RunResult result = run({"params"});
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        int index = 0;
        if (std::sscanf(line.c_str(), "%d", &index) == 1) {
            EXPECT_EQ(++rows, index);
        }
    }
    EXPECT_EQ(48, rows);
    EXPECT_NE(std::string::npos, result.out.find("Light Source Naming"));
    EXPECT_NE(std::string::npos, result.out.find("parameters reported to the host: 49"));
}

TEST_F(OrvaneHostCli, RenderWritesEveryDepth)
{
    struct Case {
        const char* depth;
        const char* file;
        Depth readAs;
    };
    for (const Case& c : {Case{"8", "flare8.png", Depth::Bits8}, Case{"16", "flare16.png", Depth::Bits16},
                          Case{"32", "flare32.exr", Depth::Float}, Case{"32", "flare32.tif", Depth::Float}}) {
        const RunResult result = run({"render", "--size", "96x54", "--depth", c.depth, "--out", path(c.file)});
        ASSERT_EQ(0, result.exitCode) << c.file << ": " << result.err;
        EXPECT_NE(std::string::npos, result.out.find(" ms -> ")) << c.file;
        std::string error;
        const auto image = standin::readImage(path(c.file), c.readAs, error);
        ASSERT_NE(nullptr, image) << error;
        EXPECT_EQ(96, image->width());
        EXPECT_EQ(54, image->height());
        // The flare lights its default location; the corner keeps the
        // generated background.
        EXPECT_GT(image->channel(30, 30, 1), 0.5) << c.file;
        EXPECT_LT(image->channel(95, 53, 1), 0.2) << c.file;
    }
}

TEST_F(OrvaneHostCli, RenderOverABackgroundWithParametersAndAScene)
{
    standin::Frame background(Depth::Bits16, 64, 48);
    for (std::int32_t y = 0; y < 48; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            background.setChannel(x, y, 0, 1.0);
            background.setChannel(x, y, 3, 0.25);
        }
    }
    std::string error;
    ASSERT_TRUE(standin::writeImage(background, path("background.png"), error)) << error;
    std::ofstream(path("scene.json")) << R"({"layers": [{"name": "Tracker", "spot": [40, 20, 3]}]})";

    const RunResult result = run({"render", "--background", path("background.png"), "--scene", path("scene.json"),
                                  "--param", "Location Layer=Tracker", "--param", "Color=#FF8000", "--param",
                                  "Looping Behavior=Pulse", "--time", "1.5", "--out", path("out.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    const auto image = standin::readImage(path("out.png"), Depth::Bits8, error);
    ASSERT_NE(nullptr, image) << error;
    EXPECT_GT(image->channel(40, 20, 1), image->channel(5, 40, 1));
    EXPECT_NEAR(0.25, image->channel(5, 40, 3), 0.01);
}

TEST_F(OrvaneHostCli, RenderAtTheScenesLightsUnderAShutter)
{
    // The default camera 200 in front of the frame; the light moves to the
    // right and is seen 100 behind the frame.
    std::ofstream(path("lights.json")) << R"({"defaultCameraDistance": 200, "layers": [
        {"name": "Key Light", "light": {"color": [1, 0.5, 0.25]},
         "position": {"keys": [[0, [40, 20, 100]], [1, [70, 20, 100]]]}}]})";
    const RunResult result =
        run({"render", "--size", "96x54", "--scene", path("lights.json"), "--param", "Use Lights=on", "--param",
             "Color from Light(s)=on", "--time", "0.5", "--shutter", "180", "--out", path("lights.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::string error;
    const auto image = standin::readImage(path("lights.png"), Depth::Bits8, error);
    ASSERT_NE(nullptr, image) << error;
    // At 0.5 s the light is at (55, 20, 100): (52.7, 22.3) on the image.
    EXPECT_GT(image->channel(52, 22, 1), 0.9);
    EXPECT_LT(image->channel(5, 50, 1), 0.2);
}

TEST_F(OrvaneHostCli, FlattenWritesTheSequenceDataAndReadsPresets)
{
    RunResult result = run({"flatten", "--out", path("default.bin")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    const std::vector<std::uint8_t> flat = readBytes(path("default.bin"));
    const std::vector<std::uint8_t> start = {0x00, 0x01, 0x00, 0x06, 0x46, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E};
    ASSERT_GT(flat.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), flat.begin()));

    // The flare after the version word is a preset; flattening an instance
    // made from it gives the same bytes.
    std::ofstream(path("default.qfp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(flat.data() + 4), static_cast<std::streamsize>(flat.size() - 4));
    result = run({"flatten", "--preset", path("default.qfp"), "--out", path("again.bin")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ(flat, readBytes(path("again.bin")));
}

TEST_F(OrvaneHostCli, ModuleNameWithoutFolderIsAFileInTheCurrentFolder)
{
    // Not a name for the loader to look up in the library folders.
    std::filesystem::copy_file(standin::defaultModulePath(), dir / "copy.aex");
    const RunResult result = run({"--module", "copy.aex", "about"}, dir.string());
    EXPECT_EQ(0, result.exitCode) << result.err;
}

TEST_F(OrvaneHostCli, BadInputGetsAClearErrorAndNoOutput)
{
    std::ofstream(path("broken.qfp"), std::ios::binary) << "FP\0\0garbage";
    std::ofstream(path("light.json")) << R"({"layers": [{"name": "Key", "light": {}}]})";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"render", "--size", "8x8", "--preset", path("missing.qfp"), "--out", path("o.png")}, 1, "cannot read"},
        {{"render", "--size", "8x8", "--preset", path("broken.qfp"), "--out", path("o.png")}, 1, "not a flare preset"},
        {{"render", "--size", "8x8", "--param", "No Such=1", "--out", path("o.png")}, 1, "no parameter"},
        {{"render", "--size", "8x8", "--param", "Scale=9", "--out", path("o.png")}, 1, "Scale takes"},
        {{"render", "--background", path("missing.png"), "--out", path("o.png")}, 1, "cannot read"},
        {{"render", "--size", "8x8", "--depth", "32", "--out", path("o.png")}, 1, "float output"},
        {{"render", "--size", "8x8", "--scene", path("missing.json"), "--out", path("o.png")}, 1, "cannot read"},
        {{"render", "--size", "8x8", "--scene", path("light.json"), "--param", "Location Layer=Key", "--out",
          path("o.png")},
         1,
         "is a light"},
        {{"render", "--size", "8x8", "--shutter", "-90", "--out", path("o.png")}, 2, "--shutter"},
        {{"render", "--size", "8x8", "--shutter", "721", "--out", path("o.png")}, 2, "--shutter"},
        {{"render", "--size", "8x8", "--param", "Brightness=65536", "--out", path("o.png")}, 1, "Brightness takes"},
        {{"render", "--size", "8x8", "--param", "Color=#-00001", "--out", path("o.png")}, 1, "Color takes"},
        {{"render", "--size", "0x8", "--out", path("o.png")}, 2, "--size"},
        {{"render", "--size", "4294967304x8", "--out", path("o.png")}, 2, "--size"},
        {{"render", "--size", "+8x 8", "--out", path("o.png")}, 2, "--size"},
        {{"render", "--size", "8x8"}, 2, "--out"},
        {{"render", "--out", path("o.png")}, 2, "one of --background and --size"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"--module", path("missing.aex"), "about"}, 1, "cannot load"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(c.exitCode, result.exitCode) << c.arguments.front() << ": " << result.err;
        EXPECT_NE(std::string::npos, result.err.find(c.message)) << result.err;
        EXPECT_FALSE(std::filesystem::exists(path("o.png")));
        EXPECT_FALSE(std::filesystem::exists(path("o.png.part")));
    }
}

} // namespace
