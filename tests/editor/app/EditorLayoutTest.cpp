#include "editor/EditorFixture.h"

#include "editor/app/panes/ElementsController.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/controls/panes/CollapsablePane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using editortest::numberedFlare;

/// The editor with all its own panels on a flare of 12 elements, its window
/// 1200 × 800 (the narrowest it can be made), over empty libraries in a
/// temporary folder.
class Layout : public editortest::EditorFixture {
protected:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 800;
    static constexpr int kFooter = 30;

    void SetUp() override
    {
        EditorFixture::SetUp();
        realPanels = true;
        open(numberedFlare(12));
        root->setFrame(Rect{0, 0, kWidth, kHeight});
        root->layoutChildren();
        elementsPane = dynamic_cast<VY::CollapsablePane*>(controller->elements()->rootPane());
        ASSERT_NE(elementsPane, nullptr);
        ASSERT_NE(controller->elementsToggle(), nullptr);
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        ORV::FlareThumbnailLoader::destroyInstance();
    }

    Rect listPanel() const { return flares().panel()->frame(); }
    Rect previewPanel() const { return controller->preview()->rootPane()->frame(); }

    /// Where the panes at the right of the window stand with the element
    /// library `open` (`pinned`: not only peeking over the preview).
    void expectRightSide(bool open, bool pinned, const std::string& how) const
    {
        const int paneWidth = open ? 290 : 30;
        EXPECT_EQ(elementsPane->frame(), (Rect{kWidth - paneWidth, 0, kWidth, kHeight - kFooter})) << how;
        EXPECT_EQ(listPanel().right, kWidth - paneWidth) << how;
        EXPECT_EQ(listPanel().width(), 261) << how;
        EXPECT_EQ(previewPanel(), (Rect{30, 0, kWidth - (open && pinned ? 551 : 291), kHeight - kFooter})) << how;
        if (open) {
            // The pane's own content is laid out too: its grid fills it.
            const ORV::ElementsController* library = dynamic_cast<ORV::ElementsController*>(controller->elements());
            ASSERT_NE(library, nullptr);
            EXPECT_EQ(library->grid()->frame().width(), 260) << how;
            EXPECT_EQ(library->grid()->frame().bottom, kHeight - kFooter) << how;
        }
    }

    testing_support::TempDir library;
    testing_support::ScopedEnv shared{"ORVANE_SHARED_DATA", (library / "share").string()};
    testing_support::ScopedEnv documents{"XDG_DOCUMENTS_DIR", (library / "docs").string()};
    VY::CollapsablePane* elementsPane = nullptr;
};

TEST_F(Layout, TheElementsPaneTakesItsRoomAtOnceHoweverItOpensOrFolds)
{
    struct Way {
        const char* name;
        std::function<void()> act;
        bool pinned;
    };
    const Way ways[] = {
        {"its tab", [this] { pressToggle(controller->elementsToggle()); }, true},
        {"the key E", [this] { controller->onKey('E'); }, true},
        // A click on the folded strip only peeks: the preview stays.
        {"its strip", [this] { elementsPane->mouseDown(&tc.context, Point{15, 300}); }, false},
    };
    expectRightSide(false, false, "at start");
    for (const Way& way : ways) {
        way.act();
        expectRightSide(true, way.pinned, std::string("opened by ") + way.name);
        way.act();
        expectRightSide(false, false, std::string("folded by ") + way.name);
    }
}

TEST_F(Layout, APeekingPaneTakesItsRoomWhenItsTabPinsIt)
{
    elementsPane->mouseDown(&tc.context, Point{15, 300});
    expectRightSide(true, false, "peeking");
    pressToggle(controller->elementsToggle());
    expectRightSide(true, true, "pinned");
}

TEST_F(Layout, ARowCutByTheListsBottomLeavesThePropertyEditorAsItIsDrawnAlone)
{
    ControlPane* const panel = flares().panel();
    ControlPane* const properties = flares().propertyEditor()->rootPane();
    const Rect list = flares().list()->frame();
    const Rect place = properties->frame();
    ASSERT_EQ(place.top, list.bottom);
    // The fifth row (65 high) runs past the list's bottom: its lower part,
    // its rules and its name's baseline among them, lies where the header
    // "Controls" is.
    const int rowTop = list.top + 4 * 65;
    ASSERT_LT(rowTop, list.bottom);
    ASSERT_GT(rowTop + 65, list.bottom);

    const auto render = [](ControlPane& pane) {
        ImageBuffer buffer;
        buffer.allocate(pane.frame().width(), pane.frame().height(), false);
        Rect all{0, 0, pane.frame().width(), pane.frame().height()};
        pane.renderTree(all, Point{0, 0}, &buffer);
        return buffer;
    };
    const ImageBuffer inPanel = render(*panel);
    const ImageBuffer alone = render(*properties);
    // The property pane reaches past the panel's right edge (over the
    // list's scroll bar column); compare what the panel shows of it.
    const int width = std::min(place.width(), panel->frame().width() - place.left);
    const int mismatches = [&] {
        int count = 0;
        for (int y = 0; y < rowTop + 65 - place.top + 4; ++y) {
            for (int x = 0; x < width; ++x) {
                count += (inPanel.pixel(place.left + x, place.top + y) & 0xFFFFFFu) != (alone.pixel(x, y) & 0xFFFFFFu);
            }
        }
        return count;
    }();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
