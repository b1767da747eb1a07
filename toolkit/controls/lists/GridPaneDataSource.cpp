/*
 * Supplies the fallback answers of a data source: sections without titles, folded, and no new item
 * standing for an old one.
 */
#include "toolkit/controls/lists/GridPaneDataSource.h"

namespace VY {

bool GridPaneDataSource::hasSections(GridPane*)
{
    return true;
}

bool GridPaneDataSource::titleForSection(GridPane*, std::int32_t, std::string&)
{
    return false;
}

bool GridPaneDataSource::isSectionExpanded(GridPane*, std::int32_t)
{
    return false;
}

bool GridPaneDataSource::isSameItem(GridPane*, GridPaneItem*, GridPaneItem*)
{
    return false;
}

} // namespace VY
