/*
 * Drives the property editor over a live two-element flare and checks the record it writes, its
 * Save and Reset All buttons and the undo history. openWith has to run first, because it builds
 * the flare and fetches the editor pointer that the other helpers use. Values are then changed
 * either directly on a parameter from param(), which records no undo step, or through edit(),
 * which brackets the change so that it can become one. Results are read from the element the
 * editor holds and, where it matters that the change reached the document, from the active flare.
 */
#include "editor/EditorFixture.h"
#include "editor/ScriptedDialogs.h"

#include "editor/app/properties/ElementPropertiesController.h"
#include "flare/QFElementType.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/groups/ElementParamRow.h"
#include "toolkit/controls/groups/ParamEventInfo.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/params/ParamRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using editortest::EditorFixture;
using editortest::flareOfTypes;
using editortest::giveImage;
using editortest::imageBytes;
using editortest::ScriptedDialogs;

/// The editor with its own property editor over a Glow Ball and an Image
/// Sprite (a 2 x 2 picture, the scales and aspect lock given), the Glow
/// Ball selected.
class PropertyEditor : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Set before openWith opens a flare, since openWith casts the flare's property editor to
        // the real controller class.
        realPanels = true;
    }

    void openWith(float scaleX, float scaleY, float aspect)
    {
        auto flare = flareOfTypes({kQFGlowBall, kQFImageSprite});
        QFElementRecord& sprite = flare->elements[1];
        giveImage(sprite, 2, 2);
        sprite.brightness = 1.0f; // the type's own default
        // For an Image Sprite, scale is Scale X, ext[0] is Scale Y and ext[1] is the aspect lock,
        // reached through the keys flare.0.scale, flare.0.ext0 and flare.0.ext1. They are filled
        // in before the flare is opened, so they count as its starting state and not as edits.
        sprite.scale = scaleX;
        sprite.ext[0] = scaleY;
        sprite.ext[1] = aspect;
        open(std::move(flare));
        editor = dynamic_cast<ORV::ElementPropertiesController*>(flares().propertyEditor());
        ASSERT_NE(editor, nullptr);
    }

    void selectSprite()
    {
        flares().selectRow(1);
        ASSERT_EQ(editor->element()->type, kQFImageSprite);
    }

    /// The shown element's parameter whose key contains `key`.
    VY::Param& param(const char* key) const
    {
        // The returned reference stays valid after this local goes because the group's row holds
        // the parameter too. Fetch it again once another element is selected, as the rows are then
        // different ones.
        SharedRef<VY::Param> found;
        EXPECT_TRUE(editor->group()->findParam(key, found)) << key;
        return *found;
    }

    QFElementRecord& shown() const { return editor->element()->record; }
    // Undone steps that can still be redone are counted as well: after two edits and one undo the
    // size is still 2.
    std::size_t undoSteps() const { return flares().history().size(); }

    /// A cell's edit as the group reports it: begin, the change, end.
    void edit(VY::Param& p, double value)
    {
        // Begin has to come before the change, because the value at the end is compared with the
        // one at the beginning to decide whether a step is recorded.
        editor->group()->cellEditBegan(&p, nullptr);
        p.setValue(value);
        editor->group()->cellEditEnded(&p, nullptr);
    }

    bool saveEnabled() const { return editor->saveButton()->isEnabled(); }
    bool resetAllEnabled() const { return editor->resetAllButton()->isEnabled(); }

    // Null until openWith has run; the fixture only borrows it and never deletes it.
    ORV::ElementPropertiesController* editor = nullptr;
};

TEST_F(PropertyEditor, ShowsTheSelectedElementAndSaveAndResetAllFollowTheDefaults)
{
    openWith(1.0f, 1.0f, 1.0f);
    ASSERT_EQ(editor->element(), rows()[0]->activeElement());
    EXPECT_EQ(editor->group()->rowCount(), 15);
    // A Glow Ball at its defaults: nothing to save or reset.
    EXPECT_FALSE(saveEnabled());
    EXPECT_FALSE(resetAllEnabled());

    // Set without the begin and end reports, so the buttons have to follow the value itself and
    // not a finished edit.
    param("flare.0.bright").setValue(2.5);
    EXPECT_TRUE(saveEnabled());
    EXPECT_TRUE(resetAllEnabled());

    // An Image Sprite can always be saved.
    selectSprite();
    EXPECT_TRUE(saveEnabled());
    // Reset All is off because openWith left the sprite at its defaults: brightness 1, both scales
    // 1 and the lock on.
    EXPECT_FALSE(resetAllEnabled());

    // The element already shown keeps its rows.
    const SharedRef<VY::ParamRow> first = editor->group()->rowAt(0);
    editor->setElement(editor->element(), nullptr);
    // The reference held in first keeps the old row alive, so a rebuilt row could not get the same
    // address and pass this comparison by chance.
    EXPECT_EQ(editor->group()->rowAt(0).get(), first.get());

    editor->clearElement();
    EXPECT_EQ(editor->group()->rowCount(), 0);
    EXPECT_FALSE(saveEnabled());
    EXPECT_FALSE(resetAllEnabled());
}

TEST_F(PropertyEditor, TheSpritesAspectLockKeepsBothScalesInStep)
{
    struct Case {
        const char* name;
        float scaleX, scaleY, aspect;
        const char* key;
        double value;
        float wantX, wantY;
    };
    // In the third case the sprite opens unlocked at 1.5 by 0.5, and writing 1 to ext1 brings both
    // scales to 0.5. In the fourth the lock is 0, so Scale X goes to 2 while Scale Y stays at 1.
    const Case cases[] = {
        {"Scale X drags Scale Y", 1.0f, 1.0f, 1.0f, "flare.0.scale", 2.0, 2.0f, 2.0f},
        {"Scale Y drags Scale X", 1.0f, 1.0f, 1.0f, "flare.0.ext0", 0.7, 0.7f, 0.7f},
        {"switching it on takes the smaller", 1.5f, 0.5f, 0.0f, "flare.0.ext1", 1.0, 0.5f, 0.5f},
        {"off, the scales are independent", 1.0f, 1.0f, 0.0f, "flare.0.scale", 2.0, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh editor. The framework has already run SetUp and will run
        // TearDown after the body, so tearing down first keeps the calls paired.
        TearDown();
        SetUp();
        openWith(c.scaleX, c.scaleY, c.aspect);
        selectSprite();
        param(c.key).setValue(c.value);
        EXPECT_EQ(shown().scale, c.wantX);
        EXPECT_EQ(shown().ext[0], c.wantY);
    }
}

// The lock acts when a value changes, not when the rows are built, so merely looking at a flare
// stored with unequal scales must neither alter it nor leave an undo step.
TEST_F(PropertyEditor, SelectingALockedSpriteWithDifferentScalesChangesNothing)
{
    openWith(1.5f, 0.5f, 1.0f);
    selectSprite();
    EXPECT_EQ(shown().scale, 1.5f);
    EXPECT_EQ(shown().ext[0], 0.5f);
    EXPECT_EQ(controller->activeFlare()->elements[1].scale, 1.5f);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(PropertyEditor, AnEditLeavesOneUndoStepOnlyWhenItChangesTheValue)
{
    openWith(1.0f, 1.0f, 0.0f);
    VY::Param& brightness = param("flare.0.bright");
    edit(brightness, 1.0); // back where it started
    EXPECT_EQ(undoSteps(), 0u);
    // As a float this becomes about 1.00000012, the next value above 1, so the stored number can
    // differ while its text does not.
    edit(brightness, 1.0000001); // below what the value's text shows
    EXPECT_EQ(undoSteps(), 0u);
    // Read back instead of assumed to be 1, since the tiny edit above may have been stored without
    // a step.
    const float beforeDrag = controller->activeFlare()->elements[0].brightness;
    edit(brightness, 2.0);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(controller->activeFlare()->elements[0].brightness, 2.0f);
    // The copy kept for the comparison never takes the row's parameter's
    // place under its key, nor removes it when it goes.
    EXPECT_EQ(ParamRegistry::instance().lookup(brightness.id()), &brightness);

    flares().undo();
    EXPECT_EQ(controller->activeFlare()->elements[0].brightness, beforeDrag);
}

TEST_F(PropertyEditor, AnEditThatChangesNothingAfterAnUndoKeepsTheRedo)
{
    openWith(1.0f, 1.0f, 0.0f);
    edit(param("flare.0.bright"), 2.0);
    edit(param("flare.0.bright"), 3.0);
    const testing_support::TempDir dir;
    const std::string garbage = (dir / "broken.png").string();
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the import reads it. Its .png ending gets it past the type check, and its
    // content makes the reader refuse it.
    std::ofstream(garbage) << "not a picture";
    ScriptedDialogs dialogs;
    dialogs.openAnswer = {garbage};

    flares().undo();
    ASSERT_EQ(controller->activeFlare()->elements[0].brightness, 2.0f);
    // Brightness went 1, 2, 3 and back to 2, so this edit ends where it began. A recorded step
    // here would discard the undone 3.
    edit(param("flare.0.bright"), 2.0); // a click into the field, say
    selectSprite();
    editor->chooseSpriteImage(nullptr); // refused
    EXPECT_EQ(undoSteps(), 2u);
    flares().redo();
    EXPECT_EQ(controller->activeFlare()->elements[0].brightness, 3.0f);
    flares().undo();
    flares().undo();
    EXPECT_EQ(controller->activeFlare()->elements[0].brightness, 1.0f);
}

TEST_F(PropertyEditor, ResettingOneParameterTakesAStepOnlyWhenItWasChanged)
{
    openWith(1.0f, 1.0f, 1.0f);
    selectSprite();
    VY::ParamEventInfo info;
    info.param = &param("flare.0.scale");
    editor->resetParam(&info);
    // Scale X already is at its default of 1, so the reset has nothing to do.
    EXPECT_EQ(undoSteps(), 0u);

    // Scale X of a locked sprite resets Scale Y as well.
    param("flare.0.scale").setValue(3.0);
    ASSERT_EQ(shown().ext[0], 3.0f);
    info.param = &param("flare.0.scale");
    editor->resetParam(&info);
    // The direct setValue recorded nothing, so this one step is the reset's own, and it covers
    // both scales.
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(shown().scale, 1.0f);
    EXPECT_EQ(shown().ext[0], 1.0f);
    EXPECT_FALSE(resetAllEnabled());
    EXPECT_EQ(controller->activeFlare()->elements[1].ext[0], 1.0f);
}

TEST_F(PropertyEditor, ResetAllRestoresEveryRowInOneStep)
{
    openWith(1.0f, 1.0f, 0.0f);
    param("flare.0.bright").setValue(3.0);
    param("flare.0.pos").setValue(-2.0);
    editor->resetAll(nullptr);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(controller->activeFlare()->elements[0].brightness, 1.0f);
    // The expected position comes from the reference flare, which holds the default to return to.
    EXPECT_EQ(controller->activeFlare()->elements[0].position,
              controller->referenceFlare()->elements[0].position);
    EXPECT_FALSE(resetAllEnabled());
}

TEST_F(PropertyEditor, AFailedSpriteImportKeepsTheOldImageAndLeavesNoStep)
{
    openWith(1.0f, 1.0f, 0.0f);
    selectSprite();
    const std::vector<std::uint8_t> before = imageBytes(shown());
    const testing_support::TempDir dir;
    const std::string garbage = (dir / "broken.png").string();
    std::ofstream(garbage) << "not a picture";

    ScriptedDialogs dialogs;
    dialogs.openAnswer = {garbage};
    // Capturing starts just before the import and ends right after it, so the log holds only what
    // the import wrote.
    testing::internal::CaptureStdout();
    editor->chooseSpriteImage(nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Error importing '" + garbage + "' as a sprite"});
    // The log says why, in the image reader's words.
    EXPECT_NE(log.find("[ERR] App: Could not embed image '" + garbage + "': cannot read " + garbage + " as an image"),
              std::string::npos)
        << log;
    EXPECT_EQ(dialogs.filters.size(), 1u);
    EXPECT_FALSE(dialogs.lastMultiSelect);
    EXPECT_EQ(imageBytes(shown()), before);
    EXPECT_EQ(undoSteps(), 0u);

    // A file type the sprite does not take is not even tried.
    dialogs.messages.clear();
    // This file is never created, so an attempt to read it would fail and show a message. No
    // message means that the ending alone ruled it out.
    dialogs.openAnswer = {(dir / "picture.bmp").string()};
    editor->chooseSpriteImage(nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(undoSteps(), 0u);
}

} // namespace
