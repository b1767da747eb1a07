#pragma once

#include "toolkit/controls/lists/GridContentHolder.h"
#include "toolkit/controls/lists/GridPane.h"

#include <vector>

namespace editortest {

/// The grid's tiles of type `Tile`, in the grid's order.
template <typename Tile>
std::vector<Tile*> gridTiles(VY::GridPane* grid)
{
    std::vector<VY::GridPaneItem*> items;
    grid->content()->collectItems(items);
    std::vector<Tile*> out;
    for (VY::GridPaneItem* item : items) {
        if (auto* tile = dynamic_cast<Tile*>(item)) {
            out.push_back(tile);
        }
    }
    return out;
}

} // namespace editortest
