/*
 * Checks how folder trees of presets become a map from category to files, and what is logged about
 * folders that cannot be listed. Tests lay out files and links on disk first, because the folders
 * are read when walk() runs. walk() sends the shared root and then each entry of the user folder
 * through one loader, so that their results merge. listingOf then reduces the map to sorted names
 * that can be compared with a literal.
 */
#include "LibraryTree.h"

#include "core/Logger.h"
#include "editor/library/FlareDirectoryLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using librarytest::writePreset;
using librarytest::writeText;

/// Category → sorted "<base name>" or "<base name> (locked)".
using Listing = std::map<std::string, std::vector<std::string>>;

Listing listingOf(const ORV::FlareCategoryMap& categories)
{
    Listing listing;
    for (const auto& [category, files] : categories) {
        // Indexing creates the entry even when a category has no files, so an empty category would
        // show up in the comparison.
        std::vector<std::string>& names = listing[category];
        for (const ORV::FlareFileEntry& file : files) {
            names.push_back(fs::path(file.path).stem().string() + (file.readOnly ? " (locked)" : ""));
        }
        // Directory iteration has no fixed order, so the names are sorted to make the comparison
        // stable.
        std::sort(names.begin(), names.end());
    }
    return listing;
}

class FlareDirectoryLoaderTest : public testing::Test {
protected:
    /// Walks the shared tree, then the user folders, as a library load does.
    Listing walk(const std::string& filter = "")
    {
        ORV::FlareDirectoryLoader loader(log);
        loader.loadFolder(tree.sharedPresets().string(), true, filter);
        // The user root itself is not loaded, only what lies in it. A preset directly in the root
        // is thus handed over as if it were a folder and never gets listed.
        for (const auto& entry : fs::directory_iterator(tree.userPresets())) {
            loader.loadFolder(entry.path().string(), false, filter);
        }
        return listingOf(loader.takeCategories());
    }

    librarytest::LibraryTree tree;
    // The channel's name appears in the log lines that the tests look for, as in "[WRN] Presets:".
    VY::LogChannel& log = VY::Logger::instance().getChannel("Presets");
};

TEST_F(FlareDirectoryLoaderTest, CategoriesAreTheHoldingFoldersOfBothRoots)
{
    writePreset(tree.sharedPresets() / "Sci-Fi/Warp.qfp");
    writePreset(tree.sharedPresets() / "Warp2.qfp");
    writePreset(tree.userPresets() / "Custom/Sci-Fi/Mine.qfp");
    writePreset(tree.userPresets() / "Custom/Sunsets/Warm/Deep.qfp");
    writePreset(tree.userPresets() / "Loose.qfp");

    // The category is the name of the folder directly holding the file: Sunsets/Warm/Deep.qfp
    // counts under Warm, and no Sunsets appears. The two Sci-Fi folders merge into one category,
    // while Loose.qfp is absent.
    const Listing expected{
        {"Presets", {"Warp2 (locked)"}},
        {"Sci-Fi", {"Mine", "Warp (locked)"}},
        {"Warm", {"Deep"}},
    };
    EXPECT_EQ(walk(), expected);
}

TEST_F(FlareDirectoryLoaderTest, OnlyExactlyQfpFilesAreListed)
{
    for (const char* name : {"x.QFP", "x.qfpx", "x.Qfp", "a.b.qfp", "plain", "qfp", "y.qfp"}) {
        writeText(tree.userPresets() / "Custom/Mixed" / name, "any bytes");
    }
    // A folder with the right ending must not be taken for a preset.
    fs::create_directories(tree.userPresets() / "Custom/Mixed/folder.qfp");
    const Listing expected{{"Mixed", {"a.b", "y"}}};
    EXPECT_EQ(walk(), expected);
}

TEST_F(FlareDirectoryLoaderTest, TheFilterIsACaseInsensitiveNameSubstring)
{
    writePreset(tree.userPresets() / "Custom/Rings/Big GLOW ring.qfp");
    writePreset(tree.userPresets() / "Custom/Rings/Ring.qfp");
    writePreset(tree.userPresets() / "Custom/Glow/Soft.qfp");
    EXPECT_EQ(walk("glow"), (Listing{{"Rings", {"Big GLOW ring"}}})) << "no category is made for a folder's name";
    EXPECT_EQ(walk("").size(), 2u);
}

// No shared preset is written here, so the shared root does not exist when walk() reaches it; the
// user's files must still be listed.
TEST_F(FlareDirectoryLoaderTest, AMissingFolderIsLoggedAndAddsNothing)
{
    writePreset(tree.userPresets() / "Custom/Mine.qfp");
    testing::internal::CaptureStdout();
    const Listing listing = walk();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(listing, (Listing{{"Custom", {"Mine"}}}));
    EXPECT_NE(output.find("[WRN] Presets: Flare folder [" + tree.sharedPresets().string() + "] does not exist"),
              std::string::npos)
        << output;
}

TEST_F(FlareDirectoryLoaderTest, LinkedFoldersAreWalkedOnceAndTheWalkEnds)
{
    writePreset(tree.userPresets() / "Custom/Loop/Inner.qfp");
    // Back leads from Loop to its own parent, so following links blindly would go round through
    // Custom, Loop and Back without end.
    fs::create_directory_symlink(tree.userPresets() / "Custom", tree.userPresets() / "Custom/Loop/Back");
    EXPECT_EQ(walk(), (Listing{{"Loop", {"Inner"}}}));
    // Reached through either name first, the folder's files are listed once.
    fs::create_directory_symlink(tree.userPresets() / "Custom/Loop", tree.userPresets() / "Custom/Again");
    // Only the number of files is compared, because the iteration order decides whether the
    // category is called Loop or Again.
    std::size_t files = 0;
    for (const auto& [category, names] : walk()) {
        files += names.size();
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(FlareDirectoryLoaderTest, AFolderThatCannotBeReadIsLoggedAndTheWalkGoesOn)
{
    writePreset(tree.userPresets() / "Custom/Mine.qfp");
    // A file where a folder is expected: listing it fails.
    writeText(tree.sharedPresets(), "not a folder");
    testing::internal::CaptureStdout();
    const Listing listing = walk();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(listing, (Listing{{"Custom", {"Mine"}}}));
    // The path exists this time, so the warning differs from the one for a missing folder.
    EXPECT_NE(output.find("[WRN] Presets: Unable to read flare folder [" + tree.sharedPresets().string() + "]"),
              std::string::npos)
        << output;
}

TEST_F(FlareDirectoryLoaderTest, FoldersBeyondTheDepthLimitAreNotListed)
{
    fs::path deep = tree.userPresets() / "Custom";
    // Custom is the folder handed to the loader and each pass adds one level, so deep ends exactly
    // at the limit, which is still listed; the d below it is one too many. Both folders are called
    // d, so the file names tell which one was read.
    for (int level = 0; level < ORV::FlareDirectoryLoader::kMaxFolderDepth; ++level) {
        deep /= "d";
    }
    writePreset(deep / "Reached.qfp");
    writePreset(deep / "d/TooDeep.qfp");
    testing::internal::CaptureStdout();
    const Listing listing = walk();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(listing, (Listing{{"d", {"Reached"}}}));
    EXPECT_NE(output.find("lies too deep"), std::string::npos) << output;
}

} // namespace
