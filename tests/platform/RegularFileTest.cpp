/*
 * Checks a reader that takes a path and a size limit and either fills a byte vector or returns
 * false with a message. One test covers what it accepts, including links and an empty file; the
 * other covers what it refuses, and that a refusal leaves the caller's bytes as they were.
 */
#include "platform/RegularFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::readRegularFile;
using Bytes = std::vector<std::uint8_t>;

TEST(RegularFile, ReadsAWholeFileThroughLinks)
{
    const testing_support::TempDir dir;
    std::ofstream(dir / "scene.json", std::ios::binary) << "{\"layers\": []}";
    std::filesystem::create_symlink(dir / "scene.json", dir / "link.json");
    std::ofstream(dir / "empty.json", std::ios::binary).flush();
    for (const char* name : {"scene.json", "link.json"}) {
        Bytes bytes;
        std::string error;
        // The text is exactly 14 bytes long, so this also shows that a file as large as the limit
        // is accepted.
        ASSERT_TRUE(readRegularFile((dir / name).string(), 14, bytes, error)) << error;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "{\"layers\": []}");
    }
    // Starts with two bytes so that an empty result proves the old contents were dropped.
    Bytes bytes{1, 2};
    std::string error;
    ASSERT_TRUE(readRegularFile((dir / "empty.json").string(), 0, bytes, error)) << error;
    EXPECT_TRUE(bytes.empty());
}

// A pipe without a writer would be waited on for ever, /dev/zero read until
// memory runs out: each is refused before anything is read.
TEST(RegularFile, PipesDevicesFoldersAndLargeFilesAreRefusedAtOnce)
{
    const testing_support::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.json");
    std::filesystem::create_directory(dir / "folder.json");
    std::ofstream(dir / "large.json", std::ios::binary) << std::string(1025, ' ');
    // 3 MB against a limit of 2 MB, to see the limit worded in megabytes; the 1024-byte limit
    // above is worded in bytes.
    std::ofstream(dir / "huge.json", std::ios::binary) << std::string(3u << 20, ' ');

    struct Case {
        const char* name;
        std::uint64_t largest;
        std::string message; ///< after the path
    };
    const std::vector<Case> cases = {
        {"pipe.json", 1024, " is not a regular file"},
        {"zero.json", 1024, " is not a regular file"},
        {"folder.json", 1024, " is not a regular file"},
        {"large.json", 1024, " is larger than 1024 bytes"},
        {"huge.json", 2u << 20, " is larger than 2 MB"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        // A marker byte: it must survive each refusal.
        Bytes bytes{9};
        std::string error;
        EXPECT_FALSE(readRegularFile(path, c.largest, bytes, error)) << c.name;
        EXPECT_EQ(error, path + c.message);
        EXPECT_EQ(bytes, Bytes{9}) << c.name;
    }
    // A missing file gets the system's own reason appended to the path.
    const std::string missing = (dir / "missing.json").string();
    Bytes bytes;
    std::string error;
    EXPECT_FALSE(readRegularFile(missing, 1024, bytes, error));
    EXPECT_EQ(error, "cannot read " + missing + ": No such file or directory");
}

} // namespace
