/*
 * Runs the path helpers over tables of literal paths, covering names, extensions, parents, image
 * types and upper-casing. The helpers that return a bool and fill an output string go through
 * outOf, which folds both into an optional, so a table can tell an empty result from none.
 */
#include "editor/library/LibraryPaths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

/// What a path function gives: nothing when it returns false.
template <typename Function>
std::optional<std::string> outOf(Function function, const std::string& path)
{
    // Differs from every expected result, so a function that writes its output and then returns
    // false is caught.
    std::string out = "untouched";
    if (!function(path, out)) {
        EXPECT_EQ(out, "untouched") << "written although false: " << path;
        return std::nullopt;
    }
    return out;
}

// An expected value of nullopt means the function returns false; an empty string means it returns
// true with an empty result.
struct PathCase {
    const char* path;
    std::optional<std::string> expected;
};

TEST(LibraryPaths, BaseNameIsTheLastComponentWithoutItsExtension)
{
    // Only the last dot of the last component ends the name, so a.b.qfp gives a.b. A path without
    // a forward slash gives nothing, and a backslash does not count as one.
    const PathCase cases[] = {
        {"/lib/Presets/Warp.qfp", "Warp"},
        {"/lib/Presets/a.b.qfp", "a.b"},
        {"/lib/Pre.sets/Warp", "Warp"},
        {"/lib/Presets/", ""},
        {"/Warp.qfp", "Warp"},
        {"Warp.qfp", std::nullopt},
        {"C:\\Flares\\Warp.qfp", std::nullopt},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(outOf(ORV::fileBaseName, c.path), c.expected) << c.path;
    }
}

TEST(LibraryPaths, ExtensionLooksOnlyAtTheLastComponent)
{
    // Unlike the base name, no slash is needed here. A missing extension is a success with an
    // empty string, and the case is kept.
    const PathCase cases[] = {
        {"/lib/x.qfp", "qfp"},
        {"/lib/x.QFP", "QFP"},
        {"/lib/a.b.qfp", "qfp"},
        {"/lib/x.", ""},
        {"/lib.d/Warp", ""},
        {"/lib.d/sub.dir/Warp", ""},
        {"Warp", ""},
        {"Warp.tiff", "tiff"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(outOf(ORV::fileExtension, c.path), c.expected) << c.path;
    }
}

TEST(LibraryPaths, ParentPathSkipsTrailingSeparators)
{
    // For "/a/b//" both trailing slashes are skipped and then b is dropped, leaving "/a". A path
    // directly below the root has no parent.
    const PathCase cases[] = {
        {"/a/b/x.qfp", "/a/b"},
        {"/a/b/", "/a"},
        {"/a/b//", "/a"},
        {"a/b", "a"},
        {"/a", std::nullopt},
        {"/", std::nullopt},
        {"C:", std::nullopt},
        {"", std::nullopt},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(outOf(ORV::parentPath, c.path), c.expected) << c.path;
    }
}

TEST(LibraryPaths, ParentFolderNameIsTheHoldingFolder)
{
    // With a trailing slash the path names the folder Sunsets itself, so the answer is its holder,
    // Flares.
    const PathCase cases[] = {
        {"/d/Flares/Sunsets/Glow.qfp", "Sunsets"},
        {"/d/Flares/Sunsets/", "Flares"},
        {"Sunsets/Glow.qfp", "Sunsets"},
        {"/Sunsets/Glow.qfp", std::nullopt},
        {"Glow.qfp", std::nullopt},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(outOf(ORV::parentFolderName, c.path), c.expected) << c.path;
    }
}

TEST(LibraryPaths, SupportedImagesByTheWholeExtensionInAnyCase)
{
    for (const char* path : {"/i/a.png", "/i/a.Png", "/i/a.PNG", "/i/a.jpg", "/i/a.jpeg", "/i/a.tif", "/i/a.TIFF",
                             "/i/a.gif", "/i/a.EXR", "/i/x.qfp.png"}) {
        EXPECT_TRUE(ORV::isSupportedImageFile(path)) << path;
    }
    // G and NG are mere tails of PNG and PNG2 only begins with it, so neither a suffix nor a
    // prefix match will do.
    for (const char* path : {"/i/a.G", "/i/a.NG", "/i/a.PNG2", "/i/a", "/i/a.qfp", "/i.png/a", "/i/png"}) {
        EXPECT_FALSE(ORV::isSupportedImageFile(path)) << path;
    }
}

TEST(LibraryPaths, UpperCasingLeavesBytesAboveAsciiAlone)
{
    EXPECT_EQ(ORV::upperCased("Big glow 7"), "BIG GLOW 7");
    // "é" in UTF-8: both bytes are above 127 (negative as char).
    EXPECT_EQ(ORV::upperCased("gl\xC3\xA9w\xFF"), "GL\xC3\xA9W\xFF");
}

} // namespace
