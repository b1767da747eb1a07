/*
 * Saves flares with writeFlareFile into temporary folders and checks what is on disk afterwards.
 * The file's bytes are compared with the flattened record, and the folder's listing shows whether
 * a save left a stray file or removed one. Failing, linked and concurrent saves are covered as
 * well as plain ones. Two tests change state of the whole process (file size limit, signal
 * handler, umask) and put it back before they check the files.
 */
#include "FlareTestData.h"
#include "support/TempDir.h"

#include "flare/FlareFile.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, not an error. Binary mode keeps the bytes as
// they are on disk.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// Every name in a folder.
std::set<std::string> entries(const std::filesystem::path& folder)
{
    // A set, because directory_iterator promises no order. Folders and links are listed by their
    // own names, and subfolders are not entered.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(FlareFile, WritesTheFormatAndReplacesTheOldFileWhole)
{
    const testing_support::TempDir folder;
    const auto path = folder / "preset.qfp";
    const auto flare = flaretest::everyChunkFlare();
    {
        // The inner scope closes the stream, so the old text is on disk before the save starts.
        std::ofstream old(path, std::ios::binary);
        old << "an older, longer preset that must not leave a tail behind ...................";
    }
    ASSERT_TRUE(writeFlareFile(*flare, path));
    EXPECT_EQ(fileBytes(path), flaretest::flatten(*flare));
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"preset.qfp"});
}

TEST(FlareFile, AFailedWriteLeavesNothingAndKeepsWhatWasThere)
{
    const testing_support::TempDir folder;
    const auto flare = flaretest::everyChunkFlare();
    // The missing folder must not be created either; the listing at the end would show it.
    EXPECT_FALSE(writeFlareFile(*flare, folder / "missing-folder" / "preset.qfp"));

    // A target that is a folder cannot be replaced by the rename.
    const auto target = folder / "taken";
    std::filesystem::create_directory(target);
    std::filesystem::create_directory(target / "inside");
    EXPECT_FALSE(writeFlareFile(*flare, target));
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"taken"});
}

/// Makes every file write of this process stop at `bytes` for the life of
/// the object, as a full disk would (writes past it fail instead of raising
/// the signal).
class FileSizeLimit {
public:
    // With SIGXFSZ ignored, a write past the limit fails with an error; its default action would
    // end the test process.
    explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Lowers the soft limit and keeps the hard one, as an unprivileged process could not raise
        // a hard limit again.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // A copy would restore the limit and the handler a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        // The handler comes back last, once the limit that could raise the signal is lifted.
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

TEST(FlareFile, AFullDiskIsReportedAndKeepsTheOldPreset)
{
    const testing_support::TempDir folder;
    const auto path = folder / "preset.qfp";
    const auto old = flaretest::everyChunkFlare();
    ASSERT_TRUE(writeFlareFile(*old, path));
    auto larger = flaretest::everyChunkFlare();
    // The pixels alone take 256 * 1024 = 262144 bytes, four times the 65536 allowed below, so the
    // write must fail partway.
    flaretest::giveImage(larger->elements[1], 256, 256, 1024);
    {
        const FileSizeLimit full(64 * 1024);
        EXPECT_FALSE(writeFlareFile(*larger, path));
    }
    EXPECT_EQ(fileBytes(path), flaretest::flatten(*old));
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"preset.qfp"});
}

TEST(FlareFile, SavingTouchesNoOtherFileBesideThePreset)
{
    const testing_support::TempDir folder;
    const auto other = folder / "other.qfp";
    const std::string otherText = "another preset";
    // The temporary stream is closed at the end of the statement, which puts the text on disk.
    std::ofstream(other, std::ios::binary) << otherText;
    // A name beside the preset that is a link to another preset.
    std::filesystem::create_symlink(other, folder / "preset.qfp.tmp");

    const auto flare = flaretest::everyChunkFlare();
    ASSERT_TRUE(writeFlareFile(*flare, folder / "preset.qfp"));
    EXPECT_EQ(fileBytes(folder / "preset.qfp"), flaretest::flatten(*flare));
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "preset.qfp"));
    // A save that used the linked name for its temporary file would have written through the link
    // into this preset.
    EXPECT_EQ(fileBytes(other), std::vector<std::uint8_t>(otherText.begin(), otherText.end()));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "preset.qfp.tmp"));
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"other.qfp", "preset.qfp", "preset.qfp.tmp"}));
}

TEST(FlareFile, ASavedOverPresetKeepsItsPermissionsAndItsLink)
{
    const testing_support::TempDir folder;
    const auto real = folder / "shared.qfp";
    const auto link = folder / "preset.qfp";
    std::ofstream(real, std::ios::binary) << "older preset";
    std::filesystem::permissions(real, std::filesystem::perms(0644));
    std::filesystem::create_symlink("shared.qfp", link);
    // Under this mask a newly created file gets at most 0600. Finding 0644 afterwards shows that
    // the old file's permissions were carried over.
    const mode_t previousMask = ::umask(077);
    const auto flare = flaretest::everyChunkFlare();
    // The result is kept and asserted after the mask is restored: a failed ASSERT leaves the
    // function at once and would leave the mask changed.
    const bool saved = writeFlareFile(*flare, link);
    ::umask(previousMask);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(fileBytes(real), flaretest::flatten(*flare));
    EXPECT_EQ(std::filesystem::perms(0644),
              std::filesystem::status(real).permissions() & std::filesystem::perms::mask);
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"preset.qfp", "shared.qfp"}));
}

TEST(FlareFile, ConcurrentSavesOfOnePresetLeaveOneWholeFlare)
{
    const testing_support::TempDir folder;
    const auto path = folder / "preset.qfp";
    // Large enough that the two writes overlap.
    auto sprites = flaretest::everyChunkFlare();
    flaretest::giveImage(sprites->elements[1], 256, 256, 1024);
    auto spikes = flaretest::emptyFlare();
    spikes->count = 40;
    for (std::int32_t i = 0; i < spikes->count; ++i) {
        setElementDefaults(kQFSpikeBall, spikes->elements[i]);
    }
    const auto spritesBytes = flaretest::flatten(*sprites);
    const auto spikesBytes = flaretest::flatten(*spikes);

    // Whether the saves collide depends on timing, so one round would prove little.
    for (int round = 0; round < 100; ++round) {
        bool spritesSaved = false;
        bool spikesSaved = false;
        std::thread other([&] { spikesSaved = writeFlareFile(*spikes, path); });
        spritesSaved = writeFlareFile(*sprites, path);
        // The join must come before spikesSaved is read; until then the other thread may still
        // write it.
        other.join();
        ASSERT_TRUE(spritesSaved && spikesSaved) << "round " << round;
        const auto bytes = fileBytes(path);
        // Either save may finish last, but a mixture of the two would match neither.
        ASSERT_TRUE(bytes == spritesBytes || bytes == spikesBytes) << "round " << round;
        ASSERT_EQ(entries(folder.path()), std::set<std::string>{"preset.qfp"}) << "round " << round;
    }
}

} // namespace
