/*
 * Checks the library's preset and element tiles by drawing them into memory buffers and reading
 * the pixels back, and by firing events at their delete button. Two factories build both kinds
 * behind the same base pointer, fitted to size and either locked or carrying a delete cross, so
 * one table can run the same checks on each. WithLock opens a way to draw the lock icon alone,
 * which lets its position be measured without the rest of the tile. The blend table and the icons
 * are loaded once, before the first test.
 */
#include "editor/library/DeletableGridPaneItem.h"
#include "editor/library/FlareElementPresetItem.h"
#include "editor/library/FlareElementWithPreview.h"
#include "editor/library/LensFlarePresetItem.h"
#include "toolkit/controls/buttons/ImagePushButton.h"
#include "toolkit/graphics/BlendTable.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/ImageResource.h"
#include "toolkit/panes/ControlEventInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ORV::DeletableGridPaneItem;

class LibraryTiles : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        initBlendTable();
        DeletableGridPaneItem::loadIcons();
    }
    void SetUp() override
    {
        // A fatal failure here skips the test body, so the tests can use the icons without
        // checking for null again.
        ASSERT_NE(DeletableGridPaneItem::lockIcon(), nullptr) << "the generated icons are missing";
        ASSERT_NE(DeletableGridPaneItem::deleteIcon(), nullptr);
    }
};

/// Draws the lock icon alone, as the tiles do at the end of their drawing.
class LockDrawer {
public:
    virtual ~LockDrawer() = default;
    virtual void drawLock(const Rect& localRect, ImageBuffer& buffer) = 0;
};

// Joins a tile class with LockDrawer, which is otherwise unrelated to it. A helper that holds only
// a DeletableGridPaneItem can then reach drawLock by dynamic_cast, whichever kind of tile it is.
template <typename Tile>
class WithLock final : public Tile, public LockDrawer {
public:
    using Tile::Tile;
    void drawLock(const Rect& localRect, ImageBuffer& buffer) override
    {
        // The base class depends on the template parameter, so without this-> the compiler would
        // not look for the name there.
        this->drawLockIcon(localRect, buffer, Point{0, 0});
    }
};

std::unique_ptr<DeletableGridPaneItem> presetTile(bool locked)
{
    // The 50 by 50 frame is only a starting value; sizeToFit turns it into the 200 by 110 that the
    // table below expects.
    auto tile = std::make_unique<WithLock<ORV::LensFlarePresetItem>>(Rect{0, 0, 50, 50});
    tile->sizeToFit();
    tile->setName("Warp");
    tile->setLocked(locked);
    // A locked tile gets no cross, so deleteButton() stays null for it.
    if (!locked) {
        tile->createDeleteButton();
    }
    return tile;
}

std::unique_ptr<DeletableGridPaneItem> elementTile(bool locked)
{
    SharedRef<ORV::FlareElementWithPreview> element(new ORV::FlareElementWithPreview(0, 97, 64));
    auto tile = std::make_unique<WithLock<ORV::FlareElementPresetItem>>(element);
    tile->sizeToFit();
    tile->setLocked(locked);
    if (!locked) {
        tile->createDeleteButton();
    }
    return tile;
}

/// A buffer of the given size, every pixel 0.
ImageBuffer cleared(int width, int height)
{
    ImageBuffer buffer;
    buffer.allocate(width, height, false);
    // Zero is the value that lockArea takes to mean untouched, so the buffer must hold nothing
    // else before drawing.
    buffer.fill(0);
    return buffer;
}

/// The tile drawn alone at the origin of a buffer of its size.
ImageBuffer drawn(DeletableGridPaneItem& tile)
{
    const Rect frame = tile.frame();
    ImageBuffer buffer = cleared(frame.width(), frame.height());
    tile.draw(Rect{0, 0, frame.width(), frame.height()}, &buffer, Point{0, 0});
    return buffer;
}

/// The smallest rectangle holding every pixel the tile's lock icon
/// touches when drawn alone.
Rect lockArea(DeletableGridPaneItem& tile)
{
    const Rect frame = tile.frame();
    ImageBuffer a = cleared(frame.width(), frame.height());
    // Works only on tiles made by presetTile or elementTile; a tile without LockDrawer would make
    // this cast throw.
    dynamic_cast<LockDrawer&>(tile).drawLock(Rect{0, 0, frame.width(), frame.height()}, a);
    // Starts inside out, with left and top at their largest and right and bottom at 0, so the
    // first touched pixel sets all four sides. With no touched pixel it stays that way and counts
    // as empty.
    Rect area{a.width(), a.height(), 0, 0};
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != 0) {
                // Right and bottom are exclusive: a single pixel at 5, 7 gives the rectangle 5, 7,
                // 6, 8.
                area = Rect{std::min(area.left, x), std::min(area.top, y), std::max(area.right, x + 1),
                            std::max(area.bottom, y + 1)};
            }
        }
    }
    return area;
}

TEST_F(LibraryTiles, LockAndCrossSitAtTheTopRightCornerMovedByTheIconOffset)
{
    struct Case {
        const char* kind;
        std::unique_ptr<DeletableGridPaneItem> (*make)(bool);
        Rect size;
        Point lock;      // the lock icon's top-left in the tile
        Point crossRight; // the cross's top-right corner
    };
    // The preset's cross ends at the tile's right edge, 200. The element's ends at 104 in a tile
    // 106 wide, and it sits 3 pixels lower.
    const Case cases[] = {
        {"preset", presetTile, Rect{0, 0, 200, 110}, Point{182, 2}, Point{200, 2}},
        {"element", elementTile, Rect{0, 0, 106, 86}, Point{86, 5}, Point{104, 5}},
    };
    const Rect icon = DeletableGridPaneItem::lockIcon()->buffer()->bounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto locked = c.make(true);
        const auto open = c.make(false);
        EXPECT_EQ(locked->frame(), c.size);
        EXPECT_EQ(locked->deleteButton(), nullptr);
        ASSERT_NE(open->deleteButton(), nullptr);
        const Rect cross = open->deleteButton()->frame();
        EXPECT_EQ(cross.width(), 16);
        EXPECT_EQ((Point{cross.right, cross.top}), c.crossRight);

        // Asking an unlocked tile to draw its lock must leave every pixel alone.
        EXPECT_TRUE(lockArea(*open).isEmpty());
        const Rect lock = lockArea(*locked);
        // Has to stop the test here: the inside-out rectangle of an undrawn icon would pass all
        // four bounds below.
        ASSERT_FALSE(lock.isEmpty());
        // The icon may have transparent pixels at its edges, so the touched area must lie within
        // the icon's rectangle but need not fill it.
        EXPECT_GE(lock.left, c.lock.x);
        EXPECT_GE(lock.top, c.lock.y);
        EXPECT_LE(lock.right, c.lock.x + icon.width());
        EXPECT_LE(lock.bottom, c.lock.y + icon.height());
    }
}

TEST_F(LibraryTiles, TheCrossStaysInTheCornerWhenTheTileMoves)
{
    const auto tile = presetTile(false);
    // Same size at a new place. The cross is positioned in the tile's own coordinates, so its
    // corner stays at 200, 2 and does not become 500, 42.
    tile->setFrame(Rect{300, 40, 500, 150});
    const Rect cross = tile->deleteButton()->frame();
    EXPECT_EQ((Point{cross.right, cross.top}), Point(200, 2));
}

TEST_F(LibraryTiles, OnlyUnlockedTilesAreDeletable)
{
    const auto first = presetTile(true);
    const auto mine = presetTile(false);
    const auto builtIn = elementTile(true);
    std::vector<DeletableGridPaneItem*> out;
    // The list holds plain pointers; the tiles stay owned by the three locals, which outlive it.
    DeletableGridPaneItem::collectDeletable({first.get(), mine.get(), builtIn.get()}, out);
    EXPECT_EQ(out, std::vector<DeletableGridPaneItem*>{mine.get()});
}

TEST_F(LibraryTiles, TheCrossRunsItsActionOncePerClickWhicheverWayItWasBound)
{
    struct Counter {
        void count(VY::ControlEventInfo*) { ++runs; }
        int runs = 0;
    };
    // Setting an action must reach a cross that already exists, and creating a cross must pick up
    // an action set earlier.
    for (const bool actionFirst : {true, false}) {
        SCOPED_TRACE(actionFirst ? "action, then cross" : "cross, then action");
        // The action points to this counter, which is declared before the tile and so is destroyed
        // after it.
        Counter counter;
        const auto action = VY::makeAction<VY::ControlEventInfo>(&counter, &Counter::count);
        auto tile = std::make_unique<ORV::LensFlarePresetItem>(Rect{0, 0, 200, 110});
        tile->setLocked(false);
        if (actionFirst) {
            tile->setDeleteAction(action);
            tile->createDeleteButton();
        } else {
            tile->createDeleteButton();
            tile->setDeleteAction(action);
        }
        VY::ControlEventInfo event;
        event.sender = tile->deleteButton();
        // One click arrives as three events. All of them are offered to the button, yet the action
        // may run for only one, so the count must be 1 and not 3.
        for (const std::uint32_t id : {VY::kEventPressed, VY::kEventReleased, VY::kEventClicked}) {
            event.eventId = id;
            tile->deleteButton()->fireEventIfBound(event);
        }
        EXPECT_EQ(counter.runs, 1);
    }
}

TEST_F(LibraryTiles, AnElementTileBeingDraggedIsPaintedFaintly)
{
    const auto tile = elementTile(false);
    const ImageBuffer normal = drawn(*tile);
    ImageBuffer drag = cleared(106, 86);
    tile->drawDragImage(Rect{0, 0, 106, 86}, &drag, Point{0, 0});
    // The drag state must be over once the call returns.
    EXPECT_FALSE(tile->isDrawingDragImage());
    // A pixel of the fill beside the preview: opaque 0x505050 on the tile,
    // a quarter opaque in the drag image.
    EXPECT_EQ(normal.pixel(1, 40), 0xFF505050u);
    // Alpha is the top byte. A quarter of 255 is about 64, and the bounds accept 1 to 127, so
    // rounding in the blending does not matter.
    const std::uint32_t alpha = drag.pixel(1, 40) >> 24;
    EXPECT_GT(alpha, 0u);
    EXPECT_LT(alpha, 0x80u);
}

/// How many pixels of `image` are exactly `colour` (opaque).
int pixelsOfColour(const ImageBuffer& image, std::uint32_t colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The pixel's own alpha is overwritten with 0xFF before comparing, so the colour
            // passed in must have 0xFF on top or nothing can match.
            count += (image.pixel(x, y) | 0xFF000000u) == colour ? 1 : 0;
        }
    }
    return count;
}

TEST_F(LibraryTiles, ATileWhoseFileDoesNotReadWholeSaysDamagedInsteadOfLoading)
{
    struct Case {
        const char* kind;
        std::unique_ptr<DeletableGridPaneItem> (*make)(bool);
        std::uint32_t loading; // the colour of "Loading..."
    };
    const Case cases[] = {{"preset", presetTile, 0xFF434343u}, {"element", elementTile, 0xFF2F2F2Fu}};
    const ORV::FlareFileProblem problem{ORV::FlareFileProblem::Kind::NotAFlare, "it has no flare header"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto tile = c.make(false);
        const ImageBuffer waiting = drawn(*tile);
        // The counts are only compared with zero, so the test does not depend on glyph shapes or
        // text size.
        EXPECT_GT(pixelsOfColour(waiting, c.loading), 0);
        EXPECT_EQ(pixelsOfColour(waiting, 0xFFC0504Du), 0);

        // The same tile is drawn again, so the problem has to take the place of the loading text,
        // not be added to it.
        tile->setProblem(problem, "/library/Custom/Warm/Broken.qfp");
        const ImageBuffer damaged = drawn(*tile);
        EXPECT_EQ(pixelsOfColour(damaged, c.loading), 0);
        EXPECT_GT(pixelsOfColour(damaged, 0xFFC0504Du), 0);
        std::string tip;
        ASSERT_TRUE(tile->getTooltip(Point{50, 50}, tip));
        // Only the last component of the path and the kind of problem reach the tip; the detail
        // text does not.
        EXPECT_EQ(tip, "Broken.qfp is not a flare preset");
        ASSERT_TRUE(tile->problem());
        EXPECT_EQ(*tile->problem(), problem);
    }
}

} // namespace
