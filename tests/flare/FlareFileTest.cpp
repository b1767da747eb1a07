#include "FlareTestData.h"
#include "support/TempDir.h"

#include "flare/FlareFile.h"
#include "flare/QFFlareRecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(FlareFile, WritesTheFormatAndReplacesTheOldFileWhole)
{
    const testing_support::TempDir folder;
    const auto path = folder / "preset.qfp";
    const auto flare = flaretest::everyChunkFlare();
    {
        std::ofstream old(path, std::ios::binary);
        old << "an older, longer preset that must not leave a tail behind ...................";
    }
    ASSERT_TRUE(writeFlareFile(*flare, path));
    EXPECT_EQ(fileBytes(path), flaretest::flatten(*flare));
    EXPECT_FALSE(std::filesystem::exists(folder / "preset.qfp.tmp"));
}

TEST(FlareFile, AFailedWriteLeavesNothingAndKeepsWhatWasThere)
{
    const testing_support::TempDir folder;
    const auto flare = flaretest::everyChunkFlare();
    EXPECT_FALSE(writeFlareFile(*flare, folder / "missing-folder" / "preset.qfp"));

    // A target that is a folder cannot be replaced by the rename.
    const auto target = folder / "taken";
    std::filesystem::create_directory(target);
    std::filesystem::create_directory(target / "inside");
    EXPECT_FALSE(writeFlareFile(*flare, target));
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    EXPECT_FALSE(std::filesystem::exists(folder / "taken.tmp"));
}

} // namespace
