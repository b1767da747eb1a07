/*
 * Drives the editor's preset and element library panes end to end over a library in a temporary
 * folder, checking opening, appending, saving, importing, exporting and deleting. The fixture
 * points the library roots at that folder through environment variables; a test writes its preset
 * files, opens the editor with openWithLibraries, acts through controllers, grids and dialogs,
 * then checks the active flare, the files on disk and the recorded messages. Thumbnails arrive
 * separately from tiles, so several tests run once with them delivered and once without, calling
 * TearDown by hand to get a fresh editor. RecordingDialogs stands in for message boxes and file
 * choosers, and its records last for the whole test, not just one pass.
 */
#include "editor/EditorFixture.h"
#include "editor/GridTiles.h"
#include "editor/library/LibraryTree.h"
#include "editor/library/WorkerGate.h"

#include "editor/app/controllers/FlareElementListItem.h"
#include "editor/app/panes/ElementsController.h"
#include "editor/app/panes/LibraryPaneController.h"
#include "editor/app/panes/PresetsController.h"
#include "editor/library/CategoryDialogController.h"
#include "editor/library/EditorDialogs.h"
#include "editor/library/FlareElementPresetItem.h"
#include "editor/library/FlareElementsDataSource.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/LensFlarePresetItem.h"
#include "editor/library/LensFlarePresetsDataSource.h"
#include "editor/library/LibraryFolders.h"
#include "flare/FlareFile.h"
#include "flare/QFElementType.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/buttons/ImagePushButton.h"
#include "toolkit/controls/buttons/TitledCheckbox.h"
#include "toolkit/controls/lists/GridContentHolder.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/controls/text/SearchField.h"
#include "toolkit/controls/text/TextEditor.h"
#include "toolkit/controls/text/TextList.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/window/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using editortest::numberedFlare;
using librarytest::elementsIn;
using librarytest::writePreset;

/// Message boxes that record what they show and answer questions OK,
/// running `duringQuestion` first (what the user may cause meanwhile).
class RecordingDialogs final : public ORV::EditorDialogs {
public:
    // Registers itself for as long as it lives, so a test reaches these recorders simply by owning
    // the object. The destructor clears the registration, so no pointer to a destroyed recorder
    // stays behind.
    RecordingDialogs() { ORV::setEditorDialogs(this); }
    ~RecordingDialogs() override { ORV::setEditorDialogs(nullptr); }
    void showErrorMessage(const std::string& text) override { messages.push_back(text); }
    // The question is recorded before the hook runs, so the hook sees it as already asked. The
    // caller is still waiting inside this call at that moment, which lets a test change the
    // library between the question and the answer.
    bool confirmOkCancel(const std::string& text) override
    {
        questions.push_back(text);
        if (duringQuestion) {
            duringQuestion();
        }
        return true;
    }
    // Hands back the prepared openAnswer and ignores the other arguments. With an empty answer it
    // returns false, as if nothing had been chosen.
    bool openFiles(std::vector<std::string>& out, const std::string&, bool) override
    {
        out = openAnswer;
        return !out.empty();
    }
    // Both destination choosers return false and leave the path untouched, so an export gets no
    // destination from them. The export tests therefore check only the messages.
    bool saveFile(std::string&, const std::string&, const std::string&, const std::string&) override { return false; }
    bool chooseFolder(std::string&) override { return false; }

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> openAnswer;
    std::function<void()> duringQuestion;
};

/// The editor with both library panes over libraries in a temporary tree.
class LibraryPanes : public editortest::EditorFixture {
protected:
    // The roots are read after the ScopedEnv members have set the environment, which happened when
    // the fixture was constructed. The assertion guards the redirection: if the user root were not
    // below the temporary folder, the fatal failure would make GoogleTest skip the test body, so
    // nothing would be written to or deleted from a real documents folder.
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The category dialog is a window.
        window_testing::requireDisplay();
        roots = ORV::LibraryRoots::current();
        ASSERT_EQ(roots.user, (library.string() + "/docs/Quillane/Zarnel Orvane/"));
    }
    // Also called at the end of each pass by tests that loop, so it runs several times in those,
    // the last time by GoogleTest itself. Destroying the loader after the editor means the next
    // pass starts without thumbnails or flares cached by the previous one.
    void TearDown() override
    {
        EditorFixture::TearDown();
        ORV::FlareThumbnailLoader::destroyInstance();
    }

    // Builds the frame, the controller and both panes. The raw presets and elements pointers are
    // taken before ownership moves into the controller, each pane is initialised before it is
    // handed over, and controller->init runs once both are in place. A null flare leaves the
    // active flare unset; otherwise the SharedRef takes over the released pointer. Tests that
    // start from library files write them before calling this.
    void openWithLibraries(std::unique_ptr<QFFlareRecord> flare)
    {
        root = std::make_unique<ORV::ApplicationFrame>(Rect{0, 0, 1000, 800});
        root->setWindowContext(&tc.context);
        controller = std::make_unique<ORV::AppController>(root.get());
        controller->setPreviewPanel(std::make_unique<editortest::FakePreview>());
        auto ownedPresets = std::make_unique<ORV::PresetsController>(controller.get());
        presets = ownedPresets.get();
        presets->init();
        controller->setPresetsPanel(std::move(ownedPresets));
        auto ownedElements = std::make_unique<ORV::ElementsController>(controller.get());
        elements = ownedElements.get();
        elements->init();
        controller->setElementsPanel(std::move(ownedElements));
        controller->init(false);
        if (flare) {
            controller->setActiveFlare(SharedRef<QFFlareRecord>(flare.release()));
        }
    }

    fs::path userPresets() const { return ORV::userPresetsFolder(roots); }
    fs::path sharedPresets() const { return ORV::sharedPresetsFolder(roots); }
    fs::path userElements() const { return ORV::userElementsFolder(roots); }

    template <typename Tile>
    static std::vector<Tile*> tilesOf(VY::GridPane* grid)
    {
        return editortest::gridTiles<Tile>(grid);
    }
    // Finds a tile by exact name, which is the file name without its extension, so "Sunset" does
    // not match "Sunset 1". Returns null when the grid holds no such tile. A reload replaces the
    // tiles, so look a tile up again afterwards instead of keeping the pointer.
    ORV::LensFlarePresetItem* presetTile(const std::string& name) const
    {
        for (ORV::LensFlarePresetItem* tile : tilesOf<ORV::LensFlarePresetItem>(presets->grid())) {
            if (tile->name() == name) {
                return tile;
            }
        }
        return nullptr;
    }
    // Completes the outstanding requests in one call, whereas tickUntil works through them one at
    // a time as the idle loop would.
    static void deliverThumbnails()
    {
        ORV::FlareThumbnailLoader::ensureInstance().finishAllRequests();
    }
    /// The preset tile named `name` once the presets pane is open, with its
    /// thumbnail (and so its flare) delivered or not yet.
    ORV::LensFlarePresetItem* shownPresetTile(const std::string& name, bool delivered) const
    {
        presets->setPaneExpanded(true);
        if (delivered) {
            deliverThumbnails();
        }
        return presetTile(name);
    }
    static VY::ControlEventInfo eventFrom(VY::Control* sender)
    {
        VY::ControlEventInfo event;
        event.sender = sender;
        return event;
    }
    // Clears first, so the selection is exactly the given items. It goes through the grid and not
    // through a click, so selecting a preset here does not open it.
    void select(VY::GridPane* grid, const std::vector<VY::GridPaneItem*>& items)
    {
        grid->clearSelection();
        for (VY::GridPaneItem* item : items) {
            grid->addToSelection(item);
        }
    }
    /// Runs the entry titled `title` of the menu the controller made for a
    /// right press on `item`.
    static void runMenuItem(ORV::LibraryPaneController& pane, VY::GridPaneItem* item, const std::string& title)
    {
        // A failed ASSERT returns only from this helper, not from the test that called it, so the
        // test carries on with the failure recorded. These macros also need a function returning
        // void.
        ASSERT_NE(item, nullptr);
        VY::ControlEventInfo event = eventFrom(item);
        pane.showItemMenu(&event);
        ASSERT_TRUE(item->contextMenu);
        for (const SharedRef<VY::MenuItem>& entry : item->contextMenu->items()) {
            if (entry->title == title) {
                entry->invoke();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << title;
    }
    /// Runs the category dialog as the user would: a name, OK.
    static void acceptDialog(ORV::CategoryDialogController* dialog, const char* name)
    {
        // Sets only the name and leaves the category as the dialog proposed it. OK is called
        // directly, without a button event.
        ASSERT_NE(dialog, nullptr);
        dialog->nameField()->setTitle(name);
        dialog->onOk(nullptr);
    }

    // Declaration order matters: both environment overrides build their values from this folder,
    // so it has to be constructed first. Members are destroyed in reverse, so the overrides are
    // gone before the folder they point into.
    testing_support::TempDir library;
    testing_support::ScopedEnv shared{"ORVANE_SHARED_DATA", (library / "share").string()};
    testing_support::ScopedEnv documents{"XDG_DOCUMENTS_DIR", (library / "docs").string()};
    ORV::LibraryRoots roots;
    RecordingDialogs dialogs;
    // Non-owning: the controller owns the panes. Both are null until openWithLibraries runs and
    // are set anew by each call.
    ORV::PresetsController* presets = nullptr;
    ORV::ElementsController* elements = nullptr;
};

TEST_F(LibraryPanes, OpeningAPresetReplacesOrAppendsUpToOneHundredElements)
{
    writePreset(userPresets() / "Custom/Big/Thirty.qfp", 30);
    // Covers both sources of an opened preset: the flare that came with the thumbnail, and the
    // file itself when the tile has no flare yet. Both have to give the same result.
    for (const bool delivered : {true, false}) {
        SCOPED_TRACE(delivered ? "thumbnail delivered" : "read from the file");
        openWithLibraries(numberedFlare(80));
        ORV::LensFlarePresetItem* tile = shownPresetTile("Thirty", delivered);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(static_cast<bool>(tile->flare()), delivered);

        presets->appendCheckbox()->checkbox()->setValue(true);
        VY::ControlEventInfo event = eventFrom(tile);
        presets->openPresetItem(&event);
        // 80 elements plus the preset's 30 would be 110, so only 20 of the preset's fit under the
        // limit of 100. Slot 79 is still the last old element with its value 79; slots 80 and 99
        // are the two ends of the appended run.
        ASSERT_EQ(controller->activeFlare()->count, 100);
        const std::vector<float> appended = active();
        EXPECT_EQ(appended[79], 79.0f);
        EXPECT_EQ(appended[80], 0.0f);
        EXPECT_EQ(appended[99], 19.0f / 20.0f);

        // Without the append option the same tile replaces the full flare, so the count falls from
        // 100 to the preset's 30 instead of staying at the limit.
        presets->appendCheckbox()->checkbox()->setValue(false);
        presets->openPresetItem(&event);
        EXPECT_EQ(controller->activeFlare()->count, 30);
        if (delivered) {
            // The tile's own flare is never handed out.
            EXPECT_NE(controller->activeFlare().get(), tile->flare().get());
        }
        TearDown();
    }
}

TEST_F(LibraryPanes, AnOpenedPresetKeepsItsCentreAndAppendingKeepsTheFlares)
{
    // The offsets are sums of powers of two, which a float holds exactly, so the comparisons below
    // can ask for equality. The preset and the active flare use different offsets, which shows
    // whose centre survived.
    auto preset = numberedFlare(2);
    preset->centreOffsetEnabled = 1;
    preset->centreOffsetX = 0.25f;
    preset->centreOffsetY = -0.5f;
    std::filesystem::create_directories(userPresets() / "Custom/Follow");
    ASSERT_TRUE(writeFlareFile(*preset, userPresets() / "Custom/Follow/Follow.qfp"));
    for (const bool delivered : {true, false}) {
        SCOPED_TRACE(delivered ? "thumbnail delivered" : "read from the file");
        auto flare = numberedFlare(3);
        flare->centreOffsetEnabled = 1;
        flare->centreOffsetX = 0.125f;
        flare->centreOffsetY = 0.75f;
        openWithLibraries(std::move(flare));
        ORV::LensFlarePresetItem* tile = shownPresetTile("Follow", delivered);
        ASSERT_NE(tile, nullptr);
        ASSERT_EQ(static_cast<bool>(tile->flare()), delivered);
        VY::ControlEventInfo event = eventFrom(tile);

        presets->openPresetItem(&event);
        const QFFlareRecord* opened = controller->activeFlare().get();
        EXPECT_EQ(opened->count, 2);
        EXPECT_EQ(opened->centreOffsetEnabled, 1);
        EXPECT_EQ(opened->centreOffsetX, 0.25f);
        EXPECT_EQ(opened->centreOffsetY, -0.5f);

        // Undo brings back the three-element flare with its own centre, so the append starts from
        // 0.125 and 0.75 and not from the preset just opened. The result has 3 + 2 = 5 elements
        // and keeps the active flare's centre; only a replacement takes the preset's.
        flares().undo();
        presets->appendCheckbox()->checkbox()->setValue(true);
        presets->openPresetItem(&event);
        const QFFlareRecord* appended = controller->activeFlare().get();
        EXPECT_EQ(appended->count, 5);
        EXPECT_EQ(appended->centreOffsetEnabled, 1);
        EXPECT_EQ(appended->centreOffsetX, 0.125f);
        EXPECT_EQ(appended->centreOffsetY, 0.75f);
        TearDown();
    }
}

TEST_F(LibraryPanes, DeletingAsksForTheUnlockedPresetsOnlyAndLockedOnesAloneAreRefused)
{
    writePreset(userPresets() / "Custom/Warm/Glow.qfp");
    writePreset(userPresets() / "Custom/Warm/Haze.qfp");
    writePreset(sharedPresets() / "Warm/Sun.qfp");
    openWithLibraries(numberedFlare(1));
    presets->setPaneExpanded(true);
    VY::GridPane* grid = presets->grid();

    // With nothing but a locked preset selected, the delete ends in a message and no question is
    // asked. Sun is locked because it lies in the shared folder, not the user's.
    select(grid, {presetTile("Sun")});
    EXPECT_FALSE(presets->exportButton()->isEnabled());
    presets->deleteSelectedPresets(nullptr);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Locked presets cannot be deleted."});
    EXPECT_TRUE(dialogs.questions.empty());

    // A mixed selection is allowed: Sun is left out silently, so the question counts 2 presets,
    // not 3, and export becomes available.
    select(grid, {presetTile("Glow"), presetTile("Sun"), presetTile("Haze")});
    EXPECT_TRUE(presets->exportButton()->isEnabled());
    // The library is reloaded while the question is open: every tile is
    // replaced, and the delete goes on with the files it was asked about.
    dialogs.duringQuestion = [this] { presets->dataSource()->reload(); };
    presets->deleteSelectedPresets(nullptr);
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{"Are you sure you want to delete these 2 presets?"});
    EXPECT_FALSE(fs::exists(userPresets() / "Custom/Warm/Glow.qfp"));
    EXPECT_FALSE(fs::exists(userPresets() / "Custom/Warm/Haze.qfp"));
    EXPECT_TRUE(fs::exists(sharedPresets() / "Warm/Sun.qfp"));
    ASSERT_EQ(tilesOf<ORV::LensFlarePresetItem>(grid).size(), 1u);
    // Still the one message from the refused delete above: skipping the locked preset in a mixed
    // selection adds none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(LibraryPanes, TheDeleteCrossDeletesItsOwnPresetAfterOneQuestion)
{
    writePreset(userPresets() / "Custom/Warm/Glow.qfp");
    openWithLibraries(numberedFlare(1));
    presets->setPaneExpanded(true);
    ORV::LensFlarePresetItem* tile = presetTile("Glow");
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(tile->deleteButton(), nullptr);
    // The click is sent as an event through the button's own binding, not by calling the
    // controller, so the test also covers the wiring between the cross and the delete. Only the
    // cross is the sender; nothing is selected beforehand.
    VY::ControlEventInfo event = eventFrom(tile->deleteButton());
    event.eventId = VY::kEventClicked;
    tile->deleteButton()->fireEventIfBound(event);
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{"Are you sure you want to delete preset Glow?"});
    EXPECT_FALSE(fs::exists(userPresets() / "Custom/Warm/Glow.qfp"));
}

TEST_F(LibraryPanes, SavingTwiceNumbersTheFileAndShowsTheNewPresetNotAnOldThumbnail)
{
    writePreset(userPresets() / "Custom/Sunsets/Sunset.qfp", 1);
    writePreset(userPresets() / "Custom/Sunsets/Dusk.qfp", 1);
    openWithLibraries(numberedFlare(3));
    presets->setPaneExpanded(true);
    deliverThumbnails(); // Sunset.qfp's picture and flare are cached now
    // The file goes away without the library being told, so the first save writes to the very path
    // whose one-element flare is still cached. Dusk.qfp stays, so the Sunsets category still has a
    // preset in it.
    fs::remove(userPresets() / "Custom/Sunsets/Sunset.qfp");
    // Neither preset name contains "zzz", so the filter hides both. The field's text and the data
    // source's filter are set separately, to put the pane in the state a typed search would leave.
    presets->searchField()->editor()->setTitle("zzz");
    presets->dataSource()->setFilter("zzz");

    // The first save finds the name free and writes Sunset.qfp; the second finds it taken and
    // writes "Sunset 1.qfp". After each one the search must be empty and the new tile the only one
    // selected.
    for (const char* file : {"Sunset.qfp", "Sunset 1.qfp"}) {
        SCOPED_TRACE(file);
        presets->showNewPresetDialog(controller->activeFlare());
        ORV::CategoryDialogController* dialog = presets->categoryDialog();
        ASSERT_NE(dialog, nullptr);
        // Every category is offered whatever the search showed.
        EXPECT_EQ(dialog->listSource()->strings(), std::vector<std::string>{"Sunsets"});
        acceptDialog(dialog, "Sunset");
        const fs::path written = userPresets() / "Custom/Sunsets" / file;
        EXPECT_EQ(elementsIn(written), 3);
        EXPECT_EQ(presets->searchField()->text(), "");
        ASSERT_EQ(presets->grid()->selection().size(), 1u);
        auto* selected = dynamic_cast<ORV::LensFlarePresetItem*>(presets->grid()->selection().front());
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->path(), written.string());
        deliverThumbnails();
    }
    ORV::LensFlarePresetItem* first = presetTile("Sunset");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->flare());
    // The old file had one element and the saved flare has three, so a count of 1 here would mean
    // that the cached entry for this path had been used again.
    EXPECT_EQ(first->flare()->count, 3);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(LibraryPanes, CancellingTheSaveBringsTheSearchBack)
{
    writePreset(userPresets() / "Custom/Warm/Glow.qfp");
    writePreset(userPresets() / "Custom/Cold/Ice.qfp");
    openWithLibraries(numberedFlare(1));
    presets->setPaneExpanded(true);
    presets->searchField()->editor()->setTitle("glo");
    presets->dataSource()->setFilter("glo");
    presets->showNewPresetDialog(controller->activeFlare());
    // Opening the dialog lifts the filter so that both categories can be offered, and cancelling
    // has to put it back. The filter "glo" matches Glow regardless of case but not Ice, which is
    // why one tile is expected.
    presets->categoryDialog()->onCancel(nullptr);
    ASSERT_EQ(tilesOf<ORV::LensFlarePresetItem>(presets->grid()).size(), 1u);
    EXPECT_NE(presetTile("Glow"), nullptr);
    EXPECT_EQ(presets->searchField()->text(), "glo");
}

TEST_F(LibraryPanes, ElementsAreAddedFromBuiltInsAndFilesAndOnlyFilesAreDeleted)
{
    writePreset(userElements() / "Custom/Ring.qfp");
    openWithLibraries(numberedFlare(2));
    elements->setPaneExpanded(true);
    VY::GridPane* grid = elements->grid();
    std::vector<ORV::FlareElementPresetItem*> shown = tilesOf<ORV::FlareElementPresetItem>(grid);
    // 28 built-in elements followed by the one from the file, so the file's tile is at index 28.
    // The count falls back to 28 once that file is deleted below.
    ASSERT_EQ(shown.size(), 29u);

    // A built-in type (the third listed is type 2) and the file's element
    // before its thumbnail arrived, under the file's name.
    VY::ControlEventInfo builtIn = eventFrom(shown[2]);
    elements->onItemDoubleClicked(&builtIn);
    VY::ControlEventInfo file = eventFrom(shown[28]);
    elements->onItemDoubleClicked(&file);
    const QFFlareRecord& active = *controller->activeFlare();
    // Two elements to begin with, plus one for each double click, added at the end in click order:
    // index 2 is the built-in and index 3 comes from the file.
    ASSERT_EQ(active.count, 4);
    EXPECT_EQ(active.elements[2].type, 2);
    EXPECT_EQ(active.elements[3].type, kQFGlowBall);
    EXPECT_EQ(elementName(active.elements[3]), "Ring");

    select(grid, {shown[0], shown[1], shown[2]});
    EXPECT_FALSE(elements->exportButton()->isEnabled());
    elements->deleteSelectedElements(nullptr);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Locked elements cannot be deleted."});

    // The built-in is skipped and only Ring is asked about, so the question takes its singular
    // form with the name.
    select(grid, {shown[0], shown[28]});
    EXPECT_TRUE(elements->exportButton()->isEnabled());
    elements->deleteSelectedElements(nullptr);
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{"Are you sure you want to delete element 'Ring' ?"});
    EXPECT_FALSE(fs::exists(userElements() / "Custom/Ring.qfp"));
    EXPECT_EQ(tilesOf<ORV::FlareElementPresetItem>(grid).size(), 28u);
}

TEST_F(LibraryPanes, AnElementIsSavedAsAOneElementPresetInTheChosenCategory)
{
    openWithLibraries(numberedFlare(2));
    // The second element is used because numberedFlare gives it a brightness of 1, so the check on
    // the saved file shows that this element was written and not the first.
    ORV::FlareElement element(controller->activeFlare()->elements[1]);
    elements->showNewElementDialog(element);
    ORV::CategoryDialogController* dialog = elements->categoryDialog();
    ASSERT_NE(dialog, nullptr);
    // The user has no element categories yet, so the built-in one is offered. Saving under it
    // creates a folder of that name in the user's library. The test never expands the pane itself,
    // so finding it open afterwards is the work of the save.
    EXPECT_EQ(dialog->listSource()->strings(), std::vector<std::string>{"Built-in Elements"});
    EXPECT_EQ(dialog->nameField()->text(), "Custom Element");
    acceptDialog(dialog, "Spark");
    const fs::path written = userElements() / "Custom/Built-in Elements/Spark.qfp";
    const std::unique_ptr<QFFlareRecord> saved = librarytest::readPreset(written);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->count, 1);
    EXPECT_EQ(saved->elements[0].brightness, 1.0f);
    EXPECT_TRUE(elements->isPaneOpen());
    ASSERT_EQ(elements->grid()->selection().size(), 1u);
}

TEST_F(LibraryPanes, ImportedFilesShowAfterOneReload)
{
    const fs::path outside = library / "outside";
    // Both files have the same name and the same parent folder name, so they land in the same
    // category and collide. Their element counts, 2 and 3, tell which one kept the plain name: the
    // first in the chosen order, while the second gets the number.
    writePreset(outside / "Warm/Glow.qfp", 2);
    writePreset(outside / "Other/Warm/Glow.qfp", 3);
    openWithLibraries(numberedFlare(1));
    presets->setPaneExpanded(true);
    dialogs.openAnswer = {(outside / "Warm/Glow.qfp").string(), (outside / "Other/Warm/Glow.qfp").string()};
    presets->importPresets();
    EXPECT_EQ(elementsIn(userPresets() / "Custom/Warm/Glow.qfp"), 2);
    EXPECT_EQ(elementsIn(userPresets() / "Custom/Warm/Glow 1.qfp"), 3);
    EXPECT_EQ(tilesOf<ORV::LensFlarePresetItem>(presets->grid()).size(), 2u);
}

/// What `orvane-host info` says of a preset file.
std::string hostInfo(const std::string& path)
{
    // The path is quoted because the library folder's name contains a space. Standard error is
    // discarded, so the text looked for has to arrive on standard output. Lines longer than the
    // buffer come in pieces and are joined again; if the command cannot be started the result is
    // an empty string.
    std::string output;
    const std::string command = std::string(ORV_HOST_EXE) + " info --preset '" + path + "' 2>/dev/null";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        ::pclose(pipe);
    }
    return output;
}

TEST_F(LibraryPanes, APresetThatDoesNotReadWholeSaysSoAndIsNeverApplied)
{
    // The built-in default flare cut inside its pictures, an empty file and
    // one that is no flare at all.
    const fs::path folder = userPresets() / "Custom/Uncategorized";
    librarytest::writeCutDefaultFlare(folder / "truncated.qfp", 5000);
    librarytest::writeText(folder / "empty.qfp", "");
    librarytest::writeText(folder / "garbage.qfp", "Lorem ipsum dolor sit amet");
    writePreset(folder / "whole.qfp", 2);
    const std::string truncated = (folder / "truncated.qfp").string();
    const std::string damaged = truncated + " is damaged: the file ends inside element 7's image";
    // The command line refuses the file in the same words.
    EXPECT_NE(hostInfo(truncated).find(damaged), std::string::npos) << hostInfo(truncated);

    for (const bool delivered : {false, true}) {
        SCOPED_TRACE(delivered ? "known damaged" : "before its thumbnail came");
        openWithLibraries(numberedFlare(3));
        // Holding a reference keeps this flare alive, so its address cannot be reused by another
        // one and comparing pointers below really shows that the active flare was not replaced.
        const SharedRef<QFFlareRecord> before = controller->activeFlare();
        struct Case {
            const char* name;
            std::string said;
        };
        const Case cases[] = {
            {"truncated", damaged},
            {"empty", (folder / "empty.qfp").string() + " is not a flare preset"},
            {"garbage", (folder / "garbage.qfp").string() + " is not a flare preset"},
        };
        for (const bool append : {false, true}) {
            presets->appendCheckbox()->checkbox()->setValue(append);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                ORV::LensFlarePresetItem* tile = shownPresetTile(c.name, delivered);
                ASSERT_NE(tile, nullptr);
                // The problem is known to the tile only once its thumbnail request has been
                // handled; before that the click itself finds it by reading the file. In the
                // undelivered pass the append round still expects no problem after the first
                // round's clicks, so a refused click does not mark the tile.
                EXPECT_EQ(static_cast<bool>(tile->problem()), delivered);
                EXPECT_FALSE(tile->flare());
                EXPECT_FALSE(tile->thumbnail());
                // A click opens it as the user's click would.
                select(presets->grid(), {tile});
                // The records belong to the fixture and outlive each case and each TearDown, so
                // they are cleared for the comparison with exactly one message.
                dialogs.messages.clear();
                VY::ControlEventInfo event = eventFrom(tile);
                presets->onItemClicked(&event);
                EXPECT_EQ(dialogs.messages, std::vector<std::string>{c.said});
                EXPECT_EQ(controller->activeFlare().get(), before.get());
                EXPECT_EQ(active(), (std::vector<float>{0.0f, 1.0f, 2.0f}));
            }
        }
        // Exporting leaves the damaged one out and says why.
        select(presets->grid(), {presetTile("truncated"), presetTile("whole")});
        dialogs.messages.clear();
        // The menu is opened on the whole preset, yet the damaged one is reported too, because the
        // export works on the selection and not just on the tile under the pointer.
        runMenuItem(*presets, presetTile("whole"), "Export...");
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{damaged});
        TearDown();
    }
}

TEST_F(LibraryPanes, ADamagedTileShowsWhyInItsToolTip)
{
    librarytest::writeCutDefaultFlare(userPresets() / "Custom/Uncategorized/truncated.qfp", 5000);
    librarytest::writeCutDefaultFlare(userElements() / "Custom/Cut.qfp", 3000);
    openWithLibraries(numberedFlare(1));
    presets->setPaneExpanded(true);
    elements->setPaneExpanded(true);
    ORV::FlareThumbnailLoader::ensureInstance().finishAllRequests();
    ORV::LensFlarePresetItem* preset = presetTile("truncated");
    ASSERT_NE(preset, nullptr);
    std::string tip;
    // The tooltip names only the file, while the message box in the test above gives the full
    // path.
    ASSERT_TRUE(preset->getTooltip(Point{10, 10}, tip));
    EXPECT_EQ(tip, "truncated.qfp is damaged: the file ends inside element 7's image");
    const std::vector<ORV::FlareElementPresetItem*> shown = tilesOf<ORV::FlareElementPresetItem>(elements->grid());
    ASSERT_EQ(shown.size(), 29u);
    // Elements from files come after the 28 built-ins, so the damaged one is last.
    ASSERT_TRUE(shown.back()->getTooltip(Point{10, 10}, tip));
    EXPECT_EQ(tip, "Cut.qfp is damaged: the file ends inside element 7's image");
}

TEST_F(LibraryPanes, AnElementPresetThatDoesNotReadWholeIsNeverAddedOrExported)
{
    const std::string cut = (userElements() / "Custom/Cut.qfp").string();
    librarytest::writeCutDefaultFlare(cut, 3000);
    const std::string said = cut + " is damaged: the file ends inside element 7's image";
    for (const bool delivered : {false, true}) {
        SCOPED_TRACE(delivered ? "known damaged" : "before its thumbnail came");
        openWithLibraries(numberedFlare(2));
        elements->setPaneExpanded(true);
        if (delivered) {
            ORV::FlareThumbnailLoader::ensureInstance().finishAllRequests();
        }
        std::vector<ORV::FlareElementPresetItem*> shown = tilesOf<ORV::FlareElementPresetItem>(elements->grid());
        ASSERT_EQ(shown.size(), 29u);
        ORV::FlareElementPresetItem* tile = shown.back();
        EXPECT_EQ(static_cast<bool>(tile->problem()), delivered);
        EXPECT_FALSE(tile->element()->loaded);

        VY::ControlEventInfo event = eventFrom(tile);
        elements->onItemDoubleClicked(&event);
        EXPECT_FALSE(elements->addPresetToFlare(tile, 0)); // a drop on the list
        // One message for the double click and one for the drop: each way of adding reads or
        // checks the preset and refuses it on its own. The export below adds the third, and
        // clearing the list lets the second pass count from zero again.
        EXPECT_EQ(dialogs.messages, (std::vector<std::string>{said, said}));
        EXPECT_EQ(active(), (std::vector<float>{0.0f, 1.0f}));

        select(elements->grid(), {tile});
        runMenuItem(*elements, tile, "Export As Preset...");
        EXPECT_EQ(dialogs.messages.size(), 3u);
        EXPECT_EQ(dialogs.messages.back(), said);
        dialogs.messages.clear();
        TearDown();
    }
}

/// Runs the editor's idle ticks until `done` holds; false when it has not
/// after a generous bound (a hang, not a slow machine).
bool tickUntil(const std::function<bool()>& done)
{
    // A steady clock keeps the limit unaffected by changes to the system time. The condition is
    // tested before the limit, so a result that arrives late still counts, and one that already
    // holds returns without a tick. The short sleep gives the worker thread time between ticks.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        ORV::FlareThumbnailLoader::ensureInstance().processNextRequest();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

/// Whether the row's preview box shows anything but black.
bool previewBoxShowsSomething(ORV::FlareElementListItem& row)
{
    ImageBuffer buffer;
    buffer.allocate(ORV::FlareElementListItem::kWidth, ORV::FlareElementListItem::kHeight, false);
    row.draw(Rect{0, 0, ORV::FlareElementListItem::kWidth, ORV::FlareElementListItem::kHeight}, &buffer, Point{0, 0});
    // Inside the box's one-pixel frame.
    for (int y = 7; y < ORV::FlareElementListItem::kHeight - 11; ++y) {
        // Starts and stops inside the frame, since its pixels would make an empty box look filled.
        for (int x = 9; x < 8 + ORV::FlareElementListItem::kPreviewWidth - 1; ++x) {
            // The mask drops the top byte and keeps the three colour bytes, so opaque black counts
            // as black.
            if ((buffer.pixel(x, y) & 0x00FFFFFFu) != 0) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(LibraryPanes, ADamagedTileSaysSoAtOnceBehindCostlyPresetsAndRowsSayTheyAreLoading)
{
    // A hundred Random Fans of a hundred blades each: the largest flare the
    // editor can make of its most costly element. Four of them come before
    // a garbage file in the library.
    auto costly = std::make_unique<QFFlareRecord>();
    for (int i = 0; i < kMaxElements; ++i) {
        setElementDefaults(kQFRandomFan, costly->elements[i]);
        costly->elements[i].count = 100;
    }
    costly->count = kMaxElements;
    std::filesystem::create_directories(userPresets() / "Custom/Fans");
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(writeFlareFile(*costly, userPresets() / ("Custom/Fans/Fans " + std::to_string(i) + ".qfp")));
    }
    librarytest::writeText(userPresets() / "Custom/Zed/Garbage.qfp", "not a flare at all");

    // The drawing worker is held: nothing is drawn until the gate opens.
    librarytest::Gate gate;
    // The gate job occupies the worker, and waiting until it is reached makes sure of that before
    // the editor opens. Otherwise a thumbnail could be drawn first and the checks for missing
    // pictures would depend on timing.
    ORV::FlareThumbnailLoader::ensureInstance().drawingWorker().post(std::make_unique<librarytest::GateJob>(gate),
                                                                     ORV::ThumbnailWorker::Urgency::Urgent);
    gate.waitUntilReached();
    openWithLibraries(std::make_unique<QFFlareRecord>(*costly));
    presets->setPaneExpanded(true);
    ORV::LensFlarePresetItem* garbage = presetTile("Garbage");
    ASSERT_NE(garbage, nullptr);
    // The worker is still held here, so the problem can only become known if reading a file does
    // not wait for drawing, neither its own nor that of the four costly presets listed before it.
    EXPECT_TRUE(tickUntil([garbage] { return garbage->problem().has_value(); }));
    EXPECT_EQ(garbage->problem()->kind, ORV::FlareFileProblem::Kind::NotAFlare);
    for (int i = 1; i <= 4; ++i) {
        const ORV::LensFlarePresetItem* fans = presetTile("Fans " + std::to_string(i));
        ASSERT_NE(fans, nullptr);
        // Neither a picture nor a problem: these presets are still waiting, which has to stay
        // distinct from being damaged.
        EXPECT_FALSE(fans->thumbnail());
        EXPECT_FALSE(fans->problem());
    }
    // Every row is there, none drawn yet, each saying so in its box.
    const std::vector<ORV::FlareElementListItem*> shownRows = rows();
    ASSERT_EQ(shownRows.size(), 100u);
    for (ORV::FlareElementListItem* row : shownRows) {
        EXPECT_FALSE(row->hasPicture());
        EXPECT_TRUE(previewBoxShowsSomething(*row));
    }

    // Must come before the thumbnails are delivered, since finishing the requests needs the worker
    // that the gate is holding.
    gate.open();
    deliverThumbnails();
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(presetTile("Fans " + std::to_string(i))->thumbnail());
    }
    EXPECT_TRUE(rows().front()->hasPicture());
}

} // namespace
