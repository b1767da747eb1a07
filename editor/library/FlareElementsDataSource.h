#pragma once

#include "core/SharedRef.h"
#include "editor/library/FlareDataSource.h"
#include "editor/library/FlareElementWithPreview.h"
#include "editor/library/FlareThumbnailLoader.h"

#include <memory>
#include <string>
#include <vector>

namespace VY {
class TextRenderer;
}

namespace ORV {

class FlareElementPresetItem;

/// The data source of the element library: one element tile per file,
/// after the category "Built-in Elements" of the element types themselves,
/// which needs no file. A file's element is filled in from the file's first
/// element when its thumbnail arrives.
class FlareElementsDataSource final : public FlareDataSource {
public:
    static constexpr const char* kBuiltInCategory = "Built-in Elements";
    /// The size of every element thumbnail.
    static constexpr ThumbnailSize kThumbnailSize{97, 64};

    /// Sets the built-in category (every element type but 7 and 8) and the
    /// preference prefix "FlareElementExpansion".
    explicit FlareElementsDataSource(VY::LogChannel& log);

    /// Built-in tiles first in their section, then the section's files.
    bool itemAt(VY::GridPane* grid, std::int32_t section, std::int32_t index, VY::GridPaneItem*& item) override;
    /// The same file; or, for built-in tiles, the same element type.
    bool isSameItem(VY::GridPane* grid, VY::GridPaneItem* newItem, VY::GridPaneItem* oldItem) override;
    /// Makes the built-in elements and their thumbnails first.
    void load(const std::string& sharedFolder, const std::string& userFolder) override;

    void onBuiltInThumbnail(FlareThumbnailInfo* info);
    /// A file tile's delivery: its element takes the picture and the file's
    /// first element (keeping its name) and counts as loaded; a file that
    /// does not read whole gives the tile its problem instead.
    void onFileThumbnail(FlareThumbnailInfo* info);

    /// One element per type code 0 to 29, shared with the built-in tiles;
    /// empty before the first load.
    const std::vector<SharedRef<FlareElementWithPreview>>& builtInElements() const noexcept { return builtIns_; }

protected:
    VY::GridPaneItem* createItem(const std::string& path, bool readOnly) override;
    std::optional<std::string> filePathOf(const VY::GridPaneItem* item) const override;

private:
    void buildBuiltIns();

    std::vector<SharedRef<FlareElementWithPreview>> builtIns_;
    FlareElementPresetItem* itemBeingCreated_ = nullptr;
    ThumbnailAction fileThumbnailAction_;
    std::shared_ptr<VY::TextRenderer> renderer_;
};

} // namespace ORV
