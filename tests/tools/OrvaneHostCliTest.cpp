// The orvane-host command line, each command run through the module.

#include "EffectFixture.h"

#include "flare/QFElementType.h"
#include "support/ImageFileFixtures.h"
#include "support/TempDir.h"
#include "tools/host/EffectModule.h"
#include "tools/host/ImageFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using standin::Depth;
using Bytes = std::vector<std::uint8_t>;

// What a finished command left behind. The exit code stays -1 when the process did not exit by
// itself, and out is empty when standard output went somewhere other than stdout.txt.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads to the end of the file without changing line ends. A file that cannot be opened gives an
// empty string and no error, so a comparison with expected text is what reveals it.
std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Goes through readText, so a file that cannot be opened gives no bytes here either. On a pipe it
// returns once the writers have closed it.
Bytes readBytes(const fs::path& path)
{
    const std::string text = readText(path);
    return Bytes(text.begin(), text.end());
}

// Replaces what the file held. The stream is a temporary that is closed at the end of the
// statement, so a command started on the next line finds the whole file.
void writeBytes(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Makes one shell word of any text. Inside single quotes only the quote itself needs care: it
// closes the word, adds an escaped quote and opens the word again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// Every argument is quoted, so blanks, # and > reach the program as they are. Redirections
// therefore have to be added to the result by the caller; passed as arguments they would be plain
// text.
std::string commandLine(const std::vector<std::string>& arguments)
{
    std::string command = quoted(ORV_HOST_EXE);
    for (const std::string& argument : arguments) {
        command += ' ';
        command += quoted(argument);
    }
    return command;
}

// Counts line breaks, so a last line without one is not counted. The tests use this to check that
// an error message is exactly one finished line.
std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

/// Where the brightest pixels of an 8-bit image lie: the centre of those
/// whose red + green + blue is the image's largest.
std::pair<double, double> brightestPoint(const standin::Frame& image)
{
    // Below the sum of any pixel, so the first pixel already sets it and count is at least 1 for
    // an image that has pixels.
    double best = -1.0;
    double sumX = 0.0;
    double sumY = 0.0;
    int count = 0;
    for (std::int32_t y = 0; y < image.height(); ++y) {
        for (std::int32_t x = 0; x < image.width(); ++x) {
            const double light = image.channel(x, y, 1) + image.channel(x, y, 2) + image.channel(x, y, 3);
            // A brighter pixel throws away the sums so far and is then counted by the next
            // condition. For sums of 1, 3 and 3 at x = 0, 1 and 2 the second pixel starts again
            // and the result is x = (1 + 2) / 2 = 1.5.
            if (light > best) {
                best = light;
                sumX = sumY = 0.0;
                count = 0;
            }
            if (light == best) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    return {sumX / count, sumY / count};
}

// Runs the built program as a separate process and judges it by its exit code, its two output
// streams and the files it leaves. Each run writes stdout.txt and stderr.txt in dir anew, which is
// why the run helpers return their text as copies.
class OrvaneHostCli : public ::testing::Test {
protected:
    /// Runs orvane-host with `arguments`, in `folder` when one is given;
    /// `shellTail` is appended to the shell command (a redirection, say).
    RunResult run(const std::vector<std::string>& arguments, const std::string& folder = {},
                  const std::string& shellTail = {}) const
    {
        // The change of folder is part of the shell command, so relative names resolve in folder
        // while the test process stays where it is.
        std::string command = folder.empty() ? std::string() : "cd " + quoted(folder) + " && ";
        command += commandLine(arguments);
        const fs::path out = dir / "stdout.txt";
        const fs::path err = dir / "stderr.txt";
        // A shellTail takes the place of the redirection to stdout.txt. Standard error goes to its
        // file in either case, so messages can be read even when the tail closes standard output.
        command += shellTail.empty() ? " >" + quoted(out.string()) : " " + shellTail;
        command += " 2>" + quoted(err.string());
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shellTail.empty() ? readText(out) : "",
                readText(err)};
    }

    /// Runs orvane-host with standard error (and, with `outputToo`,
    /// standard output) on a terminal; what the terminal showed is the
    /// result's err.
    RunResult runOnTerminal(const std::vector<std::string>& arguments, bool outputToo = false) const
    {
        // Opens the controlling side of a pseudo-terminal. O_NOCTTY keeps it from becoming the
        // terminal of the test process itself.
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(terminal, 0);
        EXPECT_EQ(0, ::grantpt(terminal));
        EXPECT_EQ(0, ::unlockpt(terminal));
        // Name and command are made ready before the fork. The child then only opens, duplicates
        // and executes, which is allowed after a fork even when other threads held locks at that
        // moment.
        const std::string side = ::ptsname(terminal);
        const std::string out = (dir / "stdout.txt").string();
        const std::string command = commandLine(arguments) + (outputToo ? "" : " >" + quoted(out));
        const pid_t child = ::fork();
        if (child == 0) {
            // Both output streams of the child are put on the terminal. Without outputToo the
            // redirection in the command moves standard output on to stdout.txt.
            const int other = ::open(side.c_str(), O_RDWR);
            ::dup2(other, STDERR_FILENO);
            ::dup2(other, STDOUT_FILENO);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::string shown;
        char buffer[4096];
        // Reading comes before waiting: a child that fills the terminal's buffer stops until
        // someone reads, so waiting for it first could last forever.
        for (;;) {
            const ssize_t got = ::read(terminal, buffer, sizeof(buffer));
            if (got > 0) {
                shown.append(buffer, static_cast<std::size_t>(got));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                break; // EIO: every holder of the other side has closed it
            }
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(terminal);
        // With outputToo both streams arrive mixed in shown, so out is left empty.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, outputToo ? "" : readText(out), shown};
    }

    // Only builds the name; nothing is created, and tests also use it for files that must not
    // exist.
    std::string path(const char* name) const { return (dir / name).string(); }

    /// Runs orvane-host with `arguments` under `env` with `environment`, the
    /// dynamic loader listing what it maps in files in the new folder `log`,
    /// standard error in stderr.txt; its exit status (-1 when it did not
    /// exit).
    int runLoggingTheLoader(const std::string& environment, const std::vector<std::string>& arguments,
                            const fs::path& log) const
    {
        // The folder has to be a new one for each run, since mappedOneOf reads everything it finds
        // there and would count the libraries of an earlier run.
        fs::create_directory(log);
        // The environment goes in without quotes on purpose, so that "-u DISPLAY -u
        // WAYLAND_DISPLAY" splits into options of env; an empty one adds nothing. The loader adds
        // the process id to the name "run".
        const std::string command = "env " + environment + " LD_DEBUG=files LD_DEBUG_OUTPUT=" +
                                    quoted((log / "run").string()) + " " + commandLine(arguments) + " >/dev/null 2>" +
                                    quoted(path("stderr.txt"));
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// The built-in default flare as a preset file in the test's folder.
    std::string defaultPreset() const
    {
        // Lets the program write the preset rather than keeping a copy of it with the tests. The
        // file is default.qfp, a name that some callers use again directly. A failed run is
        // reported, but the path is returned all the same.
        const RunResult result = run({"save-default", "--out", path("default.qfp")});
        EXPECT_EQ(0, result.exitCode) << result.err;
        return path("default.qfp");
    }

    // Holds the files of one test. The run helpers put their captures here too, so a test that
    // lists the folder has to expect stdout.txt and stderr.txt.
    testing_support::TempDir dir;
};

TEST_F(OrvaneHostCli, AboutPrintsTheEffectAndVersion)
{
    const RunResult result = run({"about"});
    EXPECT_EQ(0, result.exitCode) << result.err;
    // A find that returns 0 means that the text starts with this. The other tests check beginnings
    // in the same way.
    EXPECT_EQ(0u, result.out.find("Zarnel Orvane, v3.0.0\n"));
}

TEST_F(OrvaneHostCli, HelpIsOnStandardOutputInTheUsualForm)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* usage;
        std::vector<const char*> mentions;
    };
    const std::vector<const char*> commands = {"render", "flatten", "info", "save-default", "params", "about"};
    const std::vector<const char*> renderOptions = {"--preset", "--scene", "--background", "--size", "--depth",
                                                    "--param",  "--time",  "--out",        "--module", "examples:"};
    // Each case gives the arguments, the text that the output must start with, and words that must
    // occur somewhere in it.
    const Case cases[] = {
        {{"--help"}, "usage: orvane-host [--module M.aex] COMMAND", commands},
        {{"-h"}, "usage: orvane-host [--module M.aex] COMMAND", commands},
        {{"help"}, "usage: orvane-host [--module M.aex] COMMAND", commands},
        {{"render", "--help"}, "usage: orvane-host render [--preset F.qfp]", renderOptions},
        {{"help", "render"}, "usage: orvane-host render [--preset F.qfp]", renderOptions},
        // Help wins over whatever else the line holds.
        {{"render", "--size", "0x0", "-h"}, "usage: orvane-host render [--preset F.qfp]", renderOptions},
        {{"flatten", "--help"}, "usage: orvane-host flatten [--preset F.qfp] --out F.bin", {"00 01 00 06"}},
        {{"info", "--help"}, "usage: orvane-host info [--preset F.qfp]", {"--preset", "whole"}},
        {{"save-default", "--help"}, "usage: orvane-host save-default --out F.qfp", {"--out"}},
        {{"params", "--help"}, "usage: orvane-host params [--raw]", {"--raw"}},
        {{"about", "--help"}, "usage: orvane-host about", {"--module"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        const RunResult result = run(c.arguments);
        EXPECT_EQ(0, result.exitCode);
        // Help that was asked for is a result and not an error: exit code 0 and nothing on
        // standard error.
        EXPECT_EQ("", result.err);
        EXPECT_EQ(0u, result.out.find(c.usage)) << result.out;
        for (const char* mention : c.mentions) {
            EXPECT_NE(std::string::npos, result.out.find(mention)) << mention;
        }
        std::istringstream lines(result.out);
        // No help line may be longer than 80 bytes; getline has already dropped the line break.
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << line;
        }
    }
}

TEST_F(OrvaneHostCli, CommandLineMistakesAreNamedWithSuggestions)
{
    // The message has to follow the program's name directly, while the hint may stand anywhere
    // after it. An empty hint is found in any text, so those cases check the message alone.
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
        const char* hint;
    };
    // Some values are chosen to look right to a careless reader: 4294967304 is 2^32 + 8 and would
    // be 8 in 32 bits, 0x10 would be 16 in hexadecimal, and 1e-400 would round to an allowed 0.
    const Case cases[] = {
        {{}, "no command given", "orvane-host --help"},
        {{"rendr"}, "unknown command rendr (did you mean render?)", "orvane-host --help"},
        {{"render", "--sise", "8x8"}, "render: unknown option --sise (did you mean --size", "orvane-host render --help"},
        {{"params", "--out", "x"}, "params does not take --out", "orvane-host params --help"},
        {{"render", "--size", "8x8", "--background", "b.png", "--out", "o.png"},
         "render takes --background or --size, not both", "orvane-host render --help"},
        {{"render", "--out", "o.png"}, "render needs --background IMG or --size WxH", "orvane-host render --help"},
        {{"render", "--size", "8x8"}, "render needs --out", "orvane-host render --help"},
        {{"render", "--size"}, "--size needs a value (WxH)", "orvane-host render --help"},
        {{"render", "--size", "0x8", "--out", "o.png"}, "--size takes WxH, each from 1 to 16384", ""},
        {{"render", "--size", "4294967304x8", "--out", "o.png"}, "--size takes WxH", ""},
        {{"render", "--size", "8x8.0", "--out", "o.png"}, "--size takes WxH", ""},
        {{"render", "--size", "0x10x8", "--out", "o.png"}, "--size takes WxH", ""},
        {{"render", "--size", "8x8", "--depth", "12", "--out", "o.png"}, "--depth takes 8, 16 or 32", ""},
        {{"render", "--size", "8x8", "--time", "-1", "--out", "o.png"}, "--time takes seconds from 0 to 3600", ""},
        {{"render", "--size", "8x8", "--time", "0x10", "--out", "o.png"}, "--time takes seconds from 0 to 3600", ""},
        {{"render", "--size", "8x8", "--time", "1e-400", "--out", "o.png"}, "--time takes seconds from 0 to 3600", ""},
        {{"render", "--size", "8x8", "--shutter", "-90", "--out", "o.png"}, "--shutter takes an angle", ""},
        {{"render", "--size", "8x8", "--shutter", "721", "--out", "o.png"}, "--shutter takes an angle", ""},
        {{"render", "--size", "8x8", "--gpu", "maybe", "--out", "o.png"}, "--gpu takes on, off or auto", ""},
        {{"render", "--size", "8x8", "--size", "9x9", "--out", "o.png"}, "--size is given more than once", ""},
        {{"render", "--size", "8x8", "--png-level", "10", "--out", "o.png"}, "--png-level takes 0 (stored) to 9", ""},
        {{"render", "--size", "8x8", "--png-level", "-1", "--out", "o.png"}, "--png-level takes 0 (stored) to 9", ""},
        {{"render", "--size", "8x8", "--png-level", "1.5", "--out", "o.png"}, "--png-level takes 0 (stored) to 9", ""},
        {{"render", "--size", "8x8", "--png-level", "", "--out", "o.png"}, "--png-level takes 0 (stored) to 9", ""},
        {{"render", "--size", "8x8", "--png-level", "0x1", "--out", "o.png"}, "--png-level takes 0 (stored) to 9", ""},
        {{"params", "--png-level", "1"}, "params does not take --png-level", "orvane-host params --help"},
        {{"about", "extra"}, "about: unexpected argument extra", ""},
    };
    for (const Case& c : cases) {
        // Runs in the test's folder because the cases name o.png without a path; a file written by
        // mistake would appear where the last check looks.
        const RunResult result = run(c.arguments, dir.string());
        SCOPED_TRACE(result.err);
        // A mistake on the command line ends with 2, while input or output that fails ends with 1,
        // as BadInputGetsAClearErrorAndNoOutput expects.
        EXPECT_EQ(2, result.exitCode);
        // "orvane-host: " is 13 characters long, so the comparison covers the name and the message
        // and leaves out what follows.
        EXPECT_EQ(std::string("orvane-host: ") + c.message, result.err.substr(0, 13 + std::strlen(c.message)));
        EXPECT_NE(std::string::npos, result.err.find(c.hint));
        EXPECT_EQ("", result.out);
        EXPECT_FALSE(fs::exists(dir / "o.png"));
    }
}

TEST_F(OrvaneHostCli, ParamsListsWhatAUserCanSetUnderItsGroups)
{
    const RunResult result = run({"params"});
    ASSERT_EQ(0, result.exitCode) << result.err;
    // Most entries end in a line break, so the end of the line is checked too and nothing may be
    // added after the default. Group names start at the margin, their parameters after two blanks.
    // The order of the lines is not checked.
    const char* expected[] = {
        "Location\n",
        "  Light Source Location    x,y in pixels, each -30000 to 30000; default 30%,\n",
        "  Use Lights               on or off; default off\n",
        "  Light Source Naming      a light name; default \"Light\"\n",
        "Lens\n",
        "  Brightness               0.0 to 300.0; default 100.0\n",
        "  Scale                    0.00 to 5.00; default 1.00\n",
        "  Color                    #RRGGBB or r,g,b, each 0 to 255; default #FFFFFF\n",
        "  Angle                    -30000 to 30000 degrees; default 0.0\n",
        "  Looping Behavior         None, Blink, Flicker, Pulse or Strobe; default None\n",
        "  Flickers per Second      0.10 to 30.00; default 10.00\n",
    };
    for (const char* line : expected) {
        EXPECT_NE(std::string::npos, result.out.find(line)) << line;
    }
    // The hidden fixed value, group ends and host columns are not a user's.
    EXPECT_EQ(std::string::npos, result.out.find("DUMMY_PARAM"));
    EXPECT_EQ(std::string::npos, result.out.find("0x"));
}

TEST_F(OrvaneHostCli, RawParamsListsTheDeclaredTable)
{
    const RunResult result = run({"params", "--raw"});
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        int index = 0;
        // Only lines that begin with a number are rows; headings and the closing sentence do not
        // match. Each number must be one more than the last, so if row 5 were left out, 6 would be
        // met where 5 is expected.
        if (std::sscanf(line.c_str(), "%d", &index) == 1) {
            EXPECT_EQ(++rows, index);
        }
    }
    // Catches rows lost at the end of the table, which the running count in the loop cannot
    // notice.
    EXPECT_EQ(48, rows);
    EXPECT_NE(std::string::npos, result.out.find("DUMMY_PARAM"));
    EXPECT_NE(std::string::npos,
              result.out.find("parameters reported to the host: 49 (the input layer and 48 declared)\n"));
}

TEST_F(OrvaneHostCli, RenderWritesEveryDepth)
{
    struct Case {
        const char* depth;
        const char* file;
        Depth readAs;
    };
    // Each file is read back at the depth it was written in. Depth 32 is tried with EXR and TIFF;
    // for a PNG name it is refused, as the case with "float output" in
    // BadInputGetsAClearErrorAndNoOutput shows.
    for (const Case& c : {Case{"8", "flare8.png", Depth::Bits8}, Case{"16", "flare16.png", Depth::Bits16},
                          Case{"32", "flare32.exr", Depth::Float}, Case{"32", "flare32.tif", Depth::Float}}) {
        const RunResult result = run({"render", "--size", "96x54", "--depth", c.depth, "--out", path(c.file)});
        ASSERT_EQ(0, result.exitCode) << c.file << ": " << result.err;
        EXPECT_EQ(0u, result.out.find("rendered 96x54 ")) << result.out;
        EXPECT_NE(std::string::npos, result.out.find(" ms (render ")) << result.out;
        // Not on a terminal: no progress.
        EXPECT_EQ("", result.err);
        std::string error;
        const auto image = standin::readImage(path(c.file), c.readAs, error);
        ASSERT_NE(nullptr, image) << error;
        EXPECT_EQ(96, image->width());
        EXPECT_EQ(54, image->height());
        // The flare lights its default location, 30 % of the way across and
        // down; the corner keeps the generated background.
        EXPECT_GT(image->channel(29, 16, 1), 0.5) << c.file;
        // The last pixel of the frame, far from the light: 30 % of 96 x 54 is about (28.8, 16.2),
        // which is why the line before looks at (29, 16).
        EXPECT_LT(image->channel(95, 53, 1), 0.2) << c.file;
    }
}

TEST_F(OrvaneHostCli, PngLevelTradesFileSizeNeverPixels)
{
    // Fast by default; 0 stores the pixels unpacked.
    ASSERT_EQ(0, run({"render", "--size", "96x54", "--out", path("fast.png")}).exitCode);
    ASSERT_EQ(0, run({"render", "--size", "96x54", "--png-level", "0", "--out", path("stored.png")}).exitCode);
    // The factor of two only shows that packing took place; the exact sizes are left open.
    EXPECT_GT(fs::file_size(dir / "stored.png"), 2 * fs::file_size(dir / "fast.png"));
    std::string error;
    const auto fast = standin::readImage(path("fast.png"), Depth::Bits8, error);
    const auto stored = standin::readImage(path("stored.png"), Depth::Bits8, error);
    ASSERT_NE(nullptr, fast);
    ASSERT_NE(nullptr, stored);
    // Compares all 96 * 54 * 4 = 20,736 bytes in one go, starting from row 0. This relies on the
    // rows of an 8-bit frame lying directly one after another.
    EXPECT_EQ(0, std::memcmp(fast->row(0), stored->row(0), 96u * 54u * 4u));
}

TEST_F(OrvaneHostCli, TheDefaultLightSitsAt30PercentOfTheFrame)
{
    const RunResult result = run({"render", "--size", "1920x1080", "--out", path("x.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::string error;
    const auto image = standin::readImage(path("x.png"), Depth::Bits8, error);
    ASSERT_NE(nullptr, image) << error;
    const auto [x, y] = brightestPoint(*image);
    // 30 % of 1920 is 576 and of 1080 is 324. The measured point is the centre of all equally
    // bright pixels, so it may lie a little beside that.
    EXPECT_NEAR(576.0, x, 2.0);
    EXPECT_NEAR(324.0, y, 2.0);
}

TEST_F(OrvaneHostCli, RenderOverABackgroundWithParametersAndAScene)
{
    // A 16-bit opaque background with a quarter of blue, so that pixels away from the flare can be
    // recognised in the 8-bit result.
    standin::Frame background(Depth::Bits16, 64, 48);
    for (std::int32_t y = 0; y < 48; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            background.setChannel(x, y, 0, 1.0);
            background.setChannel(x, y, 3, 0.25);
        }
    }
    std::string error;
    ASSERT_TRUE(standin::writeImage(background, path("background.png"), error)) << error;
    // The stream is a temporary, closed at the end of the statement, so the scene is complete on
    // disk before the command reads it.
    std::ofstream(path("scene.json")) << R"({"layers": [{"name": "Tracker", "spot": [40, 20, 3]}]})";

    // No size is given: with --background the frame takes the place of --size, and giving both is
    // refused.
    const RunResult result = run({"render", "--background", path("background.png"), "--scene", path("scene.json"),
                                  "--param", "Location Layer=Tracker", "--param", "Color=#FF8000", "--param",
                                  "Looping Behavior=Pulse", "--time", "1.5", "--out", path("out.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    const auto image = standin::readImage(path("out.png"), Depth::Bits8, error);
    ASSERT_NE(nullptr, image) << error;
    // The flare has to be at the Tracker's spot, (40, 20), and not at its default place, which
    // would be about (19, 14) in a frame of 64 x 48.
    EXPECT_GT(image->channel(40, 20, 1), image->channel(5, 40, 1));
    // Far from the light the background's blue must come through. The tolerance covers the steps
    // of the 8-bit file, each about 0.004.
    EXPECT_NEAR(0.25, image->channel(5, 40, 3), 0.01);
}

TEST_F(OrvaneHostCli, NumbersAreReadOneWayWithBlanksAroundThem)
{
    // Each number with blanks before or after it; the point's second
    // coordinate after a blank as well.
    const RunResult result =
        run({"render", "--size", " 64x36 ", "--time", "0.5 ", "--shutter", " 90", "--png-level", " 2 ", "--param",
             "Scale= 0.5 ", "--param", "Light Source Location=20, 10", "--param", "Angle=-45 ", "--out",
             path("blanks.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    // The size in the report is written without the blanks of the argument, so it was read as
    // numbers and not passed on as text.
    EXPECT_EQ(0u, result.out.find("rendered 64x36 ")) << result.out;
}

// A scene may hold many layers the effect never picks: only those a
// parameter picks are made, and one that then cannot be made fails the
// command after all.
TEST_F(OrvaneHostCli, SceneLayersAreMadeOnlyWhenTheEffectAsksForThem)
{
    // Its header claims 16 x 16 pixels; the file holds one.
    testing_support::writeFileBytes(path("cut.png"), testing_support::pngClaiming(16, 16));
    // The path is pasted into the JSON as it is, so it must not contain a quote or a backslash.
    std::ofstream(path("scene.json")) << R"({"layers": [{"name": "Tracker", "spot": [40, 20, 3]},
        {"name": "Cut", "image": ")" + path("cut.png") + R"("}]})";
    // Picks only the Tracker. The run has to succeed although the layer beside it has an image
    // that cannot be decoded.
    RunResult result = run({"render", "--size", "64x48", "--scene", path("scene.json"), "--param",
                            "Location Layer=Tracker", "--out", path("tracked.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;

    // The same scene, but now a parameter picks the bad layer, and the command must fail without
    // leaving an image.
    result = run({"render", "--size", "64x48", "--scene", path("scene.json"), "--param", "Obscuration Layer=Cut",
                  "--out", path("obscured.png")});
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("orvane-host: scene layer \"Cut\": cannot read " + path("cut.png") + " as an image\n", result.err);
    EXPECT_FALSE(fs::exists(dir / "obscured.png"));

    // A layer whose file cannot be read at all is refused up front, picked
    // or not.
    std::ofstream(path("missing.json")) << R"({"layers": [{"name": "Gone", "image": ")" + path("gone.png") +
                                               R"("}]})";
    // No parameter names the layer here. The file does not exist, and that alone ends the command,
    // unlike the damaged file above.
    result = run({"render", "--size", "64x48", "--scene", path("missing.json"), "--out", path("gone-out.png")});
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("orvane-host: scene layer \"Gone\": cannot read " + path("gone.png") + ": No such file or directory\n",
              result.err);
}

TEST_F(OrvaneHostCli, RenderAtTheScenesLightsUnderAShutter)
{
    // The default camera 200 in front of the frame; the light moves to the
    // right and is seen 100 behind the frame.
    std::ofstream(path("lights.json")) << R"({"defaultCameraDistance": 200, "layers": [
        {"name": "Key Light", "light": {"color": [1, 0.5, 0.25]},
         "position": {"keys": [[0, [40, 20, 100]], [1, [70, 20, 100]]]}}]})";
    // Half a second is the middle of the one-second move from x = 40 to x = 70, which gives x =
    // 55.
    const RunResult result =
        run({"render", "--size", "96x54", "--scene", path("lights.json"), "--param", "Use Lights=on", "--param",
             "Color from Light(s)=on", "--time", "0.5", "--shutter", "180", "--out", path("lights.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::string error;
    // The camera looks at the middle of the frame, (48, 27), from 200 away, and the light is 300
    // away, so distances from the middle shrink to 2/3: 48 + 7 * 2/3 is about 52.7 and 27 - 7 *
    // 2/3 about 22.3.
    const auto image = standin::readImage(path("lights.png"), Depth::Bits8, error);
    ASSERT_NE(nullptr, image) << error;
    // At 0.5 s the light is at (55, 20, 100): (52.7, 22.3) on the image.
    EXPECT_GT(image->channel(52, 22, 1), 0.9);
    EXPECT_LT(image->channel(5, 50, 1), 0.2);
}

TEST_F(OrvaneHostCli, TheSampleSceneRendersWithTheLightOnItsTracker)
{
    // One glow is flare enough to see where the light is.
    const auto glow = std::make_unique<QFFlareRecord>();
    // With a single element the brightest pixels belong to the light itself, and brightestPoint is
    // not drawn away by other parts of a flare.
    glow->count = 1;
    setElementDefaults(kQFGlowBall, glow->elements[0]);
    writeBytes(dir / "glow.qfp", effecttest::presetBytes(*glow));
    // The scene comes from the source tree, so this also fails when the file there no longer fits
    // the program or the place expected below.
    const std::string scene = std::string(ORV_SOURCE_DIR) + "/tools/host/scenes/tracked-light.json";
    const RunResult result = run({"render", "--size", "1280x720", "--preset", path("glow.qfp"), "--scene", scene,
                                  "--param", "Location Layer=Tracker", "--out", path("tracked.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::string error;
    const auto image = standin::readImage(path("tracked.png"), Depth::Bits8, error);
    ASSERT_NE(nullptr, image) << error;
    const auto [x, y] = brightestPoint(*image);
    // The expected point is that of the Tracker in the scene file; moving the layer there means
    // changing these numbers as well.
    EXPECT_NEAR(900.0, x, 3.0);
    EXPECT_NEAR(260.0, y, 3.0);
}

TEST_F(OrvaneHostCli, FlattenAndSaveDefaultWriteWhatAnInstanceHolds)
{
    RunResult result = run({"flatten", "--out", path("default.bin")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    const Bytes flat = readBytes(path("default.bin"));
    const Bytes start = {0x00, 0x01, 0x00, 0x06, 0x46, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E};
    // Has to hold before the next line, since std::equal would read past the end of a shorter
    // file.
    ASSERT_GT(flat.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), flat.begin()));

    // The preset save-default writes is the flare after the version word;
    // flattening an instance made from it gives the same bytes.
    const Bytes preset = readBytes(defaultPreset());
    // Skips the four bytes of the version word, the only thing that a flattened instance has in
    // front of the preset.
    EXPECT_EQ(Bytes(flat.begin() + 4, flat.end()), preset);
    result = run({"flatten", "--preset", path("default.qfp"), "--out", path("again.bin")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ(flat, readBytes(path("again.bin")));
}

TEST_F(OrvaneHostCli, ModuleNameWithoutFolderIsAFileInTheCurrentFolder)
{
    // Not a name for the loader to look up in the library folders.
    fs::copy_file(standin::defaultModulePath(), dir / "copy.aex");
    // The program has to run in the folder that holds the copy, because the name carries no path
    // of its own.
    const RunResult result = run({"--module", "copy.aex", "about"}, dir.string());
    EXPECT_EQ(0, result.exitCode) << result.err;
}

TEST_F(OrvaneHostCli, ModulesCutShortOrOnAPipeAreRefusedWithoutACrashOrAWait)
{
    // The loader would map the segments of a cut module past the file's
    // end (a bus error) and wait on a pipe without a writer.
    Bytes start(8192);
    // Takes the beginning of the real module, so the headers are genuine and only the rest of the
    // file is lacking.
    std::ifstream(standin::defaultModulePath(), std::ios::binary)
        .read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    // Two cuts, at 1000 and at 8192 bytes, must give the same message. The second rewrites the
    // same file.
    for (const std::size_t size : {std::size_t{1000}, start.size()}) {
        SCOPED_TRACE(size);
        writeBytes(dir / "cut.aex", std::span(start).first(size));
        const RunResult result = run({"--module", path("cut.aex"), "about"});
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ("orvane-host: cannot load " + path("cut.aex") +
                      ": it is cut short: its segments reach past the end of the file\n",
                  result.err);
    }

    const fs::path pipe = dir / "pipe.aex";
    // Nobody has this pipe open for writing, so a plain open for reading would block until a
    // writer came.
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    // Should the loader wait on the pipe after all, a writer comes and goes
    // after a while so that the test ends (and fails).
    std::atomic<bool> finished{false};
    // Looks every 50 ms whether the run is over and does nothing else for the first 10 seconds.
    // After that it tries to open the pipe for writing; O_NONBLOCK makes this fail at once while
    // nobody reads, and a close after a success gives the reader its end of file.
    std::thread valve([&] {
        for (int waited = 0; !finished; waited += 50) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (waited >= 10000) {
                if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                    ::close(fd);
                }
            }
        }
    });
    const RunResult result = run({"--module", pipe.string(), "about"});
    // Has to be set before the join, or the thread would go on forever. No check that leaves the
    // test early may stand between the start of the thread and the join: destroying a thread that
    // is still joinable ends the whole process.
    finished = true;
    valve.join();
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("orvane-host: cannot load " + pipe.string() + ": it is not a regular file\n", result.err);
}

TEST_F(OrvaneHostCli, OutputGoesIntoDevicesPipesAndStandardOutput)
{
    RunResult result = run({"flatten", "--out", "/dev/null"});
    ASSERT_EQ(0, result.exitCode) << result.err;
    struct stat info {};
    ASSERT_EQ(0, ::stat("/dev/null", &info));
    // Still a character device, so the data was written into it and no ordinary file was put in
    // its place.
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    result = run({"flatten", "--out", path("flat.bin")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    // The reader must be waiting in a thread of its own before the command starts, because opening
    // a pipe for writing blocks until somebody reads from it.
    auto reader = std::async(std::launch::async, [&] { return readBytes(pipe); });
    result = run({"flatten", "--out", pipe.string()});
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ(readBytes(path("flat.bin")), reader.get());
    // As with the device, the pipe must still be a pipe afterwards and not have been replaced by a
    // file.
    EXPECT_TRUE(fs::is_fifo(pipe));

    // The same PNG on standard output as in a file; the report goes to
    // standard error then.
    result = run({"render", "--size", "64x36", "--out", path("file.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    // The tail sends standard output to a file and not to a terminal, where the program refuses to
    // write an image.
    result = run({"render", "--size", "64x36", "--out", "-"}, {}, ">" + quoted(path("piped.png")));
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ(0u, result.err.find("rendered 64x36 8-bit -> standard output in ")) << result.err;
    // Equal byte for byte, so no part of the report got into the image on standard output.
    EXPECT_EQ(readBytes(path("file.png")), readBytes(path("piped.png")));
}

TEST_F(OrvaneHostCli, ListingsAndReportsThatNeverReachStandardOutputFailTheCommand)
{
    const std::vector<std::vector<std::string>> commands = {
        {"params"}, {"info"}, {"about"}, {"--help"}, {"render", "--size", "8x8", "--out", path("o.png")},
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(arguments.front());
        // Every write to /dev/full fails for lack of space, as on a full disk. The exact text
        // shows that the system's reason is passed on.
        RunResult result = run(arguments, {}, ">/dev/full");
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ("orvane-host: cannot write to standard output: No space left on device\n", result.err);
        // Here standard output is closed from the start. Only the beginning of the message is
        // compared, and the reason after it is left open.
        result = run(arguments, {}, ">&-");
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ(0u, result.err.find("orvane-host: cannot write to standard output")) << result.err;
    }
}

TEST_F(OrvaneHostCli, OutputIsWrittenThroughALinkAndNeverThroughPlantedNames)
{
    std::ofstream(path("real.png")) << "old";
    // The target is relative, so it is looked up in the folder of the link, where real.png lies.
    fs::create_symlink("real.png", dir / "link.png");
    std::ofstream(path("victim")) << "untouched";
    // Names that a temporary file beside the output might have. Each leads to victim, so opening
    // one of them for writing would change the text checked at the end.
    for (const char* planted : {"link.png.part", "real.png.part", ".real.png.tmp"}) {
        fs::create_symlink("victim", dir / planted);
    }
    const RunResult result = run({"render", "--size", "32x18", "--out", path("link.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    // The link is still a link and the image is found in real.png: the output went to the target,
    // and the link was not replaced.
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    std::string error;
    const auto image = standin::readImage(path("real.png"), Depth::Bits8, error);
    ASSERT_NE(nullptr, image) << error;
    EXPECT_EQ(32, image->width());
    EXPECT_EQ("untouched", readText(dir / "victim"));
}

TEST_F(OrvaneHostCli, DamagedPresetsAreRefusedWithTheDamageNamed)
{
    const Bytes whole = readBytes(defaultPreset());
    // Both cuts below need this length: taking the first 800,000 bytes of a shorter span is not
    // allowed.
    ASSERT_GT(whole.size(), 800000u);
    writeBytes(dir / "cut-2000.qfp", std::span(whole).first(2000));
    writeBytes(dir / "cut-800000.qfp", std::span(whole).first(800000));

    // A sprite whose image entry, the last of the file, claims 2^31 rows.
    const auto sprite = std::make_unique<QFFlareRecord>();
    sprite->count = 1;
    setElementDefaults(kQFImageSprite, sprite->elements[0]);
    // Room for 2 rows of 8 bytes, each with 2 pixels of 4 bytes, matching the image entry on the
    // next line.
    auto* pixels = static_cast<std::uint8_t*>(std::calloc(16, 1));
    sprite->elements[0].image = {kImageFormatBGRA, 2, 2, 8, pixels};
    Bytes rows = effecttest::presetBytes(*sprite);
    // Counted from the end of the file: the last 16 bytes are the pixels, and the number of rows
    // starts 8 bytes before them.
    const std::size_t height = rows.size() - 16 - 8;
    // Checks that the offset still meets a value of 2 with its lowest byte last. Should the layout
    // change, the test stops here and does not damage some other field.
    ASSERT_EQ(2, rows[height + 3]);
    // With the highest byte 0x80 and the lowest 0 the field reads 0x80000000. That is 2^31, which
    // is negative as a signed 32-bit number, hence the "negative size" in the expected message.
    rows[height] = 0x80;
    rows[height + 3] = 0;
    writeBytes(dir / "rows.qfp", rows);

    struct Case {
        const char* file;
        const char* damage;
    };
    // The first two messages stop before the number of the element, so the test does not depend on
    // which element the cut falls in.
    const Case cases[] = {
        {"cut-2000.qfp", "cut-2000.qfp is damaged: the file ends inside element "},
        {"cut-800000.qfp", "cut-800000.qfp is damaged: the file ends inside element "},
        {"rows.qfp", "rows.qfp is damaged: element 1's image has a negative size; nothing after it can be read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (const char* command : {"render", "flatten"}) {
            std::vector<std::string> arguments = {command, "--preset", path(c.file), "--out", path("out.png")};
            // Only render is given a size; without it the command would fail over its arguments
            // and never get to the preset.
            if (std::string(command) == "render") {
                arguments.insert(arguments.end(), {"--size", "32x18"});
            }
            const RunResult result = run(arguments);
            EXPECT_EQ(1, result.exitCode);
            EXPECT_EQ(0u, result.err.find("orvane-host: " + path(c.damage))) << result.err;
            EXPECT_FALSE(fs::exists(dir / "out.png"));
        }
        // info treats the damage as part of its listing, so the text is on standard output, yet
        // the exit code still reports the failure.
        const RunResult info = run({"info", "--preset", path(c.file)});
        EXPECT_EQ(1, info.exitCode);
        EXPECT_NE(std::string::npos, info.out.find(path(c.damage))) << info.out;
    }
    const std::string image = std::string("'s image\n");
    for (const char* cut : {"cut-2000.qfp", "cut-800000.qfp"}) {
        const RunResult result = run({"render", "--size", "8x8", "--preset", path(cut), "--out", path("o.png")});
        // The first place where the text occurs is also the very end of the message, so both cuts
        // are reported as falling inside the image of an element.
        EXPECT_EQ(result.err.size() - image.size(), result.err.find(image)) << result.err;
    }

    // The preset from which the damaged ones were made still renders, so the refusals come from
    // the damage alone.
    const RunResult result = run({"render", "--size", "32x18", "--preset", path("default.qfp"), "--out",
                                  path("out.png")});
    EXPECT_EQ(0, result.exitCode) << result.err;
}

TEST_F(OrvaneHostCli, EditRefusesASaveNameItCouldNotWriteBeforeTheEditorOpens)
{
    // The flare is written only after the user's edits; a name it cannot
    // be written under would lose them. Without a display the editor could
    // not open at all, so a refusal here comes before it would.
    const char* const display = std::getenv("DISPLAY");
    // Copied before DISPLAY is taken out of the environment, because the text behind the pointer
    // need not outlast that change.
    const std::string kept = display != nullptr ? display : "";
    ::unsetenv("DISPLAY");
    fs::create_directory(dir / "folder");
    struct Case {
        std::string save;
        std::string reason;
    };
    // Two names that can never be written as a file: one in a folder that does not exist, and one
    // that is itself a folder.
    const Case cases[] = {
        {path("missing/flare.qfp"), ": there is no folder " + path("missing") + "\n"},
        {path("folder"), ": it is a folder\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = run({"edit", "--save", c.save});
        EXPECT_EQ(1, result.exitCode) << c.save;
        EXPECT_EQ("orvane-host: cannot write " + c.save + c.reason, result.err);
    }
    // A name that could be written gets past that check and fails only for want of a display,
    // which proves the order of the two checks.
    const RunResult noDisplay = run({"edit", "--save", path("flare.qfp")});
    EXPECT_EQ("orvane-host: edit needs a display\n", noDisplay.err);
    // The variable belongs to the whole test process, so later tests need it back. The checks
    // above are EXPECTs and not ASSERTs, so that this line is reached even when one of them fails.
    if (display != nullptr) {
        ::setenv("DISPLAY", kept.c_str(), 1);
    }
}

/// Whether the dynamic loader's list of what a run mapped (LD_DEBUG=files,
/// one file per process) names one of `libraries`.
bool mappedOneOf(const fs::path& loaderLog, std::initializer_list<const char*> libraries, std::string& which)
{
    // Goes through the files of all processes of the run and stops at the first match. The names
    // are compared as parts of a line, so "libgtk-3" also finds a file name with a version after
    // it. The text in which is set only on a match and serves the failure message.
    for (const auto& entry : fs::directory_iterator(loaderLog)) {
        std::istringstream lines(readText(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            for (const char* library : libraries) {
                if (line.find("file=") != std::string::npos && line.find(library) != std::string::npos) {
                    which = line;
                    return true;
                }
            }
        }
    }
    return false;
}

// One of these libraries is enough for a match, so the commands that need no window must map none
// of them.
bool mappedAUserInterfaceLibrary(const fs::path& loaderLog, std::string& which)
{
    return mappedOneOf(loaderLog, {"libgtk-3", "libgdk-3", "libpango", "libcairo", "libX11", "libgobject"}, which);
}

TEST_F(OrvaneHostCli, OnlyTheEditorMapsTheUserInterfaceLibraries)
{
    // Every command but edit runs without GTK and what it stands on: the
    // loader's own account of each run names none of them. edit, here
    // without a display, maps them before it finds there is none.
    const std::string preset = defaultPreset();
    // The flag stands for two things at once: whether the libraries are expected in the log and,
    // since only edit needs a display, whether the exit code is 1.
    const struct {
        std::vector<std::string> arguments;
        bool mapsThem;
    } cases[] = {
        {{"--help"}, false},
        {{"render", "--size", "16x16", "--out", path("small.png")}, false},
        {{"info", "--preset", preset}, false},
        {{"flatten", "--out", path("flat.bin")}, false},
        {{"params"}, false},
        {{"save-default", "--out", path("saved.qfp")}, false},
        {{"about"}, false},
        {{"edit"}, true},
    };
    // Hides the fixture's run for the rest of the test; it numbers the log folders so that no two
    // commands share one.
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const fs::path log = dir / ("loader-" + std::to_string(run++));
        // Both display variables are taken away, so edit ends by itself on every machine and never
        // waits for a user.
        EXPECT_EQ(runLoggingTheLoader("-u DISPLAY -u WAYLAND_DISPLAY", c.arguments, log), c.mapsThem ? 1 : 0)
            << readText(path("stderr.txt"));
        std::string which;
        EXPECT_EQ(mappedAUserInterfaceLibrary(log, which), c.mapsThem) << which;
    }
}

TEST_F(OrvaneHostCli, OnlyCommandsThatReadOrWriteImagesThroughFreeImageMapTheImageLibraries)
{
    // FreeImage, the codecs it stands on and libtiff are mapped when an
    // image file is first read or written through them: never for a PNG
    // this program deflates itself, nor for a render of the default flare.
    const std::string preset = defaultPreset();
    // Made before the cases, as the last of them reads it. This has to come before the counter
    // below, which hides the run method.
    ASSERT_EQ(0, run({"render", "--size", "8x8", "--out", path("background.png")}).exitCode);
    const struct {
        std::vector<std::string> arguments;
        bool mapsThem;
    } cases[] = {
        {{"--help"}, false},
        {{"render", "--size", "16x16", "--out", path("small.png")}, false},
        {{"render", "--size", "16x16", "--depth", "16", "--out", path("deep.png")}, false},
        {{"info", "--preset", preset}, false},
        {{"params"}, false},
        {{"save-default", "--out", path("saved.qfp")}, false},
        {{"render", "--size", "16x16", "--out", path("small.tif")}, true},
        {{"render", "--background", path("background.png"), "--out", path("over.png")}, true},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(commandLine(c.arguments));
        const fs::path log = dir / ("image-loader-" + std::to_string(run++));
        // Nothing is changed in the environment here, and every command has to succeed, with the
        // image libraries or without them.
        EXPECT_EQ(runLoggingTheLoader("", c.arguments, log), 0) << readText(path("stderr.txt"));
        std::string which;
        EXPECT_EQ(mappedOneOf(log, {"libfreeimage", "libtiff"}, which), c.mapsThem) << which;
    }
}

TEST_F(OrvaneHostCli, InfoListsAPresetsElementsAndSaysWhetherItIsWhole)
{
    const std::string preset = defaultPreset();
    const RunResult fromFile = run({"info", "--preset", preset});
    ASSERT_EQ(0, fromFile.exitCode) << fromFile.err;
    // Starts with the name of the file as it was given, followed by the number of elements.
    EXPECT_EQ(0u, fromFile.out.find(preset + ": 14 elements, "));
    EXPECT_NE(std::string::npos, fromFile.out.find("\n  #  type ")) << fromFile.out;
    EXPECT_NE(std::string::npos, fromFile.out.find("\n  1  Glow Ball "));
    EXPECT_NE(std::string::npos, fromFile.out.find("\n 14  "));
    // "the file is whole" and its line break are 18 characters, so this is the last line of the
    // listing.
    EXPECT_EQ(fromFile.out.size() - 18, fromFile.out.find("the file is whole\n"));
    // Two lines of heading, one for each of the 14 elements and the closing line make 17.
    EXPECT_EQ(2u + 14u + 1u, lineCount(fromFile.out));

    // Without a preset: the built-in default flare, the same elements.
    const RunResult builtIn = run({"info"});
    ASSERT_EQ(0, builtIn.exitCode) << builtIn.err;
    EXPECT_EQ(0u, builtIn.out.find("the built-in default flare: 14 elements, "));
    // Only the first line names where the flare came from; from the first line break on, both
    // listings must agree.
    EXPECT_EQ(fromFile.out.substr(fromFile.out.find('\n')), builtIn.out.substr(builtIn.out.find('\n')));

    // A name from the file reaches the terminal as text, never as codes it
    // would act on: control bytes and backslashes are written out.
    const auto named = std::make_unique<QFFlareRecord>();
    named->count = 1;
    setElementDefaults(kQFGlowBall, named->elements[0]);
    // Holds an escape byte, a line break, a backslash, a delete byte and an accented letter. The
    // letter has to come out as it is, the others in written form.
    setElementName(named->elements[0], "a\x1b[2Jb\nc\\d\x7f\u00e9");
    writeBytes(dir / "named.qfp", effecttest::presetBytes(*named));
    const RunResult names = run({"info", "--preset", path("named.qfp")});
    ASSERT_EQ(0, names.exitCode) << names.err;
    EXPECT_NE(std::string::npos, names.out.find("  a\\x1B[2Jb\\x0Ac\\\\d\\x7F\u00e9\n")) << names.out;
    EXPECT_EQ(std::string::npos, names.out.find('\x1b'));
    // Still a single row for the element: the line break inside the name must not start another
    // line.
    EXPECT_EQ(2u + 1u + 1u, lineCount(names.out));

    std::ofstream(path("text.qfp")) << "not a flare";
    const RunResult notAFlare = run({"info", "--preset", path("text.qfp")});
    EXPECT_EQ(1, notAFlare.exitCode);
    EXPECT_EQ("orvane-host: " + path("text.qfp") + " is not a flare preset\n", notAFlare.err);
}

TEST_F(OrvaneHostCli, BadInputGetsAClearErrorAndNoOutput)
{
    std::ofstream(path("broken.qfp"), std::ios::binary) << "FP\0\0garbage";
    std::ofstream(path("text.qfp"), std::ios::binary) << "plain text";
    // The light has neither pixels nor an image file, so a parameter that picks it as a layer has
    // to be refused.
    std::ofstream(path("light.json")) << R"({"layers": [{"name": "Key", "light": {}}]})";
    // FreeImage's OpenEXR reader never returns on the cut file; the PNG's
    // header claims 60000 x 60000 pixels.
    testing_support::writeFileBytes(path("cut.exr"), testing_support::exrCutInsideItsHeader());
    testing_support::writeFileBytes(path("huge.png"), testing_support::pngClaiming(60000, 60000));
    // FreeImage's TIFF reader aborts the process on the first, OpenEXR's
    // header reader never returns on the second.
    fs::copy_file(ORV_FUZZ_CORPUS "/fuzz_user_images/tiff-assert.tif", dir / "tiff-assert.tif");
    fs::copy_file(ORV_FUZZ_CORPUS "/fuzz_user_images/exr-hang.exr", dir / "exr-hang.exr");
    // Scenes that are not files: a pipe without a writer, an endless device,
    // a folder.
    ASSERT_EQ(0, ::mkfifo(path("pipe.json").c_str(), 0600));
    // The link ends in .json but leads to a device without an end; reading it whole would never
    // finish.
    fs::create_symlink("/dev/zero", dir / "zero.json");
    fs::create_directory(dir / "folder.json");
    // The message must follow "orvane-host: " directly, but it may be only the beginning of what
    // is printed. That leaves room for endings that come from a library.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Every case names one thing that is wrong, with the rest of its line in order. Color=#-00001
    // has the right length but a sign among its digits, and the value 6 for Looping Behavior is
    // one past its five choices.
    const std::vector<Case> cases = {
        {{"render", "--size", "8x8", "--preset", path("missing.qfp"), "--out", path("o.png")},
         "cannot read " + path("missing.qfp") + ": No such file or directory"},
        {{"render", "--size", "8x8", "--preset", path("text.qfp"), "--out", path("o.png")},
         path("text.qfp") + " is not a flare preset"},
        {{"render", "--size", "8x8", "--param", "Brightnes=1", "--out", path("o.png")},
         "no parameter \"Brightnes\" (did you mean Brightness, \"Brightness Max\" or \"Brightness Min\"?)"},
        {{"render", "--size", "8x8", "--param", "Scale=9", "--out", path("o.png")},
         "Scale takes a number from 0.00 to 5.00"},
        {{"render", "--size", "8x8", "--param", "Brightness=65536", "--out", path("o.png")},
         "Brightness takes a number from 0.0 to 300.0"},
        {{"render", "--size", "8x8", "--param", "Edge React=4", "--out", path("o.png")},
         "Edge React takes a number from -3.00 to 3.00"},
        {{"render", "--size", "8x8", "--param", "Looping Behavior=Wobble", "--out", path("o.png")},
         "Looping Behavior takes one of None, Blink, Flicker, Pulse or Strobe, or the choice's number"},
        {{"render", "--size", "8x8", "--param", "Color=#-00001", "--out", path("o.png")},
         "Color takes #RRGGBB or r,g,b, each from 0 to 255"},
        {{"render", "--size", "8x8", "--param", "Scale=0x1", "--out", path("o.png")},
         "Scale takes a number from 0.00 to 5.00"},
        {{"render", "--size", "8x8", "--param", "Scale=1e-400", "--out", path("o.png")},
         "Scale takes a number from 0.00 to 5.00"},
        {{"render", "--size", "8x8", "--param", "Angle=30001", "--out", path("o.png")},
         "Angle takes an angle in degrees from -30000 to 30000"},
        {{"render", "--size", "8x8", "--param", "Light Source Location=1e9,5", "--out", path("o.png")},
         "Light Source Location takes x,y in pixels, each from -30000 to 30000"},
        {{"render", "--size", "8x8", "--param", "Looping Behavior=6", "--out", path("o.png")},
         "Looping Behavior takes one of None, Blink, Flicker, Pulse or Strobe, or the choice's number from 1 to 5"},
        {{"render", "--background", path("missing.png"), "--out", path("o.png")},
         "cannot read " + path("missing.png") + ": No such file or directory"},
        {{"render", "--background", path("cut.exr"), "--out", path("o.png")},
         "cannot read " + path("cut.exr") +
             " as OpenEXR: the attribute \"channels\" claims 73 bytes, more than the file holds"},
        {{"render", "--background", path("huge.png"), "--out", path("o.png")},
         "cannot read " + path("huge.png") + ": it claims 60000x60000 pixels, more than 16384 on a side"},
        {{"render", "--background", path("tiff-assert.tif"), "--out", path("o.png")},
         "cannot read " + path("tiff-assert.tif") + " as TIFF: "},
        {{"render", "--background", path("exr-hang.exr"), "--out", path("o.png")},
         "cannot read " + path("exr-hang.exr") +
             " as OpenEXR: the attribute \"chac\" is an ID manifest, which this OpenEXR reader reads beyond its size"},
        {{"render", "--size", "8x8", "--scene", path("pipe.json"), "--out", path("o.png")},
         path("pipe.json") + " is not a regular file"},
        {{"render", "--size", "8x8", "--scene", path("zero.json"), "--out", path("o.png")},
         path("zero.json") + " is not a regular file"},
        {{"render", "--size", "8x8", "--scene", path("folder.json"), "--out", path("o.png")},
         path("folder.json") + " is not a regular file"},
        {{"render", "--size", "8x8", "--depth", "32", "--out", path("o.png")}, "float output"},
        {{"render", "--size", "8x8", "--scene", path("missing.json"), "--out", path("o.png")}, "cannot read"},
        {{"render", "--size", "8x8", "--scene", path("light.json"), "--param", "Location Layer=Key", "--out",
          path("o.png")},
         "\"Key\" is a light, not a layer with pixels"},
        {{"render", "--size", "8x8", "--out", path("missing/o.png")},
         "cannot write " + path("missing/o.png") + ": No such file or directory"},
        {{"render", "--size", "8x8", "--out", "/dev/full"}, "cannot write /dev/full: No space left on device"},
        {{"--module", path("missing.aex"), "about"}, "cannot load"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(1, result.exitCode) << c.arguments.front() << ": " << result.err;
        EXPECT_EQ(0u, result.err.find("orvane-host: " + c.message)) << result.err;
        // Exactly one line, so a library's own messages must not appear beside the program's.
        EXPECT_EQ(1u, lineCount(result.err)) << result.err;
        EXPECT_FALSE(fs::exists(dir / "o.png"));
    }
    // The folder may hold only the inputs made above and the two captures, so a half-written or
    // temporary output would be noticed. A new input file for this test has to be entered here
    // too. The set sorts the names, so the order of the directory does not matter.
    EXPECT_EQ((std::set<std::string>{"broken.qfp", "cut.exr", "exr-hang.exr", "folder.json", "huge.png", "light.json",
                                     "pipe.json", "stderr.txt", "stdout.txt", "text.qfp", "tiff-assert.tif",
                                     "zero.json"}),
              [&] {
                  std::set<std::string> names;
                  for (const auto& entry : fs::directory_iterator(dir.path())) {
                      names.insert(entry.path().filename().string());
                  }
                  return names;
              }());
}

TEST_F(OrvaneHostCli, ProgressShowsOnATerminalOnly)
{
    RunResult result = runOnTerminal({"render", "--size", "64x36", "--out", path("shown.png")});
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_NE(std::string::npos, result.err.find("\rrendering [")) << result.err;
    // The filled end of the bar shows that progress was drawn up to the finish and not just begun.
    EXPECT_NE(std::string::npos, result.err.find("##############################] 100%")) << result.err;
    EXPECT_NE(std::string::npos, result.err.find("\rwriting " + path("shown.png"))) << result.err;
    // The bar's line is cleared before the command ends.
    EXPECT_EQ(result.err.size() - 4, result.err.rfind("\r\033[K"));
    // The report still goes to standard output, which is a file in this run, and does not mix with
    // the bar.
    EXPECT_EQ(0u, result.out.find("rendered 64x36 "));

    // Binary data is not written to a terminal.
    result = runOnTerminal({"render", "--size", "64x36", "--out", "-"}, true);
    // Counts as a mistake on the command line, so the code is 2 and not the 1 of a failed write.
    EXPECT_EQ(2, result.exitCode);
    EXPECT_NE(std::string::npos, result.err.find("standard output is a terminal")) << result.err;
}

} // namespace
