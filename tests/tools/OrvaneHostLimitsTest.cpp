// orvane-host render at each limit of its command line: the last value an
// option takes is taken (and drawn), the next one is refused as a usage
// error before anything is written.

#include "support/TempDir.h"
#include "tools/host/ImageFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts the orvane-host executable through the shell once per table row and judges it from
// outside, by exit code, error text and output image. Each word of the command is quoted before
// run() joins them, and run() sends the program's output to files in the temporary directory, from
// which the error text is read back. A refused row must exit with 2, name its option and leave no
// image; a taken row must exit with 0 and give an image of the expected size. All rows share one
// directory and one output path, so the image of the previous row has to be removed before each
// run.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text) {
        // A single quote cannot be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string reopened: it's becomes 'it'\''s'.
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct RunResult {
    int exitCode = -1;
    std::string err;
};

/// orvane-host with `arguments`, standard output and error into `dir`.
RunResult run(const std::vector<std::string>& arguments, const fs::path& dir)
{
    std::string command = quoted(ORV_HOST_EXE);
    for (const std::string& argument : arguments) {
        command += ' ' + quoted(argument);
    }
    const fs::path err = dir / "stderr.txt";
    command += " >" + quoted((dir / "stdout.txt").string()) + " 2>" + quoted(err.string());
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code. A command that did not exit normally is
    // reported as -1, which matches neither the 0 nor the 2 the test expects.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(err)};
}

TEST(OrvaneHostLimits, EachLimitIsTakenAndTheValueBeyondItRefused)
{
    struct Case {
        std::vector<std::string> options; ///< besides render and --out
        bool taken;
        const char* refusal; ///< the option named in the message when refused
        // The default of 8 by 8 fits the taken rows that pass --size 8x8; refused rows never read
        // the size.
        int width = 8;
        int height = 8;
    };
    const Case cases[] = {
        {{"--size", "16384x1"}, true, "", 16384, 1},
        {{"--size", "1x16384"}, true, "", 1, 16384},
        {{"--size", "1x1"}, true, "", 1, 1},
        {{"--size", "16385x1"}, false, "--size"},
        {{"--size", "1x16385"}, false, "--size"},
        {{"--size", "1x0"}, false, "--size"},
        {{"--size", "8x8", "--time", "0"}, true, ""},
        {{"--size", "8x8", "--time", "3600"}, true, ""},
        {{"--size", "8x8", "--time", "3600.001"}, false, "--time"},
        {{"--size", "8x8", "--time", "-0.001"}, false, "--time"},
        {{"--size", "8x8", "--shutter", "0"}, true, ""},
        {{"--size", "8x8", "--shutter", "720"}, true, ""},
        {{"--size", "8x8", "--shutter", "720.01"}, false, "--shutter"},
        {{"--size", "8x8", "--shutter", "-0.01"}, false, "--shutter"},
        {{"--size", "8x8", "--png-level", "0"}, true, ""},
        {{"--size", "8x8", "--png-level", "9"}, true, ""},
        {{"--size", "8x8", "--png-level", "-1"}, false, "--png-level"},
        {{"--size", "8x8", "--png-level", "10"}, false, "--png-level"},
    };
    const testing_support::TempDir dir;
    const fs::path out = dir / "out.png";
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"render"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        std::string shown;
        for (const std::string& argument : c.options) {
            shown += argument + ' ';
        }
        SCOPED_TRACE(shown);
        arguments.insert(arguments.end(), {"--out", out.string()});
        // Without this, an image left by an earlier taken row would fail the next refused row, or
        // stand in for one that a taken row did not write. Removing a file that does not exist is
        // no error.
        fs::remove(out);
        const RunResult result = run(arguments, dir.path());
        if (!c.taken) {
            EXPECT_EQ(result.exitCode, 2) << result.err;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: the message must begin with the program name and the refused option.
            EXPECT_EQ(result.err.rfind(std::string("orvane-host: ") + c.refusal, 0), 0u) << result.err;
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::string error;
        const auto image = standin::readImage(out.string(), standin::Depth::Bits8, error);
        EXPECT_NE(image, nullptr) << error;
        if (image != nullptr) {
            EXPECT_EQ(image->width(), c.width);
            EXPECT_EQ(image->height(), c.height);
        }
    }
}

} // namespace
