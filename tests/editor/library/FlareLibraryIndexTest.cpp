/*
 * Checks the index that groups flare files from a shared and a user folder into titled sections,
 * with built-in elements ahead of the files. The fixture lays out a small preset tree, and the
 * tests load it and read sections back by position. They also cover when the folders are read
 * again, how a filter narrows the files and how closed sections are stored in the preferences.
 * Prefix and built-in categories are set before load in these tests.
 */
#include "LibraryTree.h"

#include "core/Logger.h"
#include "core/PrefManager.h"
#include "editor/library/FlareLibraryIndex.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using librarytest::writePreset;

/// Every element code the library offers as a built-in, in its order.
std::vector<std::int32_t> builtInCodes()
{
    std::vector<std::int32_t> codes;
    for (std::int32_t code = 0; code <= 29; ++code) {
        // Codes 0 to 29 without these two leave 28, the number the section counts below build on.
        if (code != 7 && code != 8) {
            codes.push_back(code);
        }
    }
    return codes;
}

std::vector<std::string> titlesOf(const ORV::FlareLibraryIndex& index)
{
    std::vector<std::string> titles;
    for (int i = 0; i < index.sectionCount(); ++i) {
        std::string title;
        EXPECT_TRUE(index.titleForSection(i, title));
        titles.push_back(title);
    }
    return titles;
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search resumes one character after each match, so the same match is not counted twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class FlareLibraryIndexTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A file's category is the name of the folder that holds it. Warp and Mine therefore share
        // Sci-Fi across both trees, and Warp2, lying directly in the root, falls under Presets.
        writePreset(tree.sharedPresets() / "Sci-Fi/Warp.qfp");
        writePreset(tree.sharedPresets() / "Warp2.qfp");
        writePreset(tree.userPresets() / "Custom/Sci-Fi/Mine.qfp");
    }

    bool loadPresets() { return index.load(tree.sharedPresets().string(), tree.userPresets().string()); }

    librarytest::LibraryTree tree;
    // Declared ahead of the index, which takes the channel in its initialiser; members are built
    // in this order.
    VY::LogChannel& log = VY::Logger::instance().getChannel("Presets");
    ORV::FlareLibraryIndex index{log};
};

TEST_F(FlareLibraryIndexTest, SectionsAreCategoriesInByteOrderTitledWithTheirCounts)
{
    writePreset(tree.userPresets() / "Custom/alpha/a.qfp");
    ASSERT_TRUE(loadPresets());
    // Byte order puts capitals before small letters, so alpha comes after Sci-Fi.
    EXPECT_EQ(titlesOf(index), (std::vector<std::string>{"Presets (1)", "Sci-Fi (2)", "alpha (1)"}));
    std::string title = "kept";
    // Sections run 0 to 2 here. A position outside them returns false and leaves the caller's
    // string alone.
    EXPECT_FALSE(index.titleForSection(3, title));
    EXPECT_FALSE(index.titleForSection(-1, title));
    EXPECT_EQ(title, "kept");
    EXPECT_EQ(index.itemCount(7), 0);

    const ORV::FlareFileEntry* warp2 = index.fileAt(0, 0);
    ASSERT_NE(warp2, nullptr);
    EXPECT_EQ(warp2->path, (tree.sharedPresets() / "Warp2.qfp").string());
    EXPECT_TRUE(warp2->readOnly);
    EXPECT_EQ(index.fileAt(0, 1), nullptr);
    EXPECT_EQ(index.builtInCodeAt(0, 0), -1);

    std::vector<std::string> names{"first"};
    // Names are appended; what the vector held before stays in front.
    index.getCategoryNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "Presets", "Sci-Fi", "alpha"}));
}

TEST_F(FlareLibraryIndexTest, LoadsOnceUntilReloadedOrFilteredAnew)
{
    testing::internal::CaptureStdout();
    EXPECT_TRUE(loadPresets());
    writePreset(tree.userPresets() / "Custom/Sci-Fi/Later.qfp");
    // A second load of the same folders does nothing, so the file written just before stays unseen
    // until reload.
    EXPECT_FALSE(loadPresets());
    EXPECT_EQ(titlesOf(index)[1], "Sci-Fi (2)");
    EXPECT_TRUE(index.reload());
    EXPECT_EQ(titlesOf(index)[1], "Sci-Fi (3)");
    EXPECT_FALSE(index.setFilter(""));
    // The match ignores case: LATE finds Later.qfp and drops the other two Sci-Fi files, and the
    // Presets section goes with its only file.
    EXPECT_TRUE(index.setFilter("LATE"));
    EXPECT_EQ(titlesOf(index), std::vector<std::string>{"Sci-Fi (1)"});
    const std::string output = testing::internal::GetCapturedStdout();
    // One line for each real read: the first load, the reload and the new filter. The load that
    // returned false logs none.
    EXPECT_EQ(countOf(output, "[INF] Presets: Loading default presets from [" + tree.sharedPresets().string() + "]"),
              3u);
    EXPECT_EQ(countOf(output, "[INF] Presets: Loading presets from [" + tree.userPresets().string() + "]"), 3u);
}

TEST_F(FlareLibraryIndexTest, WithoutTheUserFolderOnlySharedFilesAreListed)
{
    fs::remove_all(tree.userPresets());
    testing::internal::CaptureStdout();
    loadPresets();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(titlesOf(index), (std::vector<std::string>{"Presets (1)", "Sci-Fi (1)"}));
    EXPECT_NE(output.find("[WRN] Presets: Presets path [" + tree.userPresets().string() + "] does not exist"),
              std::string::npos)
        << output;
}

TEST_F(FlareLibraryIndexTest, BuiltInsComeFirstInTheirSectionAndIgnoreTheFilter)
{
    writePreset(tree.sharedElements() / "Halo.qfp");
    writePreset(tree.userElements() / "Custom/Ring.qfp");
    writePreset(tree.userElements() / "Custom/Built-in Elements/Mine.qfp");
    // The category has the same name as the user's folder, so its 28 codes and Mine.qfp share one
    // section of 29.
    index.setBuiltInCategories({{"Built-in Elements", builtInCodes()}});
    index.load(tree.sharedElements().string(), tree.userElements().string());
    EXPECT_EQ(titlesOf(index),
              (std::vector<std::string>{"Built-in Elements (29)", "Custom (1)", "Elements (1)"}));
    EXPECT_EQ(index.builtInCodeAt(0, 0), 0);
    EXPECT_EQ(index.builtInCodeAt(0, 6), 6);
    EXPECT_EQ(index.builtInCodeAt(0, 7), 9) << "7 and 8 are not offered";
    EXPECT_EQ(index.builtInCodeAt(0, 27), 29);
    // Positions 0 to 27 are codes and 28 is the first file. Each accessor answers with its empty
    // value, -1 or null, for the other's positions.
    EXPECT_EQ(index.builtInCodeAt(0, 28), -1);
    EXPECT_EQ(index.fileAt(0, 27), nullptr);
    ASSERT_NE(index.fileAt(0, 28), nullptr);
    EXPECT_EQ(fs::path(index.fileAt(0, 28)->path).filename(), "Mine.qfp");

    index.setFilter("no such name");
    // The filter takes Mine.qfp out of the count, while the 28 codes stay. Sections made of files
    // alone disappear.
    EXPECT_EQ(titlesOf(index), std::vector<std::string>{"Built-in Elements (28)"});
}

TEST_F(FlareLibraryIndexTest, ClosedSectionsAreRememberedUnderThePrefix)
{
    testing_support::TempDir config;
    // Sends the preferences to the temporary folder, so the test neither reads nor changes the
    // user's own settings.
    const testing_support::ScopedEnv configHome("XDG_CONFIG_HOME", config.string());
    index.setPrefPrefix("FlarePresetExpansion");
    loadPresets();
    EXPECT_TRUE(index.isSectionExpanded(1));
    index.setSectionExpanded(1, false);
    EXPECT_FALSE(index.isSectionExpanded(1));
    std::int32_t stored = -1;
    // The key is the prefix followed directly by the category name, here that of section 1, and
    // closed is stored as 0. Starting from -1 shows that the value was really read.
    EXPECT_TRUE(VY::PrefManager::instance().getInt("FlarePresetExpansionSci-Fi", stored));
    EXPECT_EQ(stored, 0);

    // A second index shares no state with the first, so a closed section can only come from the
    // stored preference.
    ORV::FlareLibraryIndex next(log);
    next.setPrefPrefix("FlarePresetExpansion");
    next.load(tree.sharedPresets().string(), tree.userPresets().string());
    EXPECT_FALSE(next.isSectionExpanded(1));
    EXPECT_TRUE(next.isSectionExpanded(0));

    ORV::FlareLibraryIndex unstored(log);
    unstored.load(tree.sharedPresets().string(), tree.userPresets().string());
    EXPECT_TRUE(unstored.isSectionExpanded(1)) << "without a prefix nothing is read";
}

} // namespace
