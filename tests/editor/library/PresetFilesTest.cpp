/*
 * These tests cover how flares leave the editor as files and how preset files are removed, along
 * with the file name, dialog filter and data folder rules involved. `ScriptedDialogs` takes the
 * user's place: a test sets the folder or save answer first, calls the export, and then reads the
 * messages and file listings. One flare goes through the save dialog and several go through the
 * folder dialog, so the number of flares passed decides which answer matters.
 */
#include "editor/EditorTestSupport.h"
#include "editor/ScriptedDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include "editor/library/FlareFileReading.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/PresetFiles.h"
#include "flare/FlareFile.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using editortest::ScriptedDialogs;
using ORV::NamedFlare;

// The record is released from its unique pointer and handed to the shared reference, so that it
// has one owner at a time.
NamedFlare named(const std::string& name, int elements)
{
    return NamedFlare{name, SharedRef<QFFlareRecord>(editortest::numberedFlare(elements).release())};
}

/// The element count of a preset file, or -1 when it cannot be read.
int elementsIn(const fs::path& path)
{
    const auto flare = ORV::readFlareFile(path.string()).flare;
    return flare ? flare->count : -1;
}

// Sorted, because the iterator promises no order; a folder that does not exist makes it throw.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DialogFilter, NamesThePresetsOneExtensionOrAList)
{
    EXPECT_EQ(ORV::dialogFilter("qfp"), "Lens Flare Presets (*.qfp)|*.qfp||");
    EXPECT_EQ(ORV::dialogFilter("png"), "png files (*.png)|*.png||");
    // Each extension in the list gets its own "*." pattern, and the pattern list appears twice:
    // once in the label and once as the filter itself.
    EXPECT_EQ(ORV::dialogFilter("png;jpg"), "Vantorel Files (*.png;*.jpg)|*.png;*.jpg||");
    EXPECT_EQ(ORV::dialogFilter(nullptr), "");
}

// Gives each test an empty folder and scripted dialogs. The thumbnail loader is a shared instance,
// so it is destroyed after each test to keep cached pictures from reaching the next one.
class ExportTest : public testing::Test {
protected:
    // Removing a file drops its cached thumbnail, making the loader.
    void TearDown() override { ORV::FlareThumbnailLoader::destroyInstance(); }

    testing_support::TempDir folder;
    ScriptedDialogs dialogs;
};

TEST_F(ExportTest, SeveralFlaresGetUniqueNumberedNames)
{
    // The plain name is already taken on disk, so the two exported Suns have to start at number 1.
    std::ofstream(folder / "Sun.qfp") << "kept";
    // The answer ends with a slash, as the other folder answers in these tests do.
    dialogs.folderAnswer = folder.string() + "/";
    ORV::exportFlares({named("Sun", 1), named("Sun", 2), named("Moon", 3)});
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Moon.qfp", "Sun 1.qfp", "Sun 2.qfp", "Sun.qfp"}));
    EXPECT_EQ(elementsIn(folder / "Sun 1.qfp"), 1);
    EXPECT_EQ(elementsIn(folder / "Sun 2.qfp"), 2);
    EXPECT_EQ(elementsIn(folder / "Moon.qfp"), 3);
    // The file that was there first must keep its content, not only its name.
    std::ifstream kept(folder / "Sun.qfp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ExportTest, NamesThatCouldLeaveTheFolderStayInsideIt)
{
    dialogs.folderAnswer = folder.string() + "/";
    ORV::exportFlares({named("../../evil", 1), named("a/b\nc", 1), named(" . ", 1)});
    // The slash and the line break each become an underscore, and a name of only spaces and dots
    // has nothing left, so it becomes Untitled.
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Untitled.qfp", "_.._evil.qfp", "a_b_c.qfp"}));
}

TEST_F(ExportTest, OneFlareGoesWhereTheSaveDialogSays)
{
    // The chosen path is used as it stands; the flare's own name is only the default the dialog
    // offers.
    dialogs.saveAnswer = (folder / "Chosen.qfp").string();
    ORV::exportFlares({named("New Flare Preset", 4)});
    EXPECT_EQ(dialogs.defaultNames, (std::vector<std::string>{"New Flare Preset"}));
    EXPECT_EQ(dialogs.filters.front(), "Lens Flare Presets (*.qfp)|*.qfp||");
    EXPECT_EQ(elementsIn(folder / "Chosen.qfp"), 4);

    // Cancelled: nothing written, nothing said.
    dialogs.saveAnswer.reset();
    ORV::exportFlares({named("Other", 1)});
    // Only the file from the first export is there.
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Chosen.qfp"}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ExportTest, AFailedWriteLeavesNothingBehindAndSaysSo)
{
    fs::create_directory(folder / "target");
    // The folder "missing" does not exist and the export does not make it, so the file cannot be
    // opened.
    dialogs.saveAnswer = (folder / "missing" / "x.qfp").string();
    ORV::exportFlares({named("x", 1)});
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"An error occured saving this flare."}));

    // A flare the format cannot hold and one that is fine: one failure.
    NamedFlare broken = named("Broken", 1);
    // Only the count is changed, so the folder and name are fine and the failure comes from the
    // flare itself.
    broken.flare->count = 101;
    dialogs.folderAnswer = (folder / "target").string() + "/";
    ORV::exportFlares({broken, named("Fine", 1)});
    // The number is that of the failures, 1 of the 2 flares, and not of the flares exported.
    EXPECT_EQ(dialogs.messages.back(), "An error occured saving 1 flares.");
    // The broken flare comes first and leaves no file, yet the one after it is still written.
    EXPECT_EQ(filesIn(folder / "target"), (std::vector<std::string>{"Fine.qfp"}));
}

TEST_F(ExportTest, ASavedFileIsReadAgainForItsThumbnail)
{
    const std::string path = (folder / "Sun.qfp").string();
    ASSERT_TRUE(writeFlareFile(*editortest::numberedFlare(1), path));
    ORV::FlareThumbnailLoader& loader = ORV::FlareThumbnailLoader::ensureInstance();
    loader.loadPresetThumbnail(path, {}, {8, 8}, nullptr, false);
    // The picture has to be in the cache now, or finding it gone at the end would prove nothing.
    ASSERT_TRUE(loader.cachedPresetImage(path));
    dialogs.saveAnswer = path;
    ORV::exportFlares({named("Sun", 2)});
    // The export wrote over the same path, so the cached picture of the old one-element flare had
    // to be dropped.
    EXPECT_FALSE(loader.cachedPresetImage(path));
}

TEST_F(ExportTest, RemovalMessagesCountTheFailures)
{
    // Makes a small file and returns its path, so that a file can be created right inside the
    // argument list.
    const auto write = [&](const char* name) {
        const std::string path = (folder / name).string();
        std::ofstream(path) << "x";
        return path;
    };
    ORV::removePresetFiles({write("a.qfp"), write("b.qfp")});
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(filesIn(folder.path()).empty());

    const std::string gone = (folder / "gone.qfp").string();
    fs::create_directory(folder / "dir.qfp");
    ORV::removePresetFiles({gone});
    ORV::removePresetFiles({write("c.qfp"), gone});
    ORV::removePresetFiles({gone, write("d.qfp"), (folder / "dir.qfp").string()});
    // One message for each of the three calls. A single path that fails gets the wording without a
    // number; otherwise the failures are counted: 1 of 2, then 2 of 3, where the missing file and
    // the folder fail.
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"Unable to remove preset.", "Unable to remove 1 preset.",
                                                          "Unable to remove 2 presets."}));
    // The folder is empty, so a plain remove call would have deleted it; it must survive.
    EXPECT_TRUE(fs::is_directory(folder / "dir.qfp"));
}

TEST(SafeFileName, KeepsOrdinaryNamesAndCutsLongOnesAtACharacter)
{
    EXPECT_EQ(ORV::safeFileName("Sunset over Lake"), "Sunset over Lake");
    EXPECT_EQ(ORV::safeFileName("..hidden.."), "hidden");
    EXPECT_EQ(ORV::safeFileName(""), "Untitled");
    std::string accented;
    // Each é takes two bytes in UTF-8, so 150 of them make 300 bytes. Cut to 200 bytes, the name
    // keeps 100 whole characters.
    for (int i = 0; i < 150; ++i) {
        accented += "\xC3\xA9"; // é
    }
    const std::string cut = ORV::safeFileName(accented);
    EXPECT_EQ(cut.size(), 200u);
    EXPECT_EQ(cut.substr(198), "\xC3\xA9");
}

TEST(DataFolders, TheUserAndSharedLibraryRoots)
{
    testing_support::TempDir documents;
    testing_support::TempDir shared;
    // The variables point into temporary folders for the length of the test, so the real user
    // folders play no part.
    testing_support::ScopedEnv home("HOME", documents.string());
    testing_support::ScopedEnv xdg("XDG_DOCUMENTS_DIR", documents.string());
    testing_support::ScopedEnv data("ORVANE_SHARED_DATA", shared.string());
    std::string out;
    ASSERT_TRUE(ORV::getDataFolder(out, false));
    // With false the shared root is returned and with true the user's; the last folder is spelled
    // without a space in the first and with one in the second.
    EXPECT_EQ(out, shared.string() + "/Quillane/ZarnelOrvane/");
    ASSERT_TRUE(ORV::getDataFolder(out, true));
    EXPECT_TRUE(out.ends_with("/Quillane/Zarnel Orvane/")) << out;

    std::string image;
    // The path is filled in even when the file is missing and the call returns false. The lines
    // below rely on this, creating the file at that very path.
    EXPECT_FALSE(ORV::getEditorImagePath("list_icon.png", image));
    EXPECT_EQ(image, shared.string() + "/Quillane/ZarnelOrvane/Vantorel/images/list_icon.png");
    fs::create_directories(shared / "Quillane/ZarnelOrvane/Vantorel/images");
    std::ofstream(image) << "png";
    EXPECT_TRUE(ORV::getEditorImagePath("list_icon.png", image));
}

} // namespace
