#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/app/controllers/PaneBuilding.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/ControlPane.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VY {
class GridPane;
class GridPaneItem;
class ImageResource;
class MenuItem;
} // namespace VY

namespace ORV {

// What the two library panes share: building their controls, and taking
// deleted files out of their grids.

/// One of the editor's interface images, or null when it is missing.
std::unique_ptr<VY::ImageResource> loadEditorImage(const char* fileName);

/// The thumbnail loader forgets the file's cached picture (the file was
/// just written).
void forgetThumbnail(const std::string& path);

/// A context-menu entry running `action` for `target`.
SharedRef<VY::MenuItem> menuItem(const char* title, const SharedRef<VY::ActionType<VY::ControlEventInfo>>& action,
                                 ControlPane* target, std::int32_t flags);

/// Takes the grid's tiles of `paths` (their file path as `pathOf` gives it)
/// out of the grid, then deletes the files. The tiles are looked up now,
/// so tiles a reload destroyed meanwhile are never touched.
void removeLibraryFiles(VY::GridPane* grid, const std::vector<std::string>& paths,
                        const std::function<std::string(VY::GridPaneItem*)>& pathOf);

/// Deletes the pane (and with it every control bound to its owner's
/// actions), taking it out of its parent first; nothing once it is gone.
void destroyPaneTree(PaneRef<ControlPane>& pane);

} // namespace ORV
