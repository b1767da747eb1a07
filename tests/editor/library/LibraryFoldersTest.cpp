/*
 * Checks how library folders and new file paths are derived from a shared and a user root, and
 * that typed names cannot lead out of the Custom folder. The roots come either from environment
 * variables set for the length of one test or from the fixed kRoots. The results are compared as
 * exact strings, so separators, default names and replaced characters all count.
 */
#include "editor/library/LibraryFolders.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::ScopedEnv;

// Both roots end in a slash, since folder names are appended to them directly; the folders built
// from them have no slash at the end.
const ORV::LibraryRoots kRoots{"/share/Quillane/ZarnelOrvane/", "/home/u/Documents/Quillane/Zarnel Orvane/"};
const std::string kPresetsCustom = "/home/u/Documents/Quillane/Zarnel Orvane/Presets/Custom";
const std::string kElementsCustom = "/home/u/Documents/Quillane/Zarnel Orvane/Elements/Custom";

TEST(LibraryFolders, RootsComeFromTheSharedDataAndDocumentsFolders)
{
    const ScopedEnv shared("ORVANE_SHARED_DATA", "/opt/orvane/share");
    const ScopedEnv documents("XDG_DOCUMENTS_DIR", "/home/u/Docs");
    const ORV::LibraryRoots roots = ORV::LibraryRoots::current();
    EXPECT_EQ(roots.shared, "/opt/orvane/share/Quillane/ZarnelOrvane/");
    EXPECT_EQ(roots.user, "/home/u/Docs/Quillane/Zarnel Orvane/");
    EXPECT_EQ(ORV::sharedPresetsFolder(roots), "/opt/orvane/share/Quillane/ZarnelOrvane/Presets");
    EXPECT_EQ(ORV::userPresetsFolder(roots), "/home/u/Docs/Quillane/Zarnel Orvane/Presets");
    // Called without roots, these two must give the folders of the current environment, so they
    // have to run while both ScopedEnv objects are alive.
    EXPECT_EQ(ORV::sharedElementsFolder(), "/opt/orvane/share/Quillane/ZarnelOrvane/Elements");
    EXPECT_EQ(ORV::userElementsFolder(), "/home/u/Docs/Quillane/Zarnel Orvane/Elements");
}

TEST(LibraryFolders, AnUnknownRootGivesNoFoldersAndNoPaths)
{
    // An empty string stands for an unknown root. Appending to it would yield a path starting at
    // the file system's root, so the empty result has to be passed on.
    const ORV::LibraryRoots noUser{kRoots.shared, ""};
    EXPECT_EQ(ORV::userPresetsFolder(noUser), "");
    EXPECT_EQ(ORV::userElementsFolder(noUser), "");
    EXPECT_EQ(ORV::newPresetFilePath("Sunset", "Warm", noUser), "") << "never /Custom/...";
    EXPECT_EQ(ORV::newElementFilePath("Ring", "", noUser), "");
    EXPECT_EQ(ORV::sharedPresetsFolder(ORV::LibraryRoots{"", kRoots.user}), "");
}

TEST(LibraryFolders, NewFilePathsWithDefaultNameAndCategory)
{
    struct Case {
        std::string path;
        std::string expected;
    };
    // The defaults differ: a preset without a category goes into Uncategorized, an element without
    // one goes straight into Custom.
    const Case cases[] = {
        {ORV::newPresetFilePath("", "", kRoots), kPresetsCustom + "/Uncategorized/Custom.qfp"},
        {ORV::newPresetFilePath("Sunset", "Warm", kRoots), kPresetsCustom + "/Warm/Sunset.qfp"},
        {ORV::newElementFilePath("", "", kRoots), kElementsCustom + "/Custom.qfp"},
        {ORV::newElementFilePath("Ring", "Halos", kRoots), kElementsCustom + "/Halos/Ring.qfp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.path, c.expected);
    }
}

TEST(LibraryFolders, TypedNamesNeverLeaveTheCustomFolder)
{
    struct Case {
        const char* name;
        const char* category;
        const char* relative; ///< below Presets/Custom
    };
    // Separators and control characters become underscores, then dots and spaces are trimmed from
    // both ends. "../../evil" turns into ".._.._evil" and then "_.._evil"; ".." is trimmed to
    // nothing, so the default name takes over.
    const Case cases[] = {
        {"../../evil", "", "Uncategorized/_.._evil.qfp"},
        {"Sunset", "../..", "_/Sunset.qfp"},
        {"a/b", "c\\d", "c_d/a_b.qfp"},
        {"..", ".", "Uncategorized/Custom.qfp"},
        {" .hidden. ", "  Warm  ", "Warm/hidden.qfp"},
        {"tab\there", "new\nline", "new_line/tab_here.qfp"},
    };
    for (const Case& c : cases) {
        const std::string path = ORV::newPresetFilePath(c.name, c.category, kRoots);
        EXPECT_EQ(path, kPresetsCustom + "/" + c.relative) << c.name << " in " << c.category;
        EXPECT_TRUE(ORV::isInsideFolder(path, kPresetsCustom)) << path;
    }
    // The lengths are given because a string built from a bare literal would end at the first NUL.
    // The category's five bytes lose the two dots, and the NUL and the slash each become an
    // underscore.
    const std::string withNul = ORV::newElementFilePath(std::string("a\0b", 3), std::string("..\0/x", 5), kRoots);
    EXPECT_EQ(withNul, kElementsCustom + "/__x/a_b.qfp");
}

TEST(LibraryFolders, NameComponentsAreCutAtACharacterBoundary)
{
    // 150 characters of two bytes make 300 bytes; the 200 that are kept hold exactly 100 whole
    // characters.
    std::string accented;
    for (int i = 0; i < 150; ++i) {
        accented += "\xC3\xA9"; // é
    }
    const std::string cut = ORV::libraryNameComponent(accented);
    EXPECT_EQ(cut.size(), 200u);
    EXPECT_EQ(cut.substr(198), "\xC3\xA9");
    // Cutting these 202 bytes at 200 leaves one space at the end, so trimming has to happen after
    // the cut to give 199.
    EXPECT_EQ(ORV::libraryNameComponent(std::string(199, 'x') + "  y"), std::string(199, 'x'));
    EXPECT_EQ(ORV::libraryNameComponent(" . . "), "");
}

TEST(LibraryFolders, InsideMeansBelowAfterResolvingDots)
{
    // The folder itself is not inside itself, and Customs only shares its first letters with
    // Custom, so a plain prefix comparison is not enough.
    EXPECT_TRUE(ORV::isInsideFolder("/a/Custom/x.qfp", "/a/Custom"));
    EXPECT_TRUE(ORV::isInsideFolder("/a/Custom//W/./x.qfp", "/a/Custom/"));
    EXPECT_FALSE(ORV::isInsideFolder("/a/Custom", "/a/Custom"));
    EXPECT_FALSE(ORV::isInsideFolder("/a/Custom/../x.qfp", "/a/Custom"));
    EXPECT_FALSE(ORV::isInsideFolder("/a/Customs/x.qfp", "/a/Custom"));
    EXPECT_FALSE(ORV::isInsideFolder("/a/Custom/W/../../x.qfp", "/a/Custom"));
}

} // namespace
