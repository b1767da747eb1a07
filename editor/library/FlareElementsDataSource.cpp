/*
 * Supplies the element library's tiles from two sources: built-in element types kept in a list,
 * and preset files whose elements start as placeholders. The load builds the built-in elements
 * before the base class load, since itemAt takes built-in tiles from that list. Thumbnails come
 * back through two callbacks, which use the requester address to find the element or tile they
 * belong to. Tiles and the data source hold shared references to the same elements, so filling in
 * an element also updates its tile.
 */
#include "editor/library/FlareElementsDataSource.h"

#include "editor/library/FlareElementPresetItem.h"
#include "editor/library/LibraryPaths.h"
#include "flare/QFElementType.h"
#include "toolkit/controls/lists/GridPane.h"

#include <memory>

namespace ORV {

namespace {

/// Every element type code the editor has; 7 and 8 are never listed.
constexpr std::int32_t kElementTypeCount = 30;

// The result has 28 codes, so from position 7 on, position and code differ: position 7 holds code
// 9. Look a code up through the index rather than using the position as the code.
std::vector<std::int32_t> builtInCodes()
{
    std::vector<std::int32_t> codes;
    for (std::int32_t code = 0; code < kElementTypeCount; ++code) {
        if (code != 7 && code != 8) {
            codes.push_back(code);
        }
    }
    return codes;
}

// Converting to the base class first fixes which address stands for the tile. The request and the
// comparison in onFileThumbnail both use it, so they agree even where the base part lies at
// another offset.
const void* requesterOf(const FlareElementPresetItem* item) noexcept
{
    return static_cast<const DeletableGridPaneItem*>(item);
}

FlareElementWithPreview* elementOf(const VY::GridPaneItem* item)
{
    const auto* const tile = dynamic_cast<const FlareElementPresetItem*>(item);
    // The temporary reference ends here, but the raw pointer stays valid as long as the tile holds
    // its own reference.
    return tile != nullptr ? tile->element().get() : nullptr;
}

} // namespace

// Holding the renderer here keeps it alive while no tile exists, because the shared pointer behind
// sharedTextRenderer is weak.
FlareElementsDataSource::FlareElementsDataSource(VY::LogChannel& log)
    : FlareDataSource(log),
      fileThumbnailAction_(VY::makeAction<FlareThumbnailInfo>(this, &FlareElementsDataSource::onFileThumbnail)),
      renderer_(FlareElementPresetItem::sharedTextRenderer())
{
    index_.setBuiltInCategories({{kBuiltInCategory, builtInCodes()}});
    setPrefPrefix("FlareElementExpansion");
}

void FlareElementsDataSource::load(const std::string& sharedFolder, const std::string& userFolder)
{
    if (index_.loaded()) {
        return;
    }
    buildBuiltIns();
    FlareDataSource::load(sharedFolder, userFolder);
}

void FlareElementsDataSource::buildBuiltIns()
{
    // The elements are made once and outlive a reload, so existing built-in tiles go on sharing
    // them.
    if (!builtIns_.empty()) {
        return;
    }
    const ThumbnailAction action = VY::makeAction<FlareThumbnailInfo>(this, &FlareElementsDataSource::onBuiltInThumbnail);
    FlareThumbnailLoader& loader = FlareThumbnailLoader::ensureInstance();
    // Codes 7 and 8 get an element too, although they are not listed; this keeps the position in
    // builtIns_ equal to the code, which itemAt relies on.
    for (std::int32_t code = 0; code < kElementTypeCount; ++code) {
        SharedRef<FlareElementWithPreview> element(
            new FlareElementWithPreview(code, kThumbnailSize.width, kThumbnailSize.height));
        setElementDefaults(static_cast<std::int16_t>(code), element->record);
        // The element must be in the list before the request, because onBuiltInThumbnail searches
        // the list and runs during the call.
        builtIns_.push_back(element);
        // Answered at once.
        loader.elementThumbnail(*element, action, kThumbnailSize, element.get());
    }
}

void FlareElementsDataSource::onBuiltInThumbnail(FlareThumbnailInfo* info)
{
    if (info == nullptr) {
        return;
    }
    for (const SharedRef<FlareElementWithPreview>& element : builtIns_) {
        if (static_cast<const void*>(element.get()) == info->requester) {
            element->preview = info->image;
            element->loaded = true;
            return;
        }
    }
}

bool FlareElementsDataSource::itemAt(VY::GridPane* grid, std::int32_t section, std::int32_t index,
                                     VY::GridPaneItem*& item)
{
    const std::int32_t code = index_.builtInCodeAt(section, index);
    // A negative code means the position is not a built-in one, so the base class handles it as a
    // file.
    if (code < 0) {
        return FlareDataSource::itemAt(grid, section, index, item);
    }
    if (static_cast<std::size_t>(code) >= builtIns_.size()) {
        return false;
    }
    auto tile = std::make_unique<FlareElementPresetItem>(builtIns_[static_cast<std::size_t>(code)]);
    tile->setLocked(true);
    tile->removeDeleteButton();
    tile->setDraggable(true);
    // Ownership of the tile passes to the caller through the raw pointer.
    item = tile.release();
    return true;
}

bool FlareElementsDataSource::isSameItem(VY::GridPane*, VY::GridPaneItem* newItem, VY::GridPaneItem* oldItem)
{
    const FlareElementWithPreview* const made = elementOf(newItem);
    const FlareElementWithPreview* const old = elementOf(oldItem);
    if (made == nullptr || old == nullptr) {
        return false;
    }
    if (!made->path.empty()) {
        return made->path == old->path;
    }
    // The old tile must have no path either; otherwise a file whose first element has the same
    // type would pass for the built-in tile.
    return old->path.empty() && made->type == old->type;
}

VY::GridPaneItem* FlareElementsDataSource::createItem(const std::string& path, bool readOnly)
{
    // Type 0 is only a placeholder; onFileThumbnail replaces type and record once the file's first
    // element is known.
    SharedRef<FlareElementWithPreview> element(
        new FlareElementWithPreview(0, kThumbnailSize.width, kThumbnailSize.height));
    fileBaseName(path, element->name);
    element->path = path;

    auto item = std::make_unique<FlareElementPresetItem>(element);
    item->setLocked(readOnly);
    if (readOnly) {
        item->removeDeleteButton();
    } else {
        item->createDeleteButton();
    }
    item->setDraggable(true);
    item->setDeleteAction(itemAction_);

    // A thumbnail may be delivered during the request, when the tile is not yet in the grid and a
    // search there could not find it. This pointer lets onFileThumbnail recognise it, and is
    // cleared before the tile is handed out.
    itemBeingCreated_ = item.get();
    FlareThumbnailLoader::ensureInstance().requestPresetThumbnail(path, fileThumbnailAction_, kThumbnailSize,
                                                                  requesterOf(item.get()));
    itemBeingCreated_ = nullptr;
    return item.release();
}

void FlareElementsDataSource::onFileThumbnail(FlareThumbnailInfo* info)
{
    if (info == nullptr) {
        return;
    }
    const bool creating = itemBeingCreated_ != nullptr && info->requester == requesterOf(itemBeingCreated_);
    FlareElementPresetItem* const item =
        creating ? itemBeingCreated_ : dynamic_cast<FlareElementPresetItem*>(tileOfGrid(info->requester));
    FlareElementWithPreview* const element = item != nullptr ? item->element().get() : nullptr;
    // The path must match as well as the address, so a delivery for another file does not fill
    // this element.
    if (element == nullptr || element->path != info->path) {
        return;
    }
    if (info->problem) {
        // The element stays a placeholder: it is never added or exported.
        item->setProblem(*info->problem, info->path);
    } else if (info->flare) {
        element->preview = info->image;
        element->loaded = true;
        ElementList elements;
        storeTo(*info->flare, elements, false);
        // A flare without elements still counts as loaded and keeps the placeholder's type and
        // record.
        if (!elements.empty()) {
            element->type = elements.front().type;
            element->record = elements.front().record;
        }
    } else {
        return;
    }
    // During creation the tile has not been handed out yet, so there is nothing on screen to
    // refresh.
    if (!creating) {
        if (VY::GridPane* const shown = grid()) {
            shown->requestRedraw();
        }
    }
}

std::optional<std::string> FlareElementsDataSource::filePathOf(const VY::GridPaneItem* item) const
{
    const FlareElementWithPreview* const element = elementOf(item);
    // A built-in tile yields an empty path, whereas an item of another kind yields no value at
    // all.
    return element != nullptr ? std::optional<std::string>(element->path) : std::nullopt;
}

} // namespace ORV
