#pragma once

#include <cstdint>
#include <string>

namespace VY {

class GridPane;
class GridPaneItem;

/// What a GridPane shows: titled sections (or one flat section) of items.
/// The grid passes itself first to every call.
class GridPaneDataSource {
public:
    GridPaneDataSource() = default;
    GridPaneDataSource(const GridPaneDataSource&) = delete;
    GridPaneDataSource& operator=(const GridPaneDataSource&) = delete;
    virtual ~GridPaneDataSource() = default;

    /// True (the default): titled sections; false: one flat section.
    virtual bool hasSections(GridPane* grid);
    virtual std::int32_t numberOfSections(GridPane* grid) = 0;
    /// True when `title` was supplied. Default false.
    virtual bool titleForSection(GridPane* grid, std::int32_t section, std::string& title);
    /// Default false.
    virtual bool isSectionExpanded(GridPane* grid, std::int32_t section);
    virtual std::int32_t numberOfItemsInSection(GridPane* grid, std::int32_t section) = 0;
    /// Makes the item at (section, index) into `item` (made with new; the
    /// grid's pane tree takes it) and answers true; false leaves it out.
    virtual bool itemAt(GridPane* grid, std::int32_t section, std::int32_t index, GridPaneItem*& item) = 0;
    /// Whether a new item stands for an old one (the selection survives a
    /// reload through it). Default false.
    virtual bool isSameItem(GridPane* grid, GridPaneItem* newItem, GridPaneItem* oldItem);
};

} // namespace VY
