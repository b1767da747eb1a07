/*
 * Builds the preset tiles and matches each thumbnail delivery to the tile that asked for it.
 * createItem names a tile, sets its lock state and requests its picture; onThumbnail receives the
 * answer, either inside that request or later. itemBeingCreated_ links the two, standing for a
 * tile that its caller has not received yet, while later answers are looked up in the grid by
 * address.
 */
#include "editor/library/LensFlarePresetsDataSource.h"

#include "editor/library/LensFlarePresetItem.h"
#include "editor/library/LibraryPaths.h"
#include "toolkit/controls/lists/GridPane.h"

#include <memory>
#include <vector>

namespace ORV {

namespace {

constexpr Rect kNewTileFrame{0, 0, 50, 50};

// A void pointer drops the type, so the address is always taken from the DeletableGridPaneItem
// base; converting from another type in one place could make equal tiles compare as different.
const void* requesterOf(const LensFlarePresetItem* item) noexcept
{
    return static_cast<const DeletableGridPaneItem*>(item);
}

} // namespace

LensFlarePresetsDataSource::LensFlarePresetsDataSource(VY::LogChannel& log)
    : FlareDataSource(log),
      thumbnailAction_(VY::makeAction<FlareThumbnailInfo>(this, &LensFlarePresetsDataSource::onThumbnail))
{
}

ThumbnailSize LensFlarePresetsDataSource::thumbnailSize(std::int32_t inset) noexcept
{
    // The inset counts on both sides but only at the top, since the name band lies below: inset 0
    // gives 200 x 85, inset 5 gives 190 x 80.
    return ThumbnailSize{LensFlarePresetItem::kWidth - 2 * inset,
                         LensFlarePresetItem::kHeight - LensFlarePresetItem::kNameBandHeight - inset};
}

bool LensFlarePresetsDataSource::isSameItem(VY::GridPane*, VY::GridPaneItem* newItem, VY::GridPaneItem* oldItem)
{
    const auto* const made = dynamic_cast<const LensFlarePresetItem*>(newItem);
    const auto* const old = dynamic_cast<const LensFlarePresetItem*>(oldItem);
    // A tile of another type casts to null and so never counts as the same.
    return made != nullptr && old != nullptr && made->path() == old->path();
}

VY::GridPaneItem* LensFlarePresetsDataSource::createItem(const std::string& path, bool readOnly)
{
    auto item = std::make_unique<LensFlarePresetItem>(kNewTileFrame);
    std::string name;
    fileBaseName(path, name);
    item->setName(name);
    item->setPath(path);
    item->setLocked(readOnly);
    if (readOnly) {
        item->removeDeleteButton();
    } else {
        item->createDeleteButton();
        item->setDeleteAction(itemAction_);
    }

    // A thumbnail in the loader's cache arrives during the request.
    itemBeingCreated_ = item.get();
    FlareThumbnailLoader::ensureInstance().requestPresetThumbnail(path, thumbnailAction_,
                                                                  thumbnailSize(item->inset()),
                                                                  requesterOf(item.get()));
    // Later deliveries must go through the grid; a pointer kept here would outlive a destroyed
    // tile.
    itemBeingCreated_ = nullptr;
    return item.release();
}

void LensFlarePresetsDataSource::onThumbnail(FlareThumbnailInfo* info)
{
    if (info == nullptr) {
        return;
    }
    const bool creating = itemBeingCreated_ != nullptr && info->requester == requesterOf(itemBeingCreated_);
    // A tile destroyed by a reload in the meantime is no longer in the grid.
    LensFlarePresetItem* const item =
        creating ? itemBeingCreated_ : dynamic_cast<LensFlarePresetItem*>(tileOfGrid(info->requester));
    // The path is compared as well, because a new tile may have been allocated at the address of a
    // destroyed one that had asked for another file.
    if (item == nullptr || item->path() != info->path) {
        return;
    }
    if (info->problem) {
        item->setProblem(*info->problem, info->path);
    } else {
        item->setThumbnail(info->image, info->flare);
    }
    // A tile still being created has yet to be returned to the caller, so no redraw is requested
    // for it.
    if (!creating) {
        if (VY::GridPane* const shown = grid()) {
            shown->requestRedraw();
        }
    }
}

std::optional<std::string> LensFlarePresetsDataSource::filePathOf(const VY::GridPaneItem* item) const
{
    const auto* const tile = dynamic_cast<const LensFlarePresetItem*>(item);
    return tile != nullptr ? std::optional<std::string>(tile->path()) : std::nullopt;
}

} // namespace ORV
