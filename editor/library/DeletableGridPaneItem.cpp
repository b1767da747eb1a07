/*
 * Gives a library tile its delete cross, lock icon, edge lines and drag start, on top of what the
 * plain grid item does. The two icon images exist once per process, and loadIcons has to run
 * before a cross is made or a lock is drawn for them to be there. The cross is a child pane whose
 * place follows the tile's frame and the icon offset. A press on a draggable tile arms it, and the
 * first move hands it to the window's root pane as the drag source.
 */
#include "editor/library/DeletableGridPaneItem.h"

#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/PresetFiles.h"
#include "toolkit/controls/buttons/ImagePushButton.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/ImageResource.h"
#include "toolkit/panes/TopControlPane.h"

#include <cstdint>
#include <memory>

namespace ORV {

namespace {

/// The lock icon's left edge lies this far left of the tile's right edge.
constexpr int kLockInsetFromRight = 18;
constexpr std::uint32_t kTopEdgeColour = 0xFF292B2Cu;
constexpr std::uint32_t kBottomEdgeColour = 0xFF0A0A0Au;

struct LibraryIcons {
    std::unique_ptr<VY::ImageResource> lock;
    std::unique_ptr<VY::ImageResource> cross;
};

/// Kept for the rest of the process: every tile of every run shows them.
LibraryIcons& icons()
{
    static LibraryIcons shared;
    return shared;
}

std::unique_ptr<VY::ImageResource> loadEditorImage(const char* fileName)
{
    std::string path;
    if (!getEditorImagePath(fileName, path)) {
        return nullptr;
    }
    return VY::ImageResource::load(path.c_str());
}

} // namespace

DeletableGridPaneItem::DeletableGridPaneItem(const Rect& frame) : VY::GridPaneItem(frame) {}

DeletableGridPaneItem::~DeletableGridPaneItem()
{
    // Only an existing loader is asked, so a tile can also be destroyed when there is none.
    if (FlareThumbnailLoader* loader = FlareThumbnailLoader::instance()) {
        loader->cancelRequests(this);
    }
}

void DeletableGridPaneItem::loadIcons()
{
    // An icon that was missing is looked for again: the shared data may
    // have been found since (another folder in the environment, say).
    LibraryIcons& shared = icons();
    if (shared.lock) {
        return;
    }
    shared.lock = loadEditorImage(kLockIconFile);
    // Reached again while the lock icon is missing. A cross already loaded must stay, as replacing
    // it would destroy the image that existing buttons still show.
    if (!shared.cross) {
        shared.cross = loadEditorImage(kDeleteIconFile);
    }
}

VY::ImageResource* DeletableGridPaneItem::lockIcon() noexcept
{
    return icons().lock.get();
}

VY::ImageResource* DeletableGridPaneItem::deleteIcon() noexcept
{
    return icons().cross.get();
}

void DeletableGridPaneItem::collectDeletable(const std::vector<VY::GridPaneItem*>& items,
                                             std::vector<DeletableGridPaneItem*>& out)
{
    for (VY::GridPaneItem* item : items) {
        auto* const tile = dynamic_cast<DeletableGridPaneItem*>(item);
        // The cast gives null for a grid item of another kind, so such items are passed over just
        // like locked tiles.
        if (tile != nullptr && !tile->isLocked()) {
            out.push_back(tile);
        }
    }
}

void DeletableGridPaneItem::setProblem(const FlareFileProblem& problem, const std::string& path)
{
    problem_ = problem;
    // "/a/b.qfp" gives "b.qfp"; without a slash, npos + 1 wraps to 0 and the whole path is the
    // name.
    setTooltip(describeProblem(path.substr(path.find_last_of('/') + 1), problem));
}

void DeletableGridPaneItem::setIconOffset(Point offset)
{
    iconOffset_ = offset;
    placeDeleteButton();
}

void DeletableGridPaneItem::createDeleteButton()
{
    if (deleteButton_ != nullptr) {
        return;
    }
    // The images stay the process's: the button only shows them.
    std::unique_ptr<VY::ImagePushButton> button(
        VY::ControlFactory::createImagePushButton(deleteIcon(), nullptr, nullptr, true));
    if (!button) {
        return;
    }
    deleteButton_ = button.get();
    addChild(button.release(), true);
    placeDeleteButton();
    // An action set before the cross existed is bound here, and one set later is bound by
    // setDeleteAction, so the two calls work in either order.
    if (deleteAction_) {
        deleteButton_->addEventAction(VY::kEventClicked, deleteAction_);
    }
}

void DeletableGridPaneItem::setDeleteAction(const EventAction& action)
{
    deleteAction_ = action;
    // One event only: binding the press as well would delete twice per
    // click.
    if (deleteButton_ != nullptr && action) {
        deleteButton_->addEventAction(VY::kEventClicked, action);
    }
}

void DeletableGridPaneItem::removeDeleteButton()
{
    if (deleteButton_ == nullptr) {
        return;
    }
    VY::ImagePushButton* const button = deleteButton_;
    // Cleared before the child is deleted, so that a setFrame or setIconOffset during the deletion
    // finds no cross rather than a dying one.
    deleteButton_ = nullptr;
    deleteChild(button);
}

void DeletableGridPaneItem::placeDeleteButton()
{
    if (deleteButton_ == nullptr) {
        return;
    }
    const Rect button = deleteButton_->frame();
    // With a tile 100 wide, a cross 16 wide and the offset (0, 2), the cross goes to (84, 2).
    deleteButton_->moveTo(frame().width() - button.width() + iconOffset_.x, iconOffset_.y);
}

void DeletableGridPaneItem::setFrame(const Rect& frame)
{
    // The base class comes first, as placeDeleteButton reads the new width from frame().
    VY::GridPaneItem::setFrame(frame);
    placeDeleteButton();
}

void DeletableGridPaneItem::mouseDown(WindowContext* ctx, Point local)
{
    // Selecting may run actions that rebuild the grid and destroy the tile.
    const PaneRef<DeletableGridPaneItem> self(this);
    VY::GridPaneItem::mouseDown(ctx, local);
    // The order of this test matters: draggable_ may be read only once the tile is known to be
    // alive.
    if (self.alive() && draggable_) {
        setTrackingMode(kTrackMove);
    }
}

void DeletableGridPaneItem::trackMove(WindowContext*, Point)
{
    if (!draggable_) {
        return;
    }
    // The mode changes before the drag begins, so showsSelectionFrame already holds if beginDrag
    // has the tile drawn.
    setTrackingMode(kTrackDrag);
    if (TopControlPane* root = topPane()) {
        root->beginDrag(this);
    }
}

void DeletableGridPaneItem::drawDragImage(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    // Set only while the base class draws, so that drawing code can tell the drag image from the
    // tile on screen through isDrawingDragImage.
    drawingDragImage_ = true;
    VY::GridPaneItem::drawDragImage(localRect, buffer, at);
    drawingDragImage_ = false;
}

void DeletableGridPaneItem::drawEdgeLines(const VY::DrawMapping& map, const Rect& tile, ImageBuffer& buffer)
{
    const Rect& clip = map.clip;
    const auto startsInside = [&clip](Point p) {
        // Right and bottom are outside: a clip from 0 to 10 holds x = 9 but not x = 10.
        return p.x >= clip.left && p.x < clip.right && p.y >= clip.top && p.y < clip.bottom;
    };
    // Both lines start at tile.left, so when that lies left of the clip neither first pixel can be
    // inside.
    if (tile.left < clip.left) {
        return;
    }
    const Point top{tile.left, tile.top};
    if (startsInside(top)) {
        buffer.drawLine(top, Point{tile.right, tile.top}, kTopEdgeColour, true);
    }
    const Point bottom{tile.left, tile.bottom};
    if (startsInside(bottom)) {
        buffer.drawLine(bottom, Point{tile.right, tile.bottom}, kBottomEdgeColour, true);
    }
}

bool DeletableGridPaneItem::showsSelectionFrame() const
{
    return getTrackingMode() == kTrackDrag || isSelected();
}

void DeletableGridPaneItem::drawLockIcon(const Rect& localRect, ImageBuffer& buffer, const Point& at) const
{
    const VY::ImageResource* const icon = lockIcon();
    if (!locked_ || icon == nullptr || icon->buffer() == nullptr) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    // In a tile 100 wide with the offset (0, 2) the icon starts at (82, 2) of the tile, which the
    // mapping then turns into buffer coordinates.
    const Point topLeft = map.toBuffer(
        Point{frame().width() - kLockInsetFromRight + iconOffset_.x, iconOffset_.y});
    Rect whole = icon->buffer()->bounds();
    icon->buffer()->compositeTo(whole, buffer, topLeft.x, topLeft.y, 255, &map.clip);
}

} // namespace ORV
