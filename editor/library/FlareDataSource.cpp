/*
 * Feeds a library grid from the file index and rebuilds the grid when the index reports a change.
 * numberOfSections records the grid that asks, so before its first call a load or filter change
 * updates the index alone. Tiles come from the subclass through createItem and are not listed
 * here: finding one means walking the grid's present content.
 */
#include "editor/library/FlareDataSource.h"

#include "editor/library/DeletableGridPaneItem.h"
#include "toolkit/controls/buttons/Twirly.h"
#include "toolkit/controls/lists/GridContentHolder.h"
#include "toolkit/controls/lists/GridPane.h"

#include <utility>

namespace ORV {

std::int32_t FlareDataSource::numberOfSections(VY::GridPane* grid)
{
    grid_ = PaneRef<VY::GridPane>(grid);
    return index_.sectionCount();
}

bool FlareDataSource::titleForSection(VY::GridPane*, std::int32_t section, std::string& title)
{
    return index_.titleForSection(section, title);
}

bool FlareDataSource::isSectionExpanded(VY::GridPane*, std::int32_t section)
{
    return index_.isSectionExpanded(section);
}

std::int32_t FlareDataSource::numberOfItemsInSection(VY::GridPane*, std::int32_t section)
{
    return index_.itemCount(section);
}

bool FlareDataSource::itemAt(VY::GridPane*, std::int32_t section, std::int32_t index, VY::GridPaneItem*& item)
{
    const FlareFileEntry* const entry = index_.fileAt(section, index);
    if (entry == nullptr) {
        return false;
    }
    // Copied: making the tile may deliver a cached thumbnail, whose receiver
    // must not see the index change under it.
    const FlareFileEntry file = *entry;
    item = createItem(file.path, file.readOnly);
    return item != nullptr;
}

void FlareDataSource::load(const std::string& sharedFolder, const std::string& userFolder)
{
    if (index_.load(sharedFolder, userFolder)) {
        reloadGrid();
    }
}

void FlareDataSource::reload()
{
    if (index_.reload()) {
        reloadGrid();
    }
}

void FlareDataSource::setItemAction(const EventAction& action)
{
    itemAction_ = action;
}

void FlareDataSource::onSectionToggled(VY::ControlEventInfo* info)
{
    auto* const section = info != nullptr ? dynamic_cast<VY::CategorizedContentHolder*>(info->sender) : nullptr;
    if (section == nullptr) {
        return;
    }
    // The state is read from the twirly rather than flipped here, so the index follows what is
    // shown. A section without a twirly counts as open.
    const bool open = section->twirly() == nullptr || section->twirly()->isOpen();
    index_.setSectionExpanded(section->sectionIndex, open);
}

void FlareDataSource::setFilter(const std::string& text)
{
    if (index_.setFilter(text)) {
        reloadGrid();
    }
}

void FlareDataSource::setFilterQuietly(const std::string& text)
{
    // While setFilter runs, the empty reference makes reloadGrid return at once; the index still
    // takes the filter, and the recorded grid is put back afterwards.
    PaneRef<VY::GridPane> detached = std::exchange(grid_, PaneRef<VY::GridPane>());
    setFilter(text);
    grid_ = detached;
}

void FlareDataSource::getCategoryNames(std::vector<std::string>& names)
{
    index_.getCategoryNames(names);
}

void FlareDataSource::setPrefPrefix(const std::string& prefix)
{
    index_.setPrefPrefix(prefix);
}

VY::GridPaneItem* FlareDataSource::createItem(const std::string&, bool)
{
    // Null makes itemAt answer false, so the base class alone offers no tiles.
    return nullptr;
}

void FlareDataSource::reloadGrid()
{
    VY::GridPane* const grid = grid_.get();
    if (grid == nullptr) {
        return;
    }
    // Rebuilding runs code outside this class, which may destroy the grid, so it is redrawn only
    // if it is still alive.
    const PaneRef<VY::GridPane> alive(grid);
    grid->reload();
    if (alive.alive()) {
        grid->requestRedraw();
    }
}

void FlareDataSource::selectItemForPath(const std::string& path)
{
    VY::GridPane* const shown = grid();
    if (shown == nullptr || shown->content() == nullptr) {
        return;
    }
    std::vector<VY::GridPaneItem*> items;
    shown->content()->collectItems(items);
    for (VY::GridPaneItem* item : items) {
        // An item of another kind has no path, and an unset optional equals no string, not even an
        // empty one.
        if (filePathOf(item) == path) {
            shown->selectItem(item);
            // Leaving at once matters: selecting may run actions that rebuild the grid, after
            // which the pointers in `items` no longer hold.
            return;
        }
    }
}

// The requester is only compared as an address and never used as an object, since the tile that
// made the request may be gone by now.
DeletableGridPaneItem* FlareDataSource::tileOfGrid(const void* requester) const
{
    VY::GridPane* const grid = grid_.get();
    if (grid == nullptr || grid->content() == nullptr || requester == nullptr) {
        return nullptr;
    }
    std::vector<VY::GridPaneItem*> items;
    grid->content()->collectItems(items);
    for (VY::GridPaneItem* item : items) {
        auto* const tile = dynamic_cast<DeletableGridPaneItem*>(item);
        if (tile != nullptr && static_cast<const void*>(tile) == requester) {
            return tile;
        }
    }
    return nullptr;
}

} // namespace ORV
