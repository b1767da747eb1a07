/*
 * Helpers for panes that show files as grid tiles: finding images, dropping cached thumbnails,
 * building menu entries, and removing tiles, files and pane trees. Order matters in the two
 * removal helpers: tiles leave the grid before their files are deleted, and a pane reference is
 * emptied before its pane is destroyed.
 */
#include "editor/app/panes/LibraryPaneSupport.h"

#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/PresetFiles.h"
#include "toolkit/controls/lists/GridContentHolder.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/graphics/ImageResource.h"
#include "toolkit/panes/MenuItem.h"

#include <algorithm>

namespace ORV {

std::unique_ptr<VY::ImageResource> loadEditorImage(const char* fileName)
{
    std::string path;
    if (!getEditorImagePath(fileName, path)) {
        return nullptr;
    }
    return VY::ImageResource::load(path.c_str());
}

void forgetThumbnail(const std::string& path)
{
    if (FlareThumbnailLoader* loader = FlareThumbnailLoader::instance()) {
        loader->forgetThumbnail(path);
    }
}

SharedRef<VY::MenuItem> menuItem(const char* title, const SharedRef<VY::ActionType<VY::ControlEventInfo>>& action,
                                 ControlPane* target, std::int32_t flags)
{
    auto* item = new VY::MenuItemWithControlAction(title, action, target);
    item->flags = flags;
    return SharedRef<VY::MenuItem>(item);
}

void removeLibraryFiles(VY::GridPane* grid, const std::vector<std::string>& paths,
                        const std::function<std::string(VY::GridPaneItem*)>& pathOf)
{
    if (grid != nullptr && grid->content() != nullptr) {
        std::vector<VY::GridPaneItem*> shown;
        grid->content()->collectItems(shown);
        std::vector<VY::GridPaneItem*> going;
        for (VY::GridPaneItem* item : shown) {
            const std::string path = pathOf(item);
            // A tile without a path is never taken out, even if `paths` holds an empty string.
            if (!path.empty() && std::find(paths.begin(), paths.end(), path) != paths.end()) {
                going.push_back(item);
            }
        }
        grid->removeItems(going);
    }
    // Runs without a grid too, so files that have no tile on show are still deleted.
    removePresetFiles(paths);
}

void destroyPaneTree(PaneRef<ControlPane>& pane)
{
    ControlPane* const alive = pane.get();
    // Emptied before the delete, so code that runs during the destruction finds `pane` null, and a
    // second call returns early.
    pane = PaneRef<ControlPane>();
    if (alive == nullptr) {
        return;
    }
    if (ControlPane* parent = alive->parent()) {
        parent->deleteChild(alive);
    } else {
        delete alive;
    }
}

} // namespace ORV
