#pragma once

#include "editor/library/FlareDataSource.h"
#include "editor/library/FlareThumbnailLoader.h"

#include <string>

namespace ORV {

class LensFlarePresetItem;

/// The data source of the lens-flare preset library: one preset tile per
/// file, its thumbnail and flare taken from the thumbnail loader.
class LensFlarePresetsDataSource final : public FlareDataSource {
public:
    explicit LensFlarePresetsDataSource(VY::LogChannel& log);

    /// The same file.
    bool isSameItem(VY::GridPane* grid, VY::GridPaneItem* newItem, VY::GridPaneItem* oldItem) override;

    /// A thumbnail delivery: the tile that asked gets the picture and the
    /// flare (or, for a file that does not read whole, its problem), when
    /// it is still in the grid and still shows that file.
    void onThumbnail(FlareThumbnailInfo* info);

    /// The size a preset tile's thumbnail is asked for.
    static ThumbnailSize thumbnailSize(std::int32_t inset) noexcept;

protected:
    VY::GridPaneItem* createItem(const std::string& path, bool readOnly) override;
    std::optional<std::string> filePathOf(const VY::GridPaneItem* item) const override;

private:
    ThumbnailAction thumbnailAction_;
    LensFlarePresetItem* itemBeingCreated_ = nullptr;
};

} // namespace ORV
