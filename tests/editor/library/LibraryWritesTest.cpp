/*
 * These tests check how presets and elements get into the user library: saved from memory,
 * imported from other files, or refused. Each fixture test starts with empty temporary library
 * roots and a separate folder for source files, calls the `ORV` functions, and then compares the
 * returned paths with what is on disk. Messages meant for the user arrive in `shown` through the
 * recorder, while log lines are read from captured stdout, so a capture has to start before the
 * call and be collected after it. The delete questions are plain text checks and need no fixture.
 */
#include "LibraryTree.h"

#include "core/Logger.h"
#include "editor/library/LibraryWrites.h"
#include "editor/library/SpriteImport.h"
#include "flare/DefaultFlareData.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "support/ImageFileFixtures.h"
#include "support/TempDir.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using librarytest::elementsIn;
using librarytest::readPreset;
using librarytest::writePreset;
using librarytest::writeText;

// Builds a flare in memory, so that the saving tests need no source file. The caller keeps `count`
// within the record's element array, as nothing is checked here; the largest used is 100.
std::unique_ptr<QFFlareRecord> glowBalls(int count)
{
    auto flare = std::make_unique<QFFlareRecord>();
    for (int i = 0; i < count; ++i) {
        // Defaults are set for each slot in use, because `count` alone would not give the elements
        // a type.
        setElementDefaults(kQFGlowBall, flare->elements[i]);
    }
    flare->count = count;
    return flare;
}

/// Names in the folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    // The listing is not recursive, and subfolders appear in it like files. A missing folder makes
    // the iterator throw, so a test that expects an empty list also proves that the folder exists.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The iterator gives entries in no particular order, so sorting is what makes whole lists
    // comparable. The order is by byte: "Glow 1.qfp" comes before "Glow.qfp", since a space sorts
    // before a dot.
    std::sort(names.begin(), names.end());
    return names;
}

/// Saves a `width` × `height` PNG whose pixels are all one colour.
void writePng(const fs::path& path, unsigned width, unsigned height)
{
    FIBITMAP* bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 32);
    // A fatal assertion leaves only this helper, not the test that called it, and it compiles only
    // because the helper returns void.
    ASSERT_NE(bitmap, nullptr);
    // On a little-endian machine the fields run blue, green, red, alpha, so this is blue 10 and
    // red 30. The sprite test below looks for these values in bytes 0 and 2.
    RGBQUAD colour{10, 20, 30, 255};
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            FreeImage_SetPixelColor(bitmap, x, y, &colour);
        }
    }
    fs::create_directories(path.parent_path());
    // The format is given outright, so the file is a PNG whatever the case of its extension. A
    // failed save does not end the helper, so the bitmap is still unloaded.
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0));
    FreeImage_Unload(bitmap);
}

// Reads the whole file in binary. A file that cannot be opened gives an empty vector, so
// comparisons with it should first know that something was written.
std::vector<std::uint8_t> bytesOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Holds what each test needs anew: library roots, a place for sources, the log channel and the
// messages shown. googletest builds one object per test, so neither files nor messages carry over.
class LibraryWritesTest : public testing::Test {
protected:
    // Stands in for the message box of the editor: each text is appended to `shown` in the order
    // it arrives. The function captures the fixture, so it must not be called after the test ends.
    ORV::ShowMessage recorder()
    {
        return [this](const std::string& message) { shown.push_back(message); };
    }
    fs::path presetsCustom() const { return tree.userPresets() / "Custom"; }
    fs::path elementsCustom() const { return tree.userElements() / "Custom"; }

    librarytest::LibraryTree tree;
    // Kept apart from the library roots, so that the listings of the library hold only what the
    // code under test wrote.
    testing_support::TempDir sources;
    // The logger is a singleton, so this channel is shared by the tests; its name is the
    // "Presets:" in the log lines they look for.
    VY::LogChannel& log = VY::Logger::instance().getChannel("Presets");
    std::vector<std::string> shown;
};

TEST_F(LibraryWritesTest, SavingTheSameNameTwiceNumbersTheSecondFile)
{
    const auto flare = glowBalls(3);
    // The returned string is the full path of the file written, with the category as a folder
    // under Custom.
    EXPECT_EQ(ORV::saveNewPreset(*flare, "Sunset", "Warm", tree.roots, log), (presetsCustom() / "Warm/Sunset.qfp").string());
    EXPECT_EQ(ORV::saveNewPreset(*flare, "Sunset", "Warm", tree.roots, log),
              (presetsCustom() / "Warm/Sunset 1.qfp").string());
    // Reading the numbered file back shows that it holds the flare and is not just a reserved
    // name.
    EXPECT_EQ(elementsIn(presetsCustom() / "Warm/Sunset 1.qfp"), 3);
    // Without a name the file is called Custom, and without a category it goes into Uncategorized.
    EXPECT_EQ(ORV::saveNewPreset(*flare, "", "", tree.roots, log),
              (presetsCustom() / "Uncategorized/Custom.qfp").string());
}

TEST_F(LibraryWritesTest, TypedNamesThatClimbOutLandInsideCustom)
{
    const auto flare = glowBalls(1);
    const std::string path = ORV::saveNewPreset(*flare, "../../evil", "../..", tree.roots, log);
    // The result fits slashes turned into underscores and dots trimmed from the ends. "../../evil"
    // becomes ".._.._evil" and then "_.._evil"; the category "../.." becomes ".._.." and then "_".
    EXPECT_EQ(path, (presetsCustom() / "_/_.._evil.qfp").string());
    EXPECT_EQ(elementsIn(path), 1);
    // The listing is of the folder above Custom, where a name that climbed one level would have
    // shown up.
    EXPECT_EQ(namesIn(tree.userPresets()), std::vector<std::string>{"Custom"});
}

TEST_F(LibraryWritesTest, AnElementIsSavedAsAOneElementFlare)
{
    QFElementRecord element;
    setElementDefaults(kQFStarFilter, element);
    // A quarter is exact in binary, and the test expects the value to come back from the file
    // without any tolerance.
    element.brightness = 0.25f;
    const std::string path = ORV::saveNewElement(element, "", "", tree.roots, log);
    // An element without a category lies directly in Custom, unlike a preset, which would go into
    // Uncategorized.
    EXPECT_EQ(path, (elementsCustom() / "Custom.qfp").string());
    const auto read = readPreset(path);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->count, 1);
    EXPECT_EQ(read->elements[0].type, kQFStarFilter);
    EXPECT_EQ(read->elements[0].brightness, 0.25f);
    EXPECT_EQ(ORV::saveNewElement(element, "Ring", "Halos", tree.roots, log),
              (elementsCustom() / "Halos/Ring.qfp").string());
}

TEST_F(LibraryWritesTest, SavedFilesHoldTheFlareFormatByteForByte)
{
    // The shipped default flare (every chunk, pictures included) read and
    // saved again is the very file it came from; an element preset is a
    // one-element flare in the same format.
    const std::span<const std::uint8_t> shipped = defaultFlareData();
    const auto flare = std::make_unique<QFFlareRecord>();
    // Reading must succeed before the comparison means anything, so a failure ends the test here.
    ASSERT_TRUE(readFlattenedFlare(*flare, shipped.data(), shipped.size(), false));
    const std::string preset = ORV::saveNewPreset(*flare, "Default", "", tree.roots, log);
    ASSERT_FALSE(preset.empty());
    EXPECT_EQ(bytesOf(preset), std::vector<std::uint8_t>(shipped.begin(), shipped.end()));

    QFElementRecord spikeBall;
    setElementDefaults(kQFSpikeBall, spikeBall);
    const std::string element = ORV::saveNewElement(spikeBall, "Spikes", "", tree.roots, log);
    const std::vector<std::uint8_t> bytes = bytesOf(element);
    // This is fatal because the `std::equal` calls below take no end for the second range. The
    // later one reads 12 bytes from offset 122, up to 134, which fits only in a file of at least
    // that length.
    ASSERT_EQ(bytes.size(), 154u);
    const std::vector<std::uint8_t> head{0x46, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x4B};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    const std::vector<std::uint8_t> ext{0x50, 0x58, 0x54, 0x5A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05};
    EXPECT_TRUE(std::equal(ext.begin(), ext.end(), bytes.begin() + 122));

    // An imported preset is the source's bytes, unchanged.
    const std::string imported = ORV::importPresets({preset}, tree.roots, log, recorder()).at(0);
    EXPECT_EQ(bytesOf(imported), bytesOf(preset));
}

TEST_F(LibraryWritesTest, WithoutAUserFolderNothingIsSavedOrImported)
{
    // The shared root stays valid and only the user root is empty, so the refusals below can come
    // only from the missing user folder.
    const ORV::LibraryRoots noUser{tree.roots.shared, ""};
    writePreset(sources / "Warm/Glow.qfp");
    // Captured to keep the expected error lines out of the test's output; the text itself is
    // dropped.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ORV::saveNewPreset(*glowBalls(1), "Sunset", "", noUser, log), "");
    QFElementRecord element;
    EXPECT_EQ(ORV::saveNewElement(element, "Ring", "", noUser, log), "");
    EXPECT_TRUE(ORV::importPresets({(sources / "Warm/Glow.qfp").string()}, noUser, log, recorder()).empty());
    EXPECT_TRUE(ORV::importElements({(sources / "Warm/Glow.qfp").string()}, noUser, log, recorder()).empty());
    testing::internal::GetCapturedStdout();
    // Both messages come from the two imports, since the save functions take no message callback
    // and report failure by returning an empty path.
    EXPECT_EQ(shown, (std::vector<std::string>{"Unable to save a new preset.", "Unable to save a new element."}));
    // An empty root joined to the folder names as text could end up at the top of the file system.
    EXPECT_FALSE(fs::exists("/Custom"));
}

TEST_F(LibraryWritesTest, AFailedWriteLeavesNoPartialFile)
{
    // A hundred elements make the file far longer than the 1000 bytes allowed below, so the write
    // starts and then fails part way.
    const auto flare = glowBalls(100);
    testing::internal::CaptureStdout();
    {
        // The limit holds for the whole process, and googletest captures stdout in a file, so the
        // log text has to stay under 1000 bytes too. The inner block lifts the limit before the
        // output is collected.
        const librarytest::FileSizeLimit limit(1000);
        EXPECT_EQ(ORV::saveNewPreset(*flare, "Big", "Warm", tree.roots, log), "");
    }
    const std::string output = testing::internal::GetCapturedStdout();
    // The category folder was made before the write failed and stays; only the unfinished file is
    // gone.
    EXPECT_TRUE(namesIn(presetsCustom() / "Warm").empty());
    EXPECT_NE(output.find("[ERR] Presets: Error saving flare [" + (presetsCustom() / "Warm/Big.qfp").string() + "]"),
              std::string::npos)
        << output;
}

TEST_F(LibraryWritesTest, ImportsKeepTheSourceFolderAsCategoryAndNumberClashes)
{
    // Both sources share the folder name Warm and the file name Glow, so their targets clash. The
    // element counts, 2 and 3, tell later which source ended up in which file.
    writePreset(sources / "a/Warm/Glow.qfp", 2);
    writePreset(sources / "b/Warm/Glow.qfp", 3);
    writeText(sources / "c/Warm/Broken.qfp", "FP but no flare");
    librarytest::writeCutDefaultFlare(sources / "d/Warm/Cut.qfp", 5000);
    const std::string broken = (sources / "c/Warm/Broken.qfp").string();
    const std::string cut = (sources / "d/Warm/Cut.qfp").string();
    testing::internal::CaptureStdout();
    // The two bad files stand between the good ones, so the second good import also shows that a
    // failure does not end the run.
    const std::vector<std::string> written = ORV::importPresets(
        {(sources / "a/Warm/Glow.qfp").string(), broken, cut, (sources / "b/Warm/Glow.qfp").string()}, tree.roots,
        log, recorder());
    const std::string output = testing::internal::GetCapturedStdout();

    // Only files written are returned, in the order of the sources; a refused one leaves no empty
    // entry.
    EXPECT_EQ(written, (std::vector<std::string>{(presetsCustom() / "Warm/Glow.qfp").string(),
                                                 (presetsCustom() / "Warm/Glow 1.qfp").string()}));
    EXPECT_EQ(elementsIn(presetsCustom() / "Warm/Glow.qfp"), 2);
    EXPECT_EQ(elementsIn(presetsCustom() / "Warm/Glow 1.qfp"), 3);
    EXPECT_EQ(namesIn(presetsCustom() / "Warm"), (std::vector<std::string>{"Glow 1.qfp", "Glow.qfp"}));
    // Files that do not read whole are refused, each with its reason; a
    // damaged one is never copied as if it were whole.
    EXPECT_EQ(shown, (std::vector<std::string>{broken + " is not a flare preset",
                                               cut + " is damaged: the file ends inside element 7's image"}));
    // The import is logged before the file is judged, so even a refused source appears in the log.
    EXPECT_NE(output.find("[INF] Presets: Importing flare preset @: " + (sources / "c/Warm/Broken.qfp").string()),
              std::string::npos)
        << output;
}

TEST_F(LibraryWritesTest, AnImportWithoutAFolderNameIsUncategorized)
{
    // Each source gets its own category: one without a holding folder never
    // inherits the one before it.
    struct Case {
        const char* source;
        const char* target; ///< below Presets/Custom
    };
    // These sources need not exist, since only the path matters. A folder right under the root
    // does not count as a category, nor does "..", and a file name that is only a dot and what
    // follows it gives no usable name, so Custom is used.
    const Case cases[] = {
        {"/home/u/Warm/Glow.qfp", "Warm/Glow.qfp"},
        {"/Flares/Glow.qfp", "Uncategorized/Glow.qfp"},
        {"/home/u/Warm/../Glow.qfp", "Uncategorized/Glow.qfp"},
        {"/home/u/Warm/.hidden", "Warm/Custom.qfp"},
    };
    for (const Case& c : cases) {
        // The source is printed on failure, because the loop would otherwise not show which case
        // it was.
        EXPECT_EQ(ORV::presetImportTarget(c.source, tree.roots), (presetsCustom() / c.target).string()) << c.source;
    }
}

TEST_F(LibraryWritesTest, ImagesBecomeSpritePresetsAndABadImageStopsOnlyItself)
{
    // Width and height differ, so swapping them would show up in the checks below.
    writePng(sources / "pictures/Ring.png", 5, 3);
    // This preset shares its name with the picture Ring.png. Both would be written as Ring.qfp, so
    // the later of the two has to take a number.
    writePreset(sources / "presets/Ring.qfp", 2);
    writeText(sources / "pictures/Bad.png", "not a picture");
    // The extension in capitals must be taken for an image as well.
    writePng(sources / "pictures/Halo.PNG", 2, 2);
    const std::string bad = (sources / "pictures/Bad.png").string();
    testing::internal::CaptureStdout();
    const std::vector<std::string> written = ORV::importElements(
        {(sources / "pictures/Ring.png").string(), bad, (sources / "presets/Ring.qfp").string(),
         (sources / "pictures/Halo.PNG").string()},
        tree.roots, log, recorder());
    const std::string output = testing::internal::GetCapturedStdout();

    // Elements land directly in Custom whatever folder they came from, whereas imported presets
    // keep theirs as a category. The bad picture takes no place in the list.
    EXPECT_EQ(written, (std::vector<std::string>{(elementsCustom() / "Ring.qfp").string(),
                                                 (elementsCustom() / "Ring 1.qfp").string(),
                                                 (elementsCustom() / "Halo.qfp").string()}));
    const auto sprite = readPreset(elementsCustom() / "Ring.qfp");
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->count, 1);
    const QFElementImage& image = sprite->elements[0].image;
    EXPECT_EQ(sprite->elements[0].type, kQFImageSprite);
    EXPECT_EQ(image.imageFormat, kImageFormatBGRA);
    EXPECT_EQ(image.imageWidth, 5);
    EXPECT_EQ(image.imageHeight, 3);
    // Five pixels of four bytes each, with no padding at the end of the row.
    EXPECT_EQ(image.imageRowBytes, 20);
    ASSERT_NE(image.imagePixels, nullptr);
    EXPECT_EQ(image.imagePixels[0], 10);
    EXPECT_EQ(image.imagePixels[2], 30);
    EXPECT_EQ(elementsIn(elementsCustom() / "Ring 1.qfp"), 2);

    // The user sees only which file failed; the reason goes to the log, which is checked next.
    EXPECT_EQ(shown, std::vector<std::string>{"Error importing '" + bad + "' as a sprite"});
    EXPECT_NE(output.find("[ERR] Presets: Could not embed image '" + bad + "': cannot read " + bad + " as an image"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Importing image @ '" + bad + "' as a sprite primitive"), std::string::npos);
}

TEST_F(LibraryWritesTest, ImportedSpritesKeepThePropertyEditorsSizeRule)
{
    // Two pictures past the cap, one of them refused from its header alone
    // (it claims 60000 x 60000 pixels and holds none), and one at it.
    writePng(sources / "Wide.png", ORV::kMaxSpriteSide + 1, 1);
    // The file has no pixel data to fall back on, so the size has to be judged before decoding.
    testing_support::writeFileBytes((sources / "Huge.png").string(), testing_support::pngClaiming(60000, 60000));
    // Exactly at the cap, which is still allowed: the limit includes its own value.
    writePng(sources / "Edge.png", 1, ORV::kMaxSpriteSide);
    const std::string wide = (sources / "Wide.png").string();
    const std::string huge = (sources / "Huge.png").string();
    testing::internal::CaptureStdout();
    const std::vector<std::string> written =
        ORV::importElements({wide, huge, (sources / "Edge.png").string()}, tree.roots, log, recorder());
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(written, std::vector<std::string>{(elementsCustom() / "Edge.qfp").string()});
    const auto edge = readPreset(elementsCustom() / "Edge.qfp");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->elements[0].image.imageHeight, ORV::kMaxSpriteSide);
    EXPECT_EQ(shown, (std::vector<std::string>{ORV::spriteImportMessage(ORV::SpriteImport::TooLarge, wide),
                                               ORV::spriteImportMessage(ORV::SpriteImport::TooLarge, huge)}));
    // The sizes are written out, so they have to follow if the cap changes: 4097 is one more than
    // a cap of 4096.
    for (const auto& [path, size] : {std::pair{wide, "4097 x 1"}, std::pair{huge, "60000 x 60000"}}) {
        EXPECT_NE(output.find("[ERR] Presets: Could not embed image '" + path + "': it is " + size + " pixels"),
                  std::string::npos)
            << output;
    }
}

TEST_F(LibraryWritesTest, AnythingButAnImageMustReadAsAFlare)
{
    writeText(sources / "notes.txt", "hello");
    writePreset(sources / "Good.qfp");
    // Opening a pipe for reading waits until someone writes to it, and nobody does here. The
    // import has to refuse it by its file type, or the test would hang.
    ASSERT_EQ(::mkfifo((sources / "Pipe.qfp").c_str(), 0600), 0);
    testing::internal::CaptureStdout();
    const std::vector<std::string> written = ORV::importElements(
        {(sources / "notes.txt").string(), (sources / "Pipe.qfp").string(), (sources / "Good.qfp").string()},
        tree.roots, log, recorder());
    testing::internal::GetCapturedStdout();
    // The good file comes last, so it also shows that the two refusals before it did not end the
    // import.
    EXPECT_EQ(written, std::vector<std::string>{(elementsCustom() / "Good.qfp").string()});
    EXPECT_EQ(namesIn(elementsCustom()), std::vector<std::string>{"Good.qfp"});
    EXPECT_EQ(shown, (std::vector<std::string>{(sources / "notes.txt").string() + " is not a flare preset",
                                               "cannot read " + (sources / "Pipe.qfp").string() +
                                                   ": it is not a regular file"}));
}

TEST(LibraryDeleteQuestions, OneNamedOrSeveralCounted)
{
    EXPECT_EQ(ORV::presetDeleteQuestion({"Sunset"}), "Are you sure you want to delete preset Sunset?");
    // From two names on, the question gives the size of the list and leaves the names out.
    EXPECT_EQ(ORV::presetDeleteQuestion({"a", "b"}), "Are you sure you want to delete these 2 presets?");
    EXPECT_EQ(ORV::elementDeleteQuestion({"Ring"}), "Are you sure you want to delete element 'Ring' ?");
    EXPECT_EQ(ORV::elementDeleteQuestion({"a", "b", "c"}), "Are you sure you want to delete these 3 element?");
}

} // namespace
