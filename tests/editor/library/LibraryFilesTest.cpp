/*
 * Exercises the library's file helpers against a real temporary folder: picking free names, making
 * folders, replacing copies, removing, writing new files and reading up to a size limit. The tests
 * lay out files, links, pipes or folders under the fixture's dir, call the ORV function with
 * string paths built by at(), then check both its result and what is left on disk. Write failures
 * are real ones, forced by a FileSizeLimit held for one block, so the checks for leftovers see the
 * state a failed write truly leaves.
 */
#include "LibraryTree.h"

#include "editor/library/LibraryFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using librarytest::FileSizeLimit;
using librarytest::writeText;

std::string readText(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, so comparing with non-empty text also
    // fails when the file is missing.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

/// True for no error.
bool succeeded(const std::error_code& error)
{
    return !error;
}

/// Names in the folder, hidden ones included.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so the names are sorted to compare equal with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// gtest builds a new fixture object for each test, so each one works in its own TempDir.
class LibraryFilesTest : public testing::Test {
protected:
    std::string at(const std::string& relative) const { return (dir / relative).string(); }

    testing_support::TempDir dir;
};

TEST_F(LibraryFilesTest, UniqueNamesNumberFromOneAndOnlyTestExistence)
{
    writeText(dir / "x.qfp", "0");
    writeText(dir / "x 1.qfp", "1");
    writeText(dir / "Glow 1.qfp", "g");
    writeText(dir / "x 3.qfp", "3");
    // A check that follows links would report this name as free, because the link's target does
    // not exist.
    fs::create_symlink(dir / "nowhere", dir / "Dangling.qfp");

    struct Case {
        const char* name;
        const char* unique;
    };
    // For x.qfp the plain name and x 1 are taken, so 2 is the first free number. The 1 in "Glow
    // 1.qfp" counts as part of the name, so a new number is added after it instead of it being
    // raised to 2.
    const Case cases[] = {
        {"x.qfp", "x 2.qfp"},          // x 3 exists but the series is not continued
        {"Glow 1.qfp", "Glow 1 1.qfp"},
        {"Free.qfp", "Free.qfp"},
        {"Dangling.qfp", "Dangling 1.qfp"}, // a link to nothing still takes its name
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_TRUE(ORV::makeUniqueFileName(at(c.name), out));
        EXPECT_EQ(out, at(c.unique)) << c.name;
    }
    std::string out;
    // Without an extension the number goes at the very end of the name.
    writeText(dir / "plain", "p");
    ORV::makeUniqueFileName(at("plain"), out);
    EXPECT_EQ(out, at("plain 1"));
}

TEST_F(LibraryFilesTest, CreateDirectoriesMakesParentsOnlyWhenAsked)
{
    // Both a and a/b are missing, so without the flag the call must fail and must not leave a
    // half-made chain behind.
    EXPECT_FALSE(ORV::createDirectories(at("a/b/c"), false));
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_TRUE(ORV::createDirectories(at("a/b/c"), true));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // A folder that already exists counts as success. In the next call only the last level is
    // missing, which needs no permission to make parents.
    EXPECT_TRUE(ORV::createDirectories(at("a/b/c"), false));
    EXPECT_TRUE(ORV::createDirectories(at("a/b/d"), false));

    writeText(dir / "file", "f");
    EXPECT_FALSE(ORV::createDirectories(at("file"), true)) << "a file is no folder";
    EXPECT_FALSE(ORV::createDirectories(at("file/sub"), true));
    EXPECT_TRUE(ORV::pathExists(at("file")));
    EXPECT_FALSE(ORV::pathExists(at("file/sub")));
}

TEST_F(LibraryFilesTest, CopyReplacingReplacesAsOneStepAndMakesTheFolder)
{
    writeText(dir / "src.qfp", "new bytes");
    writeText(dir / "dst.qfp", "old");
    ASSERT_TRUE(ORV::copyFileReplacing(at("src.qfp"), at("dst.qfp")));
    EXPECT_EQ(readText(dir / "dst.qfp"), "new bytes");

    // Neither made nor made/here exists yet, so the copy has to create both levels itself.
    ASSERT_TRUE(ORV::copyFileReplacing(at("src.qfp"), at("made/here/copy.qfp")));
    EXPECT_EQ(readText(dir / "made/here/copy.qfp"), "new bytes");
    EXPECT_EQ(namesIn(dir / "made/here"), std::vector<std::string>{"copy.qfp"}) << "no temporary left";

    // A link at the target is replaced itself; the file it names is kept.
    writeText(dir / "victim", "keep");
    fs::create_symlink(dir / "victim", dir / "link.qfp");
    ASSERT_TRUE(ORV::copyFileReplacing(at("src.qfp"), at("link.qfp")));
    EXPECT_FALSE(fs::is_symlink(dir / "link.qfp"));
    EXPECT_EQ(readText(dir / "victim"), "keep");
}

TEST_F(LibraryFilesTest, CopyReplacingRefusesItselfAndWhatIsNoFile)
{
    writeText(dir / "src.qfp", "only copy");
    // A hard link is a second name for the same file, so comparing path strings cannot find it;
    // the two files' identity has to be compared. A copy that emptied its target first would
    // destroy the only content.
    fs::create_hard_link(dir / "src.qfp", dir / "same.qfp");
    EXPECT_FALSE(ORV::copyFileReplacing(at("src.qfp"), at("src.qfp")));
    EXPECT_FALSE(ORV::copyFileReplacing(at("src.qfp"), at("same.qfp")));
    EXPECT_EQ(readText(dir / "src.qfp"), "only copy");

    // Opening a pipe for reading normally waits until a writer appears, so the kind of file must
    // be settled without such an open.
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(ORV::copyFileReplacing(at("pipe"), at("fromPipe.qfp"))) << "a pipe could block for ever";
    EXPECT_FALSE(ORV::copyFileReplacing(at("missing"), at("fromNothing.qfp")));
    EXPECT_FALSE(fs::exists(dir / "fromNothing.qfp"));

    fs::create_directories(dir / "folder.qfp");
    EXPECT_FALSE(ORV::copyFileReplacing(at("src.qfp"), at("folder.qfp")));
    EXPECT_TRUE(fs::is_directory(dir / "folder.qfp"));
}

TEST_F(LibraryFilesTest, FailedCopyLeavesTheOldTargetAndNoTemporary)
{
    writeText(dir / "big.qfp", std::string(4096, 'b'));
    writeText(dir / "dst/target.qfp", "old");
    {
        // The source has 4096 bytes and the limit is 1000, so writing fails partway. The limit
        // holds for the whole process, hence the block that ends it before the results are
        // checked.
        const FileSizeLimit limit(1000);
        EXPECT_FALSE(ORV::copyFileReplacing(at("big.qfp"), at("dst/target.qfp")));
    }
    EXPECT_EQ(readText(dir / "dst/target.qfp"), "old");
    EXPECT_EQ(namesIn(dir / "dst"), std::vector<std::string>{"target.qfp"});
}

TEST_F(LibraryFilesTest, RemoveFileRemovesFilesAndLinksNeverFolders)
{
    writeText(dir / "f.qfp", "f");
    fs::create_symlink(dir / "f.qfp", dir / "l.qfp");
    fs::create_directories(dir / "d");
    // The link goes first, while its target still exists; otherwise the next check could not tell
    // removing the link from removing the file it names.
    EXPECT_TRUE(ORV::removeFile(at("l.qfp")));
    EXPECT_TRUE(fs::exists(dir / "f.qfp")) << "the link goes, not its file";
    EXPECT_TRUE(ORV::removeFile(at("f.qfp")));
    EXPECT_FALSE(fs::exists(dir / "f.qfp"));
    // A file that is already absent counts as removed.
    EXPECT_TRUE(ORV::removeFile(at("never.qfp")));
    EXPECT_FALSE(ORV::removeFile(at("d")));
    EXPECT_TRUE(fs::is_directory(dir / "d"));
}

TEST_F(LibraryFilesTest, NewFilesNeverReuseANameOrFollowALink)
{
    writeText(dir / "Sunset.qfp", "first");
    writeText(dir / "elsewhere", "untouched");
    // Sunset 1 is taken by a link to an existing file. Opening that name for writing would go
    // through the link and overwrite elsewhere, so the number has to move on to 2.
    fs::create_symlink(dir / "elsewhere", dir / "Sunset 1.qfp");

    // The path is both input and output: it goes in as the wanted name and comes back as the name
    // really used.
    std::string path = at("Sunset.qfp");
    ASSERT_TRUE(succeeded(ORV::writeNewFile(path, bytesOf("second"))));
    EXPECT_EQ(path, at("Sunset 2.qfp"));
    EXPECT_EQ(readText(path), "second");
    EXPECT_EQ(readText(dir / "Sunset.qfp"), "first");
    EXPECT_EQ(readText(dir / "elsewhere"), "untouched");
}

TEST_F(LibraryFilesTest, WritersRacingForOneNameEachGetTheirOwnFile)
{
    constexpr int kWriters = 4;
    constexpr int kFilesEach = 10;
    // Sized before the threads start, and each thread appends only to its own inner vector, so no
    // lock is needed.
    std::vector<std::vector<std::string>> written(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kFilesEach; ++i) {
                std::string path = at("Race.qfp");
                // The result is an error_code, so the negation means success. A failed write is
                // not recorded and shows up later as a list shorter than kFilesEach.
                if (!ORV::writeNewFile(path, bytesOf(std::to_string(w) + "/" + std::to_string(i)))) {
                    written[w].push_back(path);
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    std::set<std::string> names;
    for (int w = 0; w < kWriters; ++w) {
        // This must stop the test on a short list, because the loop below indexes every expected
        // entry.
        ASSERT_EQ(written[w].size(), std::size_t{kFilesEach});
        for (int i = 0; i < kFilesEach; ++i) {
            EXPECT_EQ(readText(written[w][i]), std::to_string(w) + "/" + std::to_string(i));
            names.insert(written[w][i]);
        }
    }
    // A set drops duplicates, so 4 writers with 10 files each give 40 names only if no two writers
    // were handed the same one.
    EXPECT_EQ(names.size(), std::size_t{kWriters * kFilesEach}) << "no file was written over";
    EXPECT_EQ(namesIn(dir.path()).size(), names.size()) << "no temporary left";
}

TEST_F(LibraryFilesTest, AFailedNewFileLeavesNothingBehind)
{
    writeText(dir / "big", std::string(4096, 'b'));
    fs::create_directories(dir / "out");
    std::string written = at("out/new.qfp");
    {
        const FileSizeLimit limit(1000);
        const std::vector<std::uint8_t> bytes(4096, 7);
        EXPECT_FALSE(succeeded(ORV::writeNewFile(written, bytes)));
    }
    EXPECT_EQ(written, at("out/new.qfp")) << "left as asked";
    EXPECT_TRUE(namesIn(dir / "out").empty());

    // Unlike copyFileReplacing, writing a new file into a missing folder is an error.
    std::string intoNothing = at("missing/folder/x.qfp");
    EXPECT_FALSE(succeeded(ORV::writeNewFile(intoNothing, bytesOf("x"))));
    EXPECT_TRUE(namesIn(dir / "out").empty());
}

TEST_F(LibraryFilesTest, OnlyRegularFilesUpToTheLimitAreRead)
{
    writeText(dir / "five", "12345");
    fs::create_symlink(dir / "five", dir / "link");
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    struct Case {
        const char* name;
        std::uint64_t largest;
        std::error_code error;
        std::string read;
    };
    // The limit is inclusive: five bytes pass with a limit of 5 and are refused with 4. Links are
    // followed, so link reads like the file it names.
    const Case cases[] = {
        {"five", 5, {}, "12345"},
        {"link", 5, {}, "12345"},
        {"five", 4, std::make_error_code(std::errc::file_too_large), ""},
        // A pipe without a writer is refused at once, never waited on.
        {"pipe", 100, std::make_error_code(std::errc::invalid_argument), ""},
        {"folder", 100, std::make_error_code(std::errc::invalid_argument), ""},
        {"missing", 100, std::make_error_code(std::errc::no_such_file_or_directory), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with old content so that a refused read must empty the buffer, not just leave it
        // alone.
        std::vector<std::uint8_t> bytes = bytesOf("left over");
        // Comparing two error codes compares their category as well as their number, so failures
        // must come in the generic category that make_error_code gives, and success must equal a
        // default error_code.
        EXPECT_EQ(ORV::readRegularFile(at(c.name), c.largest, bytes), c.error);
        EXPECT_EQ(bytes, bytesOf(c.read));
    }
}

} // namespace
