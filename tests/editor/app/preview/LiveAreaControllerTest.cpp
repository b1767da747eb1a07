/*
 * Drives the editor's preview controller through real panel resizes, settings changes, saves,
 * clipboard presses and clicks, then checks its render count, its render size or the pixels on its
 * panel. The first fixture opens a flare in the editor window and brings the preview panel to a
 * known size, so the expected numbers follow from 400 x 200. The second builds previews outside
 * the window, one on a worker and one synchronous, and compares their images. Sizes are changed
 * through the parent that holds the panel, and image copies are made under the panel's lock.
 */
#include "editor/EditorFixture.h"
#include "editor/ScriptedDialogs.h"

#include "editor/app/preview/HeaderParamRow.h"
#include "editor/app/preview/LiveAreaController.h"
#include "editor/library/FlareRenderer.h"
#include "flare/QFElementType.h"
#include "platform/KeyState.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/color/ColorParamCell.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/controls/slider/ImagePanel.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/params/ParamRegistry.h"
#include "toolkit/text/Clipboard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using editortest::EditorFixture;
using editortest::flareOfTypes;
using editortest::ScriptedDialogs;

/// Resizes the window's root so that the preview panel becomes width x height.
void resizePreviewPanel(ORV::ApplicationFrame& root, ORV::LiveAreaController& live, int width, int height)
{
    // The panel is sized indirectly: the root grows or shrinks by the difference between the
    // wanted and the present panel size. Going from 400 to 800 wide makes the root 400 wider. This
    // works only while the parts around the panel keep their own size, and the new frames apply
    // after layoutChildren().
    const Rect now = live.imagePanel()->frame();
    const Rect rootFrame = root.frame();
    root.setFrame(Rect{0, 0, rootFrame.width() + width - now.width(), rootFrame.height() + height - now.height()});
    root.layoutChildren();
}

/// A copy of what the preview panel shows.
ImageBuffer shownImage(const ORV::LiveAreaController& live)
{
    // The guard is held until the returned copy has been built, so the image can't be replaced
    // halfway through by a thread that takes the same lock.
    const std::lock_guard<std::recursive_mutex> lock(live.imagePanel()->lock());
    return ImageBuffer(*live.imagePanel()->image());
}

bool samePixels(const ImageBuffer& a, const ImageBuffer& b)
{
    // Sizes are compared first, so the loops never read a pixel outside b. Two empty images count
    // as equal.
    if (a.width() != b.width() || a.height() != b.height()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

/// Holds Ctrl down for the cells that read the keyboard, then gives the
/// keyboard back to the source it replaced (the display's, once a window
/// test opened it).
class HeldCtrl {
public:
    HeldCtrl() : previous_(platform::keyStateSource())
    {
        // Every key other than Ctrl reads as released while this source is installed.
        platform::setKeyStateSource([](int key) { return key == platform::kVkControl; });
    }
    // A copy would restore the previous source a second time, at the end of its own life, so
    // copying is ruled out.
    HeldCtrl(const HeldCtrl&) = delete;
    HeldCtrl& operator=(const HeldCtrl&) = delete;
    ~HeldCtrl() { platform::setKeyStateSource(previous_); }

private:
    platform::KeyStateSource previous_;
};

SharedRef<ImageBuffer> solidImage(int width, int height, std::uint32_t colour)
{
    SharedRef<ImageBuffer> image(new ImageBuffer);
    image->allocate(width, height, false);
    image->fill(colour);
    return image;
}

/// The editor with its own preview (rendering on the UI thread) over a
/// small flare, its panel laid out at 400 x 200.
class Preview : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Set before open(), after which the controller's preview has to be a real
        // LiveAreaController for the cast below to succeed.
        realPanels = true;
        open(flareOfTypes({kQFGlowBall, kQFDisc}));
        live = dynamic_cast<ORV::LiveAreaController*>(controller->preview());
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use the
        // pointer without checking it again.
        ASSERT_NE(live, nullptr);
        resizePreviewPanel(*root, *live, 400, 200);
        ASSERT_EQ(live->imagePanel()->frame().width(), 400);
        ASSERT_EQ(live->imagePanel()->frame().height(), 200);
    }

    // Borrowed from the controller; the fixture doesn't delete it.
    ORV::LiveAreaController* live = nullptr;
};

TEST_F(Preview, StartsAtItsDefaultsWithoutStoredPreferences)
{
    ORV::PreviewSettings& settings = live->settings();
    EXPECT_EQ(settings.brightness().value(), 1.0f);
    EXPECT_EQ(settings.scale().value(), 100);
    EXPECT_EQ(settings.colour().getColor(), 0xFFFFFFu);
    EXPECT_EQ(settings.centre().getPoint(), (Point{300, 50})); // 0.75 W, 0.25 H
    // With no background the render takes the panel's size, and the image on the panel has that
    // size too.
    EXPECT_EQ(live->renderSize(), (ORV::PixelSize{400, 200}));
    const ImageBuffer shown = shownImage(*live);
    EXPECT_EQ(shown.width(), 400);
    EXPECT_EQ(shown.height(), 200);
}

TEST_F(Preview, ABackgroundIsShrunkKeepingItsAspectOrStretchedWhenFitIsOn)
{
    resizePreviewPanel(*root, *live, 800, 600);
    // The width limits here: 800 / 2000 = 0.4, and 1000 * 0.4 = 400 fits into the 600 available.
    // With fit on, both sides take the panel's size and the aspect is given up; the second toggle
    // brings the aspect back.
    ASSERT_TRUE(live->setBackgroundImage(solidImage(2000, 1000, 0xFF204060u)));
    EXPECT_EQ(live->renderSize(), (ORV::PixelSize{800, 400}));
    EXPECT_EQ(shownImage(*live).height(), 400);

    live->toggleFitBackground(nullptr);
    EXPECT_EQ(live->renderSize(), (ORV::PixelSize{800, 600}));
    live->toggleFitBackground(nullptr);
    EXPECT_EQ(live->renderSize(), (ORV::PixelSize{800, 400}));
}

TEST_F(Preview, TheCentreKeepsItsPlaceRelativeToTheMiddleWhenThePanelIsResized)
{
    live->settings().centre().setPoint(Point{300, 50});
    // The width ratio is 200 / 400 = 0.5 and the height ratio is 1, so 0.5 applies to both
    // directions: x = 100 + 100 * 0.5 = 150 and y = 100 - 50 * 0.5 = 75.
    resizePreviewPanel(*root, *live, 200, 200);
    // 100 right of and 50 above the middle of 400 x 200, scaled by the
    // smaller size ratio (0.5), around the middle of 200 x 200.
    EXPECT_EQ(live->settings().centre().getPoint(), (Point{150, 75}));
}

TEST_F(Preview, NothingIsLaidOutOrRenderedWhileThePanelHasNoPixels)
{
    const std::uint64_t before = live->renderCount();
    // A zero width must leave the last usable render size, 400 x 200, in place as well as start no
    // render.
    resizePreviewPanel(*root, *live, 0, 200);
    EXPECT_EQ(live->renderCount(), before);
    EXPECT_EQ(live->renderSize(), (ORV::PixelSize{400, 200}));
}

TEST_F(Preview, ResetAllRestoresTheDefaultsWithOneRender)
{
    ORV::PreviewSettings& settings = live->settings();
    settings.brightness().setValue(1.7);
    settings.scale().setValue(250);
    settings.colour().setColor(0x336699);
    settings.centre().setPoint(Point{10, 20});

    // The count is read after the four changes above, because a parameter change renders by
    // itself. The difference of one is then the cost of the whole reset, not one render per
    // parameter.
    const std::uint64_t before = live->renderCount();
    live->onResetAll(nullptr);
    EXPECT_EQ(live->renderCount(), before + 1);
    EXPECT_EQ(settings.brightness().value(), 1.0f);
    EXPECT_EQ(settings.scale().value(), 100);
    EXPECT_EQ(settings.colour().getColor(), 0xFFFFFFu);
    EXPECT_EQ(settings.centre().getPoint(), (Point{300, 50}));
}

TEST_F(Preview, APreviewParameterChangeRendersOnce)
{
    const std::uint64_t before = live->renderCount();
    live->settings().brightness().setValue(0.5);
    EXPECT_EQ(live->renderCount(), before + 1);
}

TEST_F(Preview, SavedImageReadsBackWithThePanelsPixels)
{
    const testing_support::TempDir dir;
    ScriptedDialogs dialogs;
    dialogs.saveAnswer = (dir / "preview.png").string();
    live->savePreviewImage(nullptr);
    // A failed save reports through a message, so an empty list is checked before the file is read
    // back.
    ASSERT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.defaultNames, std::vector<std::string>{"FlarePreview.png"});

    // PNG is lossless, so the file can be held to exact pixel equality with the panel.
    ImageBuffer back;
    ASSERT_TRUE(back.loadFile(dialogs.saveAnswer->c_str(), false));
    EXPECT_TRUE(samePixels(back, shownImage(*live)));
}

TEST_F(Preview, AFailedSaveTellsTheUserWhy)
{
    const testing_support::TempDir dir;
    ScriptedDialogs dialogs;
    // The folder "missing" is never created, so the file can't be opened for writing.
    dialogs.saveAnswer = (dir / "missing" / "preview.png").string();
    live->savePreviewImage(nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("could not be saved"), std::string::npos);
}

TEST_F(Preview, AClipboardWithoutAnImageIsRefusedWithAMessage)
{
    // Has to come before GTK is initialised, which is when the accessibility bridge would be
    // started. The last argument, 0, keeps a value already set in the environment.
    setenv("NO_AT_BRIDGE", "1", 0);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run under xvfb-run";
    // Puts text alone on the clipboard, so the press finds no image; the toggle must then stay off
    // and the background empty.
    ASSERT_TRUE(setClipboardText("not a picture"));
    ScriptedDialogs dialogs;
    live->pressClipboardToggle();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"The image data on your clipboard is incompatible."});
    EXPECT_FALSE(live->clipboardToggle()->isSelected());
    EXPECT_FALSE(live->background().hasSource());
}

TEST_F(Preview, TheHostFrameBecomesTheBackgroundAndKeyBClearsIt)
{
    // A frame smaller than the panel is not enlarged, so the render shrinks to 100 x 50 until the
    // background is cleared.
    live->showHostFrame(solidImage(100, 50, 0xFF102030u));
    EXPECT_TRUE(live->imageToggle()->isSelected());
    EXPECT_EQ(live->renderSize(), (ORV::PixelSize{100, 50}));
    live->showPlainBackground();
    EXPECT_FALSE(live->imageToggle()->isSelected());
    EXPECT_FALSE(live->background().hasSource());
    EXPECT_EQ(live->renderSize(), (ORV::PixelSize{400, 200}));
}

TEST_F(Preview, HeaderRowAnswersForItsControlsAndItsFloatingColourPicker)
{
    resizePreviewPanel(*root, *live, 1000, 200); // room for the whole row
    ORV::HeaderParamRow& row = *live->headerRow();
    EXPECT_EQ(row.getSize().width, 478);
    EXPECT_EQ(row.getSize().height, 20);
    const SharedRef<VY::Param>& colour = live->settings().colourRef();
    VY::ParamGroup& group = *live->paramGroup();
    Rect bounds;
    group.getBounds(bounds);
    // The temporary image lives until the end of this full expression, so the raw pointer stays
    // valid for the whole draw.
    group.draw(bounds, solidImage(800, 100, 0).get(), Point{0, 0});

    VY::ParamCell* colourCell = nullptr;
    VY::Param* param = nullptr;
    ASSERT_TRUE(row.cellAt(Point{300, 10}, colourCell, param));
    ASSERT_EQ(param, colour.get());
    Rect cell;
    ASSERT_TRUE(row.cellRect(colourCell, cell));
    // The rectangle holds edges, not a size: x = 300 lies between 289 and 333, and the cell takes
    // the row's full height of 20.
    EXPECT_EQ(cell, (Rect{289, 0, 333, 20}));

    // Ctrl+click on the swatch floats the picker in the window's root,
    // below the group; the same click closes it. A plain click on the
    // scale opens nothing.
    const auto click = [&](Point p) {
        // Hover, press and release go to the group in the order a real pointer would send them, in
        // the group's coordinates.
        group.mouseHover(&tc.context, p, Modifiers{});
        group.mouseDown(&tc.context, p);
        group.mouseUp(&tc.context, p);
    };
    {
        // Ctrl stays down for all the clicks in this block and is given back at its closing brace.
        const HeldCtrl ctrl;
        click(Point{300, 10});
        ASSERT_NE(row.extendedEditor(), nullptr);
        EXPECT_TRUE(row.isExtendedEditorOpenFor(colour.get()));
        EXPECT_FALSE(row.isExtendedEditorOpenFor(live->settings().scaleRef().get()));
        EXPECT_EQ(row.extendedEditor()->parent(), root.get());
        Rect groupFrame;
        // The picker is a child of the root, so its top is compared with the group's bottom in
        // window coordinates.
        group.getFrameInWindow(groupFrame);
        EXPECT_EQ(row.extendedEditor()->frame().top, groupFrame.bottom + 1);
        click(Point{300, 10});
        EXPECT_EQ(row.extendedEditor(), nullptr);
        // Ctrl is still held here, but x = 190 lies left of the colour cell, which starts at 289,
        // so no picker opens.
        click(Point{190, 10});
        EXPECT_EQ(row.extendedEditor(), nullptr);
        // Left open, it goes before the pane tree: nothing is deleted twice.
        click(Point{300, 10});
        ASSERT_NE(row.extendedEditor(), nullptr);
    }
}

/// A preview rendering on its worker, outside the window.
class AsyncPreview : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        open(flareOfTypes({kQFGlowBall, kQFDisc}));
    }

    std::unique_ptr<ORV::LiveAreaController> makePreview(bool asynchronous)
    {
        auto preview = std::make_unique<ORV::LiveAreaController>(controller.get());
        // The mode is chosen before init(). The caller owns the preview, which is built over the
        // fixture's controller and must be gone before it; a local in the test body is.
        preview->asynchronous = asynchronous;
        preview->init();
        ControlPane* pane = preview->rootPane();
        // The image panel's top is the height taken by what sits above it, so adding 120 leaves
        // that many rows for the image whatever the header measures.
        const int header = preview->imagePanel()->frame().top;
        pane->setFrame(Rect{0, 0, 240, header + 120});
        pane->layoutChildren();
        return preview;
    }
};

TEST_F(AsyncPreview, ADragEndsShowingItsLastPosition)
{
    const auto worker = makePreview(true);
    // The refreshes follow one another without waiting for a result. The last position is x = 39 *
    // 5 = 195, the one the reference uses; nothing is asked of the positions in between.
    for (int x = 0; x < 40; ++x) {
        worker->settings().centre().setPoint(Point{x * 5, 30});
        worker->refresh();
    }
    const auto reference = makePreview(false);
    reference->settings().centre().setPoint(Point{195, 30});
    reference->refresh();
    const ImageBuffer expected = shownImage(*reference);
    // Without this an empty reference could match an empty worker image, and the test would pass
    // with nothing rendered.
    ASSERT_GT(expected.width(), 0);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        // No main loop runs while the test body does, so the idle call is made by hand until the
        // worker's image arrives or the 20 seconds are over.
        worker->onIdle();
        shown = samePixels(shownImage(*worker), expected);
        if (!shown) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_TRUE(shown) << "the last position never reached the panel";
}

} // namespace
