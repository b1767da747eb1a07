#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/library/FlareFileReading.h"
#include "toolkit/controls/lists/GridPaneItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VY {
class ImagePushButton;
class ImageResource;
struct DrawMapping;
} // namespace VY

namespace ORV {

/// A library tile: locked (from a read-only folder: a lock icon, never
/// deleted) or deletable through a delete cross at its top-right corner,
/// and draggable when its owner allows it. The two tile kinds draw
/// themselves and end with drawLockIcon.
class DeletableGridPaneItem : public VY::GridPaneItem {
public:
    using EventAction = SharedRef<VY::ActionType<VY::ControlEventInfo>>;

    static constexpr const char* kLockIconFile = "lock_icon_16x16.png";
    static constexpr const char* kDeleteIconFile = "preset_x_16.png";

    /// Locked, not draggable, without delete cross or action; icon offset
    /// (0, 2).
    explicit DeletableGridPaneItem(const Rect& frame);
    /// Drops the thumbnail requests made for the tile, so that none is ever
    /// delivered to it after it is gone.
    ~DeletableGridPaneItem() override;

    /// Stores the frame and keeps the delete cross at the top-right corner.
    void setFrame(const Rect& frame) override;
    /// Selects through the grid; a draggable tile then waits for the first
    /// move to start its drag.
    void mouseDown(WindowContext* ctx, Point local) override;
    /// The first move after the press of a draggable tile starts the drag,
    /// with the window's root pane as the drag source.
    void trackMove(WindowContext* ctx, Point local) override;
    void drawDragImage(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    /// Where the cross and the lock sit relative to the top-right corner.
    virtual void setIconOffset(Point offset);
    /// Makes the delete cross (sized to its image) when there is none; a
    /// delete action already set is bound to its click.
    virtual void createDeleteButton();

    /// The action the cross's click (event 128, the only event bound) runs.
    void setDeleteAction(const EventAction& action);
    /// Deletes the cross, if any.
    void removeDeleteButton();

    /// The file behind the tile does not read whole: the tile shows
    /// "Damaged" where its picture would be, and its tool tip says why, as
    /// describeProblem words it for the file's name.
    void setProblem(const FlareFileProblem& problem, const std::string& path);
    /// Why the tile's file does not read whole; unset while it is not known
    /// to be so.
    const std::optional<FlareFileProblem>& problem() const noexcept { return problem_; }

    bool isLocked() const noexcept { return locked_; }
    void setLocked(bool locked) noexcept { locked_ = locked; }
    bool isDraggable() const noexcept { return draggable_; }
    void setDraggable(bool draggable) noexcept { draggable_ = draggable; }
    bool isDrawingDragImage() const noexcept { return drawingDragImage_; }
    Point iconOffset() const noexcept { return iconOffset_; }
    VY::ImagePushButton* deleteButton() const noexcept { return deleteButton_; }
    const EventAction& deleteAction() const noexcept { return deleteAction_; }

    /// Loads the lock icon and the delete cross from the editor's images
    /// and keeps them for the process; nothing once the lock icon is
    /// loaded. A missing file leaves its icon unset until a later call
    /// finds it.
    static void loadIcons();
    /// The loaded icons, or null.
    static VY::ImageResource* lockIcon() noexcept;
    static VY::ImageResource* deleteIcon() noexcept;
    /// Appends, in order, the items of `items` that are deletable tiles and
    /// not locked.
    static void collectDeletable(const std::vector<VY::GridPaneItem*>& items,
                                 std::vector<DeletableGridPaneItem*>& out);

protected:
    static constexpr const char* kDamagedText = "Damaged";
    /// The colour of kDamagedText on either tile.
    static constexpr std::uint32_t kDamagedColour = 0xFFC0504Du;

    /// Composites the lock icon of a locked tile at (right - 18, top) moved
    /// by the icon offset; the arguments are those of draw.
    void drawLockIcon(const Rect& localRect, ImageBuffer& buffer, const Point& at) const;
    /// Pressed (the drag-tracking mode of a press) or selected: the tile
    /// shows its selection frame.
    bool showsSelectionFrame() const;
    /// The tile's edge lines: 0x292B2C along the top, 0x0A0A0A along the
    /// row below it; each only when the update area starts at or left of
    /// the tile and holds the line's first pixel. `tile` is the tile's
    /// bounds in the buffer.
    static void drawEdgeLines(const VY::DrawMapping& map, const Rect& tile, ImageBuffer& buffer);

private:
    void placeDeleteButton();

    bool locked_ = true;
    bool draggable_ = false;
    bool drawingDragImage_ = false;
    VY::ImagePushButton* deleteButton_ = nullptr; ///< child
    EventAction deleteAction_;
    Point iconOffset_{0, 2};
    std::optional<FlareFileProblem> problem_;
};

} // namespace ORV
