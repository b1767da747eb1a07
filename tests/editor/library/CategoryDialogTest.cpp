#include "editor/library/CategoryDialogController.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/lists/ListControl.h"
#include "toolkit/controls/text/TextEditor.h"
#include "toolkit/controls/text/TextList.h"
#include "toolkit/graphics/BlendTable.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/window/MessageLoop.h"
#include "toolkit/window/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using ORV::CategoryDialogController;

/// Counts the end action's runs.
struct EndRecorder {
    void ended(VY::ControlsWindow*) { ++runs; }
    int runs = 0;
};

/// The dialog is a window: the display comes first.
class OnDisplay : public testing::Test {
protected:
    OnDisplay()
    {
        window_testing::requireDisplay();
        initBlendTable();
    }
    // A dialog made first in the process is its main frame: its end, and
    // the destruction of its window with the test's members (after
    // TearDown), leave a quit for the next message loop, which is not this
    // test's to give.
    void TearDown() override { VY::MessageLoop::discardQuitMessage(); }
    ~OnDisplay() override { VY::MessageLoop::discardQuitMessage(); }
};

class CategoryDialog : public OnDisplay {
protected:

    /// Shows the dialog over `categories` with the default name.
    void show(std::vector<std::string> categories)
    {
        dialog.setCategories(std::move(categories));
        dialog.show(VY::makeAction<VY::ControlsWindow>(&end, &EndRecorder::ended), "Custom Flare");
    }
    std::vector<std::string> rows() { return dialog.listSource()->strings(); }

    EndRecorder end;
    CategoryDialogController dialog;
};

TEST_F(CategoryDialog, ControlsSitWhereTheDialogPlacesThem)
{
    EXPECT_EQ(dialog.rootPane()->frame(), (Rect{0, 0, 520, 320}));
    ASSERT_EQ(dialog.okButton()->frame().height(), 30);
    EXPECT_EQ(dialog.okButton()->frame(), (Rect{390, 8, 514, 38}));
    EXPECT_EQ(dialog.cancelButton()->frame(), (Rect{390, 42, 514, 72}));
    EXPECT_EQ(dialog.nameField()->frame(), (Rect{100, 8, 380, 38}));
    const Rect add = dialog.addButton()->frame();
    EXPECT_EQ((Point{add.left, add.top}), (Point{98, 278}));
    EXPECT_EQ(dialog.categoryList()->frame(), (Rect{100, 42, 380, 274}));
}

TEST_F(CategoryDialog, OpensWithTheDefaultNameSelectedAndOkTakesTheFirstCategory)
{
    show({"Sci-Fi", "Warm"});
    TextEditor* name = dialog.nameField();
    EXPECT_EQ(name->text(), "Custom Flare");
    EXPECT_EQ(std::abs(name->selectionLength()), 12);
    EXPECT_TRUE(name->isFocused());
    EXPECT_EQ(end.runs, 0);

    dialog.onOk(nullptr);
    EXPECT_EQ(end.runs, 1);
    std::string typed;
    std::string category;
    EXPECT_TRUE(dialog.getResult(typed, category));
    EXPECT_EQ(typed, "Custom Flare");
    EXPECT_EQ(category, "Sci-Fi");
}

TEST_F(CategoryDialog, CancelAndAnEmptyListAreReportedAsTheyAre)
{
    show({});
    dialog.onOk(nullptr);
    std::string name;
    std::string category = "untouched";
    EXPECT_TRUE(dialog.getResult(name, category));
    EXPECT_EQ(category, "untouched"); // no row, nothing selected

    // Each showing starts afresh: a cancelled second run is not accepted.
    show({"Sci-Fi"});
    dialog.onCancel(nullptr);
    EXPECT_EQ(end.runs, 2);
    EXPECT_FALSE(dialog.getResult(name, category));
    EXPECT_EQ(category, "Sci-Fi");
}

TEST_F(CategoryDialog, PlusAddsNewCategoryRowsAndTheEditedRowIsTheResult)
{
    show({"Sci-Fi"});
    dialog.addNewCategory(nullptr);
    dialog.addNewCategory(nullptr);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Sci-Fi", "New Category", "New Category"}));
    auto* second = dynamic_cast<VY::TextListItem*>(dialog.categoryList()->itemAt(2));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->isEditing());
    EXPECT_EQ(dialog.categoryList()->selectedItem(), second);
    auto* first = dynamic_cast<VY::TextListItem*>(dialog.categoryList()->itemAt(1));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isEditing());

    // OK while the row is still being edited: its typed text counts.
    ASSERT_NE(second->editor(), nullptr);
    second->editor()->setTitle("Sunsets");
    dialog.onOk(nullptr);
    std::string name;
    std::string category;
    EXPECT_TRUE(dialog.getResult(name, category));
    EXPECT_EQ(category, "Sunsets");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Sci-Fi", "New Category", "Sunsets"}));
}

using CategoryDialogs = OnDisplay;

TEST_F(CategoryDialogs, TheSharedTextRenderersOutliveEveryDialog)
{
    auto first = std::make_unique<CategoryDialogController>();
    CategoryDialogController second;
    first.reset();
    ImageBuffer buffer;
    buffer.allocate(520, 320, false);
    second.rootPane()->draw(Rect{0, 0, 520, 320}, &buffer, Point{0, 0});
    // The grey ground and white label text.
    EXPECT_EQ(buffer.pixel(300, 300) & 0x00FFFFFFu, 0x4C4C4Cu);
    bool white = false;
    for (int y = 12; y < 30 && !white; ++y) {
        for (int x = 0; x < 91 && !white; ++x) {
            white = (buffer.pixel(x, y) & 0x00FFFFFFu) == 0xFFFFFFu;
        }
    }
    EXPECT_TRUE(white);
}

} // namespace
