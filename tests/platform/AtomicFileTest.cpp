/*
 * Checks on real files how three platform calls put bytes under a name: writeFileAtomically writes
 * through links, createFileAtomically refuses a taken name, and replaceFileAtomically puts a new
 * file where a link stood. Each returns an error code that is false on success, so ASSERT_FALSE
 * here means the write worked. The tests build a scene in a temporary folder, make the call, then
 * read back content, permission bits and link state. They also list the folder, so that a
 * temporary left behind fails the test. Two tests fork a child with a file size limit to break a
 * write halfway.
 */
#include "platform/AtomicFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that can't be opened reads as empty, just like an empty one. On a pipe this blocks until
// a writer opens it and then reads until the writer closes.
Bytes fileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Truncates what was there and follows links. The unnamed stream closes at the end of the
// statement, so the text is on file before the caller's next line.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Hidden names are listed too, while "." and ".." are skipped, so a leftover temporary shows up
// whether or not its name starts with a dot. The set makes comparisons independent of directory
// order.
std::set<std::string> entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Follows links, so for a link these are the bits of its target. The mask drops the file type and
// keeps the permission, set-id and sticky bits.
mode_t permissions(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(0, ::stat(path.c_str(), &info)) << path;
    return info.st_mode & 07777;
}

// The umask belongs to the whole process, so it must be put back even when an ASSERT leaves the
// test early. Copying is barred because each copy would restore it again.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(AtomicFile, NewFilesGet0644UnderTheUmaskAndExistingFilesKeepTheirBits)
{
    const testing_support::TempDir folder;
    struct Case {
        mode_t umask;
        std::optional<mode_t> existing;
        mode_t expected;
    };
    // Without an existing file the result is 0644 less the umask: 0644 with 027 gives 0640, with
    // 077 gives 0600. With one, its own bits win, so 0644 stays 0644 even under 077.
    const Case cases[] = {
        {022, std::nullopt, 0644}, {027, std::nullopt, 0640}, {077, std::nullopt, 0600},
        {022, 0644, 0644},         {077, 0644, 0644},         {022, 0600, 0600},
        {022, 0755, 0755},         {022, 0444, 0444},
    };
    for (const Case& c : cases) {
        const fs::path target = folder / "file.bin";
        // Clears the previous round's file, so that the cases without an existing file really
        // start with a free name. In the first round there is nothing to remove, which is no
        // error.
        fs::remove(target);
        if (c.existing) {
            // Written before the chmod, since a mode such as 0444 would keep an ordinary user from
            // opening the file for writing.
            writeText(target, "an older and longer content that must leave no tail");
            ASSERT_EQ(0, ::chmod(target.c_str(), *c.existing));
        }
        // Set after the scene is built and undone at the end of each round, so it governs just the
        // write under test.
        const ScopedUmask mask(c.umask);
        ASSERT_FALSE(platform::writeFileAtomically(target.string(), bytesOf("new")));
        EXPECT_EQ(bytesOf("new"), fileBytes(target));
        EXPECT_EQ(c.expected, permissions(target)) << std::oct << "umask " << c.umask;
        EXPECT_EQ(entries(folder.path()), std::set<std::string>{"file.bin"});
    }
}

TEST(AtomicFile, LinksAreWrittenThroughAndStayLinks)
{
    const testing_support::TempDir folder;
    fs::create_directory(folder / "real");
    writeText(folder / "real/existing.png", "old");
    struct Case {
        const char* link;
        fs::path pointsTo; ///< as stored in the link
        const char* target;
    };
    // Order matters: chain.png points to relative.png, which the first case creates, so
    // existing.png is written twice. Relative targets count from the folder that holds the link.
    const Case cases[] = {
        {"relative.png", "real/existing.png", "real/existing.png"},
        {"absolute.png", folder / "real/absolute-target.png", "real/absolute-target.png"},
        {"dangling.png", "real/made-by-the-write.png", "real/made-by-the-write.png"},
        {"chain.png", "relative.png", "real/existing.png"},
    };
    for (const Case& c : cases) {
        fs::create_symlink(c.pointsTo, folder / c.link);
        const Bytes bytes = bytesOf(std::string("through ") + c.link);
        ASSERT_FALSE(platform::writeFileAtomically((folder / c.link).string(), bytes)) << c.link;
        EXPECT_TRUE(fs::is_symlink(folder / c.link)) << c.link;
        EXPECT_EQ(c.pointsTo, fs::read_symlink(folder / c.link)) << c.link;
        // Reads the real file by its own path, since reading through the link could not tell where
        // the bytes ended up.
        EXPECT_EQ(bytes, fileBytes(folder / c.target)) << c.link;
    }
    EXPECT_EQ(entries(folder / "real"),
              (std::set<std::string>{"absolute-target.png", "existing.png", "made-by-the-write.png"}));

    // A link may be made before its target exists, which lets the two point at each other.
    // Following them never ends, so the system gives up with an error.
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    EXPECT_EQ(std::errc::too_many_symbolic_link_levels,
              platform::writeFileAtomically((folder / "loop-a").string(), bytesOf("x")));
}

TEST(AtomicFile, DevicesAndPipesTakeTheBytesAndStayWhatTheyWere)
{
    ASSERT_FALSE(platform::writeFileAtomically("/dev/null", bytesOf("discarded")));
    struct stat info {};
    ASSERT_EQ(0, ::stat("/dev/null", &info));
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // A full device reports why, and stays a device.
    EXPECT_EQ(std::errc::no_space_on_device, platform::writeFileAtomically("/dev/full", bytesOf("lost")));
    ASSERT_EQ(0, ::stat("/dev/full", &info));
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    const testing_support::TempDir folder;
    const fs::path pipe = folder / "pipe";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    // Larger than a pipe's buffer, so that writer and reader take turns.
    Bytes bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast wraps at 256, so index 37 gives 259 and is stored as 3. The varying pattern
        // reveals bytes that are shifted or out of order.
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    // The reader needs its own thread: opening a pipe for writing normally waits for a reader, and
    // this much data can't fit without one draining it.
    auto reader = std::async(std::launch::async, [&] { return fileBytes(pipe); });
    EXPECT_FALSE(platform::writeFileAtomically(pipe.string(), bytes));
    EXPECT_EQ(bytes, reader.get());
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"pipe"});
}

TEST(AtomicFile, PlantedNamesBesideTheTargetAreNeverWrittenThrough)
{
    const testing_support::TempDir folder;
    writeText(folder / "victim", "untouched");
    // Names that a writer might predictably pick for its temporary, each linked to the victim.
    // Opening one of them for writing would change the victim's text.
    const char* planted[] = {"out.png.part", "out.png.tmp", ".out.png.tmp", "out.png.XXXXXX", ".out.png.XXXXXX"};
    for (const char* name : planted) {
        fs::create_symlink(folder / "victim", folder / name);
    }
    ASSERT_FALSE(platform::writeFileAtomically((folder / "out.png").string(), bytesOf("picture")));
    EXPECT_EQ(bytesOf("picture"), fileBytes(folder / "out.png"));
    EXPECT_EQ(bytesOf("untouched"), fileBytes(folder / "victim"));
    for (const char* name : planted) {
        EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
    }
    // The five planted links plus the victim and out.png make seven entries, so no temporary
    // remains.
    EXPECT_EQ(entries(folder.path()).size(), std::size(planted) + 2);
}

TEST(AtomicFile, FailuresReportTheReasonAndLeaveWhatWasThere)
{
    const testing_support::TempDir folder;
    EXPECT_EQ(std::errc::no_such_file_or_directory,
              platform::writeFileAtomically((folder / "missing/file").string(), bytesOf("x")));
    EXPECT_EQ(std::errc::no_such_file_or_directory, platform::writeFileAtomically("", bytesOf("x")));
    fs::create_directory(folder / "taken");
    EXPECT_EQ(std::errc::is_a_directory, platform::writeFileAtomically((folder / "taken").string(), bytesOf("x")));
    EXPECT_EQ(std::errc::is_a_directory, platform::writeFileAtomically((folder / "taken/").string(), bytesOf("x")));
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"taken"});
}

/// Runs `body` in a child process whose file writes stop at `limit` bytes
/// (past it the write raises SIGXFSZ, whose default ends the process).
int statusOfChildWithFileLimit(rlim_t limit, const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // An ignored signal stays ignored across fork, so the default is set explicitly.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limited{};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        // Lowers just the soft limit; the hard limit read above is passed back unchanged.
        limited.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        // The body may end the child itself with its own exit code. Otherwise _exit ends it
        // without running destructors or exit handlers, which would remove the parent's temporary
        // folder.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // This is the raw wait status, to be taken apart with WIFSIGNALED, WIFEXITED and their
    // companions.
    return status;
}

TEST(AtomicFile, AWriterKilledInTheMiddleLeavesNothingBehind)
{
    const testing_support::TempDir folder;
    const fs::path target = folder / "preset.qfp";
    writeText(target, "the old preset");
    // One MiB against a limit of 64 KiB, so the write is cut off after a sixteenth of the data.
    const Bytes large(1 << 20, 0x5A);
    const int status = statusOfChildWithFileLimit(64 * 1024, [&] {
        static_cast<void>(platform::writeFileAtomically(target.string(), large));
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGXFSZ, WTERMSIG(status));
    EXPECT_EQ(bytesOf("the old preset"), fileBytes(target));
    // A killed process can't tidy up, so this holds only if the unfinished data had no name in the
    // folder.
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"preset.qfp"});
}

TEST(AtomicFile, AFullDiskIsReportedAndKeepsTheOldFile)
{
    const testing_support::TempDir folder;
    const fs::path target = folder / "preset.qfp";
    writeText(target, "the old preset");
    const Bytes large(1 << 20, 0x5A);
    const int status = statusOfChildWithFileLimit(64 * 1024, [&] {
        // Runs after the helper restored the default, so it takes effect: writing past the limit
        // now fails with an error instead of ending the child. The verdict travels back as the
        // exit code, because a failed expectation in the child would not reach the parent.
        std::signal(SIGXFSZ, SIG_IGN);
        const std::error_code error = platform::writeFileAtomically(target.string(), large);
        ::_exit(error == std::errc::file_too_large ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(bytesOf("the old preset"), fileBytes(target));
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"preset.qfp"});
}

TEST(AtomicFile, ANewFileTakesOnlyAFreeNameAndAppearsWhole)
{
    const testing_support::TempDir folder;
    const ScopedUmask mask(022);
    ASSERT_FALSE(platform::createFileAtomically((folder / "new.qfp").string(), bytesOf("whole")));
    EXPECT_EQ(bytesOf("whole"), fileBytes(folder / "new.qfp"));
    EXPECT_EQ(0644u, permissions(folder / "new.qfp"));

    // Anything at the name keeps it, a link to nothing included.
    writeText(folder / "file.qfp", "kept");
    fs::create_symlink("nowhere", folder / "dangling.qfp");
    fs::create_directory(folder / "folder.qfp");
    for (const char* taken : {"new.qfp", "file.qfp", "dangling.qfp", "folder.qfp"}) {
        EXPECT_EQ(std::errc::file_exists, platform::createFileAtomically((folder / taken).string(), bytesOf("x")))
            << taken;
    }
    EXPECT_EQ(bytesOf("whole"), fileBytes(folder / "new.qfp"));
    EXPECT_EQ(bytesOf("kept"), fileBytes(folder / "file.qfp"));
    EXPECT_EQ(fs::path("nowhere"), fs::read_symlink(folder / "dangling.qfp"));
    EXPECT_FALSE(fs::exists(folder / "nowhere"));

    EXPECT_EQ(std::errc::no_such_file_or_directory,
              platform::createFileAtomically((folder / "missing/file").string(), bytesOf("x")));
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"dangling.qfp", "file.qfp", "folder.qfp", "new.qfp"}));
}

TEST(AtomicFile, ReplacingTakesTheLinkItselfAndKeepsARegularFilesBits)
{
    const testing_support::TempDir folder;
    const ScopedUmask mask(022);
    const auto writes = [](const std::string& text) {
        // The callable owns its copy of the bytes, so it stays valid after the text passed in is
        // gone.
        return [bytes = bytesOf(text)](int fd) { return platform::writeAll(fd, bytes); };
    };
    writeText(folder / "victim", "keep");
    fs::create_symlink("victim", folder / "link.qfp");
    ASSERT_FALSE(platform::replaceFileAtomically((folder / "link.qfp").string(), writes("copy")));
    EXPECT_FALSE(fs::is_symlink(folder / "link.qfp"));
    EXPECT_EQ(bytesOf("copy"), fileBytes(folder / "link.qfp"));
    EXPECT_EQ(0644u, permissions(folder / "link.qfp"));
    EXPECT_EQ(bytesOf("keep"), fileBytes(folder / "victim"));

    writeText(folder / "private.qfp", "an older and longer content");
    ASSERT_EQ(0, ::chmod((folder / "private.qfp").c_str(), 0600));
    ASSERT_FALSE(platform::replaceFileAtomically((folder / "private.qfp").string(), writes("new")));
    EXPECT_EQ(bytesOf("new"), fileBytes(folder / "private.qfp"));
    EXPECT_EQ(0600u, permissions(folder / "private.qfp"));

    // A writer that fails leaves the old file and no temporary.
    const auto fails = [](int) {
        // The writer reports failure by returning false, and the reason it leaves in errno is the
        // one expected back from the call.
        errno = EIO;
        return false;
    };
    EXPECT_EQ(std::errc::io_error, platform::replaceFileAtomically((folder / "private.qfp").string(), fails));
    EXPECT_EQ(bytesOf("new"), fileBytes(folder / "private.qfp"));
    fs::create_directory(folder / "folder.qfp");
    EXPECT_EQ(std::errc::is_a_directory,
              platform::replaceFileAtomically((folder / "folder.qfp").string(), writes("x")));
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"folder.qfp", "link.qfp", "private.qfp", "victim"}));
}

} // namespace
