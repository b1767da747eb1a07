/*
 * Drives the preset and element data sources over a temporary library tree and checks the
 * sections, tiles and thumbnails that come out. The grid tests hand a source to the grid, reload
 * the grid and then load the source's shared and user folders, after which the tiles can be read
 * back. Flares and thumbnails come from one shared loader and reach the tiles only once its
 * requests are finished, so a test can look at a tile before and after. The last test leaves the
 * grid out and compares tiles through the source directly.
 */
#include "LibraryTree.h"

#include "core/Logger.h"
#include "editor/GridTiles.h"
#include "editor/library/FlareElementPresetItem.h"
#include "editor/library/FlareElementsDataSource.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/LensFlarePresetItem.h"
#include "editor/library/LensFlarePresetsDataSource.h"
#include "flare/QFElementType.h"
#include "support/ScopedEnv.h"
#include "toolkit/controls/ControlsTestSupport.h"
#include "toolkit/controls/lists/GridContentHolder.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/graphics/BlendTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using librarytest::writePreset;

/// A grid in a window-less root, fed by a library source over a temporary
/// tree, with preferences in a folder of their own.
class LibrarySources : public testing::Test {
protected:
    void SetUp() override
    {
        initBlendTable();
        auto owned = std::make_unique<VY::GridPane>(Rect{0, 0, 670, 400});
        grid = owned.get();
        grid->createContent();
        // The root takes the pane over here, so `grid` is only a borrowed pointer, good for as
        // long as `fixture` lives.
        fixture.root.addChild(owned.release(), false);
    }
    // The loader is a shared instance that would outlive the test and carry its state into the
    // next one. TearDown runs before the members are destroyed, so the loader goes while the grid
    // and the temporary folders still exist.
    void TearDown() override { ORV::FlareThumbnailLoader::destroyInstance(); }

    template <typename Tile>
    std::vector<Tile*> tiles() const
    {
        return editortest::gridTiles<Tile>(grid);
    }
    // Asks the source itself, not the grid, for its titles in section order.
    std::vector<std::string> titles(VY::GridPaneDataSource& source) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < source.numberOfSections(grid); ++i) {
            std::string title;
            source.titleForSection(grid, i, title);
            out.push_back(title);
        }
        return out;
    }
    static void deliverThumbnails()
    {
        ORV::FlareThumbnailLoader::ensureInstance().finishAllRequests();
    }

    testing_support::TempDir config;
    // Declared after `config`, whose path it needs, and before the members below, so that they are
    // built with the variable already set. Destruction runs the other way: the variable is
    // restored before the folder goes.
    testing_support::ScopedEnv configHome{"XDG_CONFIG_HOME", config.string()};
    librarytest::LibraryTree tree;
    controls_testing::RootFixture fixture{Rect{0, 0, 800, 600}};
    VY::GridPane* grid = nullptr;
    VY::LogChannel& log = VY::Logger::instance().getChannel("Presets");
};

TEST_F(LibrarySources, PresetTilesAreLockedInTheSharedFolderAndTakeTheirThumbnailsWhenTheyArrive)
{
    writePreset(tree.sharedPresets() / "Sci-Fi/Warp.qfp", 2);
    writePreset(tree.sharedPresets() / "Warp2.qfp");
    writePreset(tree.userPresets() / "Custom/Sci-Fi/Mine.qfp", 3);
    // The raw pointer is kept for calling the source later; the grid's reference on the next line
    // is what keeps it alive.
    auto* source = new ORV::LensFlarePresetsDataSource(log);
    grid->dataSource = SharedRef<VY::GridPaneDataSource>(source);
    grid->reload();
    source->load(tree.sharedPresets().string(), tree.userPresets().string());

    // Warp2 lies directly in the shared folder and counts under Presets. The shared Sci-Fi folder
    // and the user's Custom/Sci-Fi merge into one section, Warp plus Mine, hence 2.
    EXPECT_EQ(titles(*source), (std::vector<std::string>{"Presets (1)", "Sci-Fi (2)"}));
    std::vector<ORV::LensFlarePresetItem*> shown = tiles<ORV::LensFlarePresetItem>();
    ASSERT_EQ(shown.size(), 3u);
    for (ORV::LensFlarePresetItem* tile : shown) {
        SCOPED_TRACE(tile->path());
        const bool mine = tile->name() == "Mine";
        EXPECT_EQ(tile->isLocked(), !mine);
        EXPECT_EQ(tile->deleteButton() != nullptr, mine);
        EXPECT_FALSE(tile->isDraggable());
        EXPECT_EQ(tile->frame().width(), 200);
        // Nothing has been delivered yet, so a tile must cope with having no flare.
        EXPECT_FALSE(tile->flare());
    }

    deliverThumbnails();
    for (ORV::LensFlarePresetItem* tile : tiles<ORV::LensFlarePresetItem>()) {
        SCOPED_TRACE(tile->path());
        ASSERT_TRUE(tile->flare());
        // The counts are those given to writePreset: 3 for Mine, 2 for Warp, and its default of 1
        // for Warp2. A flare handed to the wrong tile would show up here.
        EXPECT_EQ(tile->flare()->count, tile->name() == "Mine" ? 3 : tile->name() == "Warp" ? 2 : 1);
        ASSERT_TRUE(tile->thumbnail());
        EXPECT_EQ(tile->thumbnail()->width(), 200);
        EXPECT_EQ(tile->thumbnail()->height(), 85);
    }

    // Cached now: the next tiles have theirs as soon as they are made.
    source->reload();
    // No delivery happens between the reload and this loop, so a flare found here was there when
    // its tile was made.
    for (ORV::LensFlarePresetItem* tile : tiles<ORV::LensFlarePresetItem>()) {
        EXPECT_TRUE(tile->flare()) << tile->path();
    }
}

TEST_F(LibrarySources, AThumbnailForATileAReloadDestroyedIsDropped)
{
    writePreset(tree.userPresets() / "Custom/Sci-Fi/Mine.qfp");
    auto* source = new ORV::LensFlarePresetsDataSource(log);
    grid->dataSource = SharedRef<VY::GridPaneDataSource>(source);
    grid->reload();
    source->load(tree.sharedPresets().string(), tree.userPresets().string());
    ASSERT_EQ(ORV::FlareThumbnailLoader::ensureInstance().queuedRequests(), 1u);
    // The reload comes while the request is still queued, so the tile that asked is gone by the
    // time it finishes. Finishing it must not touch that tile, and the one that replaced it must
    // still get its flare.
    source->reload();
    deliverThumbnails();
    const std::vector<ORV::LensFlarePresetItem*> shown = tiles<ORV::LensFlarePresetItem>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown.front()->flare());
}

TEST_F(LibrarySources, BuiltInElementsComeFirstSharedLockedAndDraggable)
{
    writePreset(tree.userElements() / "Custom/Ring.qfp");
    writePreset(tree.userElements() / "Custom/Built-in Elements/Extra.qfp");
    VY::LogChannel& elements = VY::Logger::instance().getChannel("Elements");
    auto* source = new ORV::FlareElementsDataSource(elements);
    grid->dataSource = SharedRef<VY::GridPaneDataSource>(source);
    grid->reload();
    source->load(tree.sharedElements().string(), tree.userElements().string());

    // The first section's 29 are 28 built-in tiles plus the user's Extra. There are 30 built-in
    // elements, but types 7 and 8 get no tile. With Ring in Custom, the grid shows 28 + 1 + 1 = 30
    // tiles, which matches the number of built-ins only by chance.
    EXPECT_EQ(titles(*source), (std::vector<std::string>{"Built-in Elements (29)", "Custom (1)"}));
    ASSERT_EQ(source->builtInElements().size(), 30u);
    std::vector<ORV::FlareElementPresetItem*> shown = tiles<ORV::FlareElementPresetItem>();
    ASSERT_EQ(shown.size(), 30u);
    for (std::size_t i = 0; i < 28; ++i) {
        const SharedRef<ORV::FlareElementWithPreview> element = shown[i]->element();
        SCOPED_TRACE(element->type);
        EXPECT_TRUE(shown[i]->isLocked());
        EXPECT_TRUE(shown[i]->isDraggable());
        EXPECT_EQ(shown[i]->deleteButton(), nullptr);
        EXPECT_TRUE(element->loaded);
        EXPECT_TRUE(element->path.empty());
        // The built-in list is indexed by type, while tile positions skip two types, so the lookup
        // goes through the element's type and not through `i`. The tile must share the source's
        // own element, not hold a copy.
        EXPECT_EQ(element.get(), source->builtInElements()[static_cast<std::size_t>(element->type)].get());
        EXPECT_NE(element->type, 7);
        EXPECT_NE(element->type, 8);
    }
    // The user's folder of the built-ins' name follows them in their section.
    EXPECT_EQ(shown[28]->element()->path, (tree.userElements() / "Custom/Built-in Elements/Extra.qfp").string());
    // Ring is the last tile, in the Custom section. Its display name is there before the file has
    // been read; `loaded` turns true only with delivery.
    ORV::FlareElementPresetItem* ring = shown[29];
    EXPECT_FALSE(ring->isLocked());
    EXPECT_TRUE(ring->isDraggable());
    EXPECT_NE(ring->deleteButton(), nullptr);
    EXPECT_EQ(ring->element()->displayName(), "Ring");
    EXPECT_FALSE(ring->element()->loaded);

    deliverThumbnails();
    // The tile is fetched again instead of trusting the pointer from before the delivery.
    ring = tiles<ORV::FlareElementPresetItem>()[29];
    ASSERT_TRUE(ring->element()->loaded);
    EXPECT_EQ(ring->element()->type, kQFGlowBall);
    EXPECT_EQ(ring->element()->name, "Ring");
}

TEST_F(LibrarySources, TheSameElementTileIsTheSameFileOrTheSameBuiltInType)
{
    VY::LogChannel& elements = VY::Logger::instance().getChannel("Elements");
    ORV::FlareElementsDataSource source(elements);
    source.load(tree.sharedElements().string(), tree.userElements().string());
    // Each call makes a new tile around the source's own element, so two calls with the same type
    // give different tiles that must still compare equal.
    const auto builtIn = [&source](int type) {
        return std::make_unique<ORV::FlareElementPresetItem>(source.builtInElements()[static_cast<std::size_t>(type)]);
    };
    const auto file = [](int type, const char* path) {
        SharedRef<ORV::FlareElementWithPreview> element(new ORV::FlareElementWithPreview(type, 97, 64));
        element->path = path;
        return std::make_unique<ORV::FlareElementPresetItem>(element);
    };
    // The grid argument is null throughout, so the answer has to come from the two tiles alone.
    EXPECT_TRUE(source.isSameItem(nullptr, builtIn(3).get(), builtIn(3).get()));
    EXPECT_FALSE(source.isSameItem(nullptr, builtIn(3).get(), builtIn(4).get()));
    // The type is 3 on both sides, but only one has a path: a file never equals a built-in,
    // whichever comes first.
    EXPECT_FALSE(source.isSameItem(nullptr, builtIn(3).get(), file(3, "/a.qfp").get()));
    EXPECT_FALSE(source.isSameItem(nullptr, file(3, "/a.qfp").get(), builtIn(3).get()));
    // For files the path alone decides: types 3 and 5 with one path are the same item, while type
    // 3 with two paths is not.
    EXPECT_TRUE(source.isSameItem(nullptr, file(3, "/a.qfp").get(), file(5, "/a.qfp").get()));
    EXPECT_FALSE(source.isSameItem(nullptr, file(3, "/a.qfp").get(), file(3, "/b.qfp").get()));
}

} // namespace
