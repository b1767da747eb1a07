// Library file names that hold dots, blanks and numbers: a clash is
// numbered after the whole base name (everything up to the last dot), the
// number never lands inside the name or its extension, and the numbered
// file is listed under the base name it was given.

#include "LibraryTree.h"

#include "core/Logger.h"
#include "editor/library/FlareDirectoryLoader.h"
#include "editor/library/LibraryFiles.h"
#include "editor/library/LibraryPaths.h"
#include "editor/library/LibraryWrites.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using librarytest::writeText;

TEST(LibraryFileNaming, AClashIsNumberedAfterTheWholeBaseName)
{
    struct Case {
        std::vector<const char*> present;
        const char* name;
        const char* unique;
        const char* base;      ///< fileBaseName of the unique name
        const char* extension; ///< fileExtension of it
    };
    // Counting starts at 1 and takes the first free number. With "x 2.qfp" and "x 2 1.qfp" present
    // the answer is "x 2 2.qfp"; the "x 3.qfp" beside them plays no part, because the 2 belongs to
    // the name and is not counted up.
    const Case cases[] = {
        {{"a.b.qfp"}, "a.b.qfp", "a.b 1.qfp", "a.b 1", "qfp"},
        {{"a.b.qfp", "a.b 1.qfp"}, "a.b.qfp", "a.b 2.qfp", "a.b 2", "qfp"},
        {{"x 2.qfp"}, "x 2.qfp", "x 2 1.qfp", "x 2 1", "qfp"},
        {{"x 2.qfp", "x 2 1.qfp", "x 3.qfp"}, "x 2.qfp", "x 2 2.qfp", "x 2 2", "qfp"},
        {{"Glow 1 1.qfp"}, "Glow 1 1.qfp", "Glow 1 1 1.qfp", "Glow 1 1 1", "qfp"},
        {{"Glow 1.qfp", "Glow 1 1.qfp"}, "Glow 1.qfp", "Glow 1 2.qfp", "Glow 1 2", "qfp"},
        {{"Glow 1 1.qfp"}, "Glow 1.qfp", "Glow 1.qfp", "Glow 1", "qfp"}, // free: no series is guessed
        {{"x.tar.gz"}, "x.tar.gz", "x.tar 1.gz", "x.tar 1", "gz"},
        {{"a."}, "a.", "a 1.", "a 1", ""},       // ends in a dot: an empty extension after it
        {{"a..qfp"}, "a..qfp", "a. 1.qfp", "a. 1", "qfp"},
        {{".qfp"}, ".qfp", " 1.qfp", " 1", "qfp"}, // nothing before the dot
        {{" lead.qfp"}, " lead.qfp", " lead 1.qfp", " lead 1", "qfp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::TempDir dir;
        // The folder's own name holds a dot, a blank and a number, so code that searched the whole
        // path instead of the last component would give itself away.
        const fs::path folder = dir / "Sci.Fi 2";
        for (const char* name : c.present) {
            writeText(folder / name, "taken");
        }
        std::string unique;
        // The call succeeds for a free name too and then hands the path back unchanged, as in the
        // row where only "Glow 1 1.qfp" is present.
        EXPECT_TRUE(ORV::makeUniqueFileName((folder / c.name).string(), unique));
        EXPECT_EQ(unique, (folder / c.unique).string());
        // The link itself is examined, not its target, so a dangling link would also count as
        // taken.
        EXPECT_FALSE(fs::exists(fs::symlink_status(unique)));

        std::string base;
        std::string extension;
        std::string parent;
        std::string holder;
        // The result is taken apart again with the library's own helpers, so numbering and parsing
        // must agree on where the base name ends. For "a 1." that is base "a 1" and an empty
        // extension.
        ASSERT_TRUE(ORV::fileBaseName(unique, base));
        ASSERT_TRUE(ORV::fileExtension(unique, extension));
        ASSERT_TRUE(ORV::parentPath(unique, parent));
        ASSERT_TRUE(ORV::parentFolderName(unique, holder));
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(extension, c.extension);
        EXPECT_EQ(parent, folder.string());
        EXPECT_EQ(holder, "Sci.Fi 2");
    }
}

/// Category → the base names of its files, in the order they were found.
std::map<std::string, std::vector<std::string>> listed(const std::string& folder)
{
    ORV::FlareDirectoryLoader loader(VY::Logger::instance().getChannel("Presets"));
    loader.loadFolder(folder, false, "");
    std::map<std::string, std::vector<std::string>> names;
    for (const auto& [category, files] : loader.categories()) {
        for (const ORV::FlareFileEntry& file : files) {
            std::string base;
            EXPECT_TRUE(ORV::fileBaseName(file.path, base));
            names[category].push_back(base);
        }
        // Sorting makes the expected lists independent of the order in which the directory yields
        // its entries. A name sorts before its numbered forms, "a.b" before "a.b 1".
        std::sort(names[category].begin(), names[category].end());
    }
    return names;
}

TEST(LibraryFileNaming, TypedNamesSavedTwiceAreListedUnderTheNamesTheyGot)
{
    struct Case {
        const char* typed;
        const char* category;
        const char* first;
        const char* second;
    };
    // The typed text is a base name, never a file name: "v1.0.qfp" is saved as "v1.0.qfp.qfp" and,
    // the second time, as "v1.0.qfp 1.qfp".
    const Case cases[] = {
        {"a.b", "Sci.Fi", "a.b", "a.b 1"},
        {"x 2", "Warm 2", "x 2", "x 2 1"},
        {"Glow 1 1", "", "Glow 1 1", "Glow 1 1 1"},
        {"Glow.", "Ends.", "Glow", "Glow 1"}, // a name's end dot goes: it could never be listed back
        {"v1.0.qfp", "", "v1.0.qfp", "v1.0.qfp 1"},
    };
    QFFlareRecord flare;
    setElementDefaults(kQFGlowBall, flare.elements[0]);
    flare.count = 1;
    VY::LogChannel& log = VY::Logger::instance().getChannel("Presets");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each row gets a tree of its own, so the first save never clashes with a file from an
        // earlier row.
        const librarytest::LibraryTree tree;
        const std::string first = ORV::saveNewPreset(flare, c.typed, c.category, tree.roots, log);
        // The same arguments again: the second save must find a new name and leave the first file
        // in place. An empty return means that the save failed.
        const std::string second = ORV::saveNewPreset(flare, c.typed, c.category, tree.roots, log);
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        EXPECT_EQ(fs::path(second).parent_path(), fs::path(first).parent_path());
        EXPECT_EQ(fs::path(first).filename().string(), std::string(c.first) + ".qfp");
        EXPECT_EQ(fs::path(second).filename().string(), std::string(c.second) + ".qfp");

        std::string category;
        // The expected category is read from the saved path, not from the row, since some rows
        // leave it empty and the folder is then the save's choice.
        ASSERT_TRUE(ORV::parentFolderName(second, category));
        const auto names = listed((tree.userPresets() / "Custom").string());
        // A single category shows that both saves landed in the same folder and left nothing
        // elsewhere under Custom.
        ASSERT_EQ(names.size(), 1u);
        ASSERT_EQ(names.count(category), 1u) << category;
        EXPECT_EQ(names.at(category), (std::vector<std::string>{c.first, c.second}));
    }
}

TEST(LibraryFileNaming, ElementPresetsSavedTwiceAreNumberedLikePresets)
{
    QFElementRecord element;
    setElementDefaults(kQFSinglePoly, element);
    VY::LogChannel& log = VY::Logger::instance().getChannel("Elements");
    const librarytest::LibraryTree tree;
    const fs::path custom = tree.userElements() / "Custom";
    // The second "Ring.v2" becomes "Ring.v2 1", which is then typed as a name in its own right.
    // Being taken, it is numbered after its whole self, giving "Ring.v2 1 1" and then "Ring.v2 1
    // 2", not "Ring.v2 2".
    for (const char* typed : {"Ring.v2", "Ring.v2", "Ring.v2 1", "Ring.v2 1"}) {
        EXPECT_FALSE(ORV::saveNewElement(element, typed, "", tree.roots, log).empty()) << typed;
    }
    const auto names = listed(custom.string());
    // With no category given, the files lie directly in the Custom folder and are listed under its
    // name.
    ASSERT_EQ(names.count("Custom"), 1u);
    EXPECT_EQ(names.at("Custom"), (std::vector<std::string>{"Ring.v2", "Ring.v2 1", "Ring.v2 1 1", "Ring.v2 1 2"}));
}

} // namespace
