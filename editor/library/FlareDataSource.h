#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/library/FlareLibraryIndex.h"
#include "toolkit/controls/lists/GridPaneDataSource.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/ControlPane.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VY {
class GridPane;
class LogChannel;
} // namespace VY

namespace ORV {

class DeletableGridPaneItem;

/// What a library grid shows: the library's folders read into categories
/// (one titled section each, one tile per file), filtered by name, with
/// the sections' open states remembered. Subclasses make the tiles and
/// give them their thumbnails. UI thread only.
class FlareDataSource : public VY::GridPaneDataSource {
public:
    using EventAction = SharedRef<VY::ActionType<VY::ControlEventInfo>>;

    /// Log lines go to `log`, the owning pane's channel ("Presets" or
    /// "Elements"), which must outlive the source.
    explicit FlareDataSource(VY::LogChannel& log) : log_(log), index_(log) {}

    /// Records `grid` as the grid this source feeds.
    std::int32_t numberOfSections(VY::GridPane* grid) override;
    /// The category name, with " (n)" for n > 0 items.
    bool titleForSection(VY::GridPane* grid, std::int32_t section, std::string& title) override;
    bool isSectionExpanded(VY::GridPane* grid, std::int32_t section) override;
    std::int32_t numberOfItemsInSection(VY::GridPane* grid, std::int32_t section) override;
    /// A tile for the section's file at `index` (after its built-ins).
    bool itemAt(VY::GridPane* grid, std::int32_t section, std::int32_t index, VY::GridPaneItem*& item) override;

    /// Reads the library the first time and rebuilds the grid; nothing
    /// while loaded.
    virtual void load(const std::string& sharedFolder, const std::string& userFolder);
    /// Reads the same folders again, when loaded, and rebuilds the grid.
    virtual void reload();
    /// The delete action of tiles made from now on.
    virtual void setItemAction(const EventAction& action);
    /// The grid's section-toggled action: remembers the section's state.
    virtual void onSectionToggled(VY::ControlEventInfo* info);
    /// A new name filter reloads; the same one does nothing.
    virtual void setFilter(const std::string& text);
    /// setFilter without rebuilding the grid.
    virtual void setFilterQuietly(const std::string& text);
    /// Appends the category names in section order.
    virtual void getCategoryNames(std::vector<std::string>& names);
    virtual void setPrefPrefix(const std::string& prefix);
    /// Selects (and scrolls to) the grid's tile of that file, if any.
    void selectItemForPath(const std::string& path);

    const FlareLibraryIndex& index() const noexcept { return index_; }
    /// The grid last recorded, or null (also once it is destroyed).
    VY::GridPane* grid() const noexcept { return grid_.get(); }

protected:
    /// A new tile for a library file, or null (nothing in the base).
    virtual VY::GridPaneItem* createItem(const std::string& path, bool readOnly);
    /// The file a tile of this source shows; nothing for any other item.
    virtual std::optional<std::string> filePathOf(const VY::GridPaneItem* item) const = 0;
    /// Rebuilds and redraws the grid, when there is one.
    void reloadGrid();
    /// The grid's tile at the address a thumbnail request was made with,
    /// or null when the grid holds no such tile now.
    DeletableGridPaneItem* tileOfGrid(const void* requester) const;

    VY::LogChannel& log_;
    FlareLibraryIndex index_;
    PaneRef<VY::GridPane> grid_;
    EventAction itemAction_;
};

} // namespace ORV
