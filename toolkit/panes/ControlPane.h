// Include circle with Control, Menu, MenuItem: panes drag controls, show menus.
#pragma once

#include "core/SharedRef.h"
#include "toolkit/base/Modifiers.h"
#include "toolkit/base/Rect.h"
#include "toolkit/panes/LayoutAnchor.h"
#include "toolkit/panes/RectTween.h"
#include "toolkit/panes/ValueTween.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ImageBuffer;
class PaneRoot;
class Parameter;
class TopControlPane;
class WindowContext;

namespace VY {
class Control;
class Menu;
} // namespace VY

/// The node of the toolkit's software-drawn pane tree. A pane has a frame in
/// its parent's coordinates, an ordered list of owned children (the first is
/// the front-most: hit first, painted last), a state, layout anchors and two
/// animations. The root of a tree is a TopControlPane, which owns the back
/// buffer every repaint renders into and routes input to the panes.
///
/// Coordinates: "window" is the root pane's space, "local" is relative to a
/// pane's own top-left corner, "parent" is the parent's local space.
///
/// Panes are used on one UI thread. Everything that points at a pane without
/// owning it (the root's focus, tracking, hover and drag references) is
/// cleared when the pane leaves the tree; code that calls out to handlers
/// which may delete panes holds a PaneRef and checks it afterwards.
class ControlPane {
public:
    /// Pane states.
    enum State : int {
        kNormal = 0,
        kDisabled = 3,
        kHidden = 4,
    };

    /// Tracking modes: how the root routes pointer moves while a button is
    /// held on this pane.
    enum TrackingMode : int {
        kNotTracking = 0,
        kTrackDrag = 1,   ///< moves go to mouseDragged
        kTrackMove = 2,   ///< moves go to trackMove
        kTrackResize = 3, ///< moves go to trackResize
    };

    /// Stores the parent pointer and the frame; the caller still adds the
    /// pane to the parent with addChild, which hands ownership to it.
    ControlPane(ControlPane* parent, const Rect& frame);
    ControlPane(const ControlPane&) = delete;
    ControlPane& operator=(const ControlPane&) = delete;
    /// Leaves the parent when still attached (the root forgets every
    /// reference into this subtree), then deletes the children.
    virtual ~ControlPane();

    // Tree.

    /// Takes ownership of `child` and inserts it at the front (first) or the
    /// back (last); sets its parent. Null: nothing.
    virtual void addChild(ControlPane* child, bool atFront);
    /// Takes ownership; inserts before the child at `index` counted from the
    /// front (an index at or past the end, or negative, appends).
    virtual void insertChild(ControlPane* child, int index);
    /// Tells the root, removes every occurrence of `child` and clears its
    /// parent (also when it was not in the list). Ownership goes back to the
    /// caller. Null: nothing.
    virtual void removeChild(ControlPane* child);
    /// removeChild, then deletes the child. Null: nothing.
    virtual void deleteChild(ControlPane* child);
    virtual void deleteAllChildren();
    virtual void bringToFront();
    virtual void bringChildToFront(ControlPane* child);

    // State.

    virtual void setState(int state);
    virtual int getState() const;
    /// State is not hidden and the pane is not marked for removal.
    virtual bool isVisible() const;
    /// State is not disabled and the pane is not marked for removal (a
    /// hidden pane counts as enabled).
    virtual bool isEnabled() const;
    /// Sets the state of every child (front to back), then its own.
    virtual void setStateRecursive(int state);
    virtual void hide();
    virtual void show();
    virtual void setEnabled(bool on);
    /// Enables or disables the descendant with `id` (nothing when none);
    /// then syncs it from its parameters (`sync`) and marks it for redraw
    /// (`redraw`).
    virtual void setDescendantEnabled(int id, bool enabled, bool redraw, bool sync);
    /// Enables or disables every child's subtree; this pane's own state stays.
    virtual void setChildrenEnabled(bool on);
    /// Marked panes stay in the tree, invisible and disabled, until the root
    /// deletes them (only its direct children) at its next update.
    virtual void setMarkedForRemoval(bool marked);
    virtual bool isMarkedForRemoval() const;
    virtual void setId(int id);
    virtual int getId() const;

    // Geometry.

    /// Stores the frame (parent coordinates); no redraw, no layout.
    virtual void setFrame(const Rect& frame);
    virtual void getFrame(Rect& frame) const;
    /// The root's context while it handles a window message; null otherwise
    /// or without a TopControlPane root.
    virtual WindowContext* getWindowContext();
    virtual void moveTo(Point p);
    virtual void moveTo(int x, int y);
    /// Shifts all four edges; no redraw.
    virtual void moveBy(int dx, int dy);
    virtual void getFrameInWindow(Rect& r) const;
    /// {0, 0, width, height}.
    virtual void getBounds(Rect& r) const;
    /// The frame whose size the drag image takes.
    virtual void getDragFrame(Rect& r) const;
    virtual void clipToBounds(Rect& localRect) const;
    /// Cuts a local rectangle to the part that every ancestor's frame shows.
    virtual void clipToVisible(Rect& localRect) const;
    virtual void localToWindow(Rect& r) const;
    virtual void localToWindow(Point& p) const;
    virtual void windowToLocal(Rect& r) const;
    virtual void windowToLocal(Point& p) const;
    virtual void parentToWindow(Rect& r) const;
    virtual void parentToWindow(Point& p) const;
    virtual void windowToParent(Rect& r) const;
    virtual void windowToParent(Point& p) const;
    virtual void localToParent(Rect& r) const;
    virtual void localToParent(Point& p) const;
    virtual void parentToLocal(Rect& r) const;
    virtual void parentToLocal(Point& p) const;
    /// The root's back buffer; null without a TopControlPane root.
    virtual ImageBuffer* getBackBuffer();

    // Painting.

    /// Repaints a rectangle of this pane's subtree into the back buffer, tile
    /// by tile, and hands each tile to the window. Nothing without a window
    /// context or a back buffer.
    virtual void paintRect(Rect localRect);
    virtual void paintRectInParent(Rect localRect);
    /// Paints a local rectangle through the root: the way a pane asks to be
    /// shown.
    virtual void redrawRect(Rect localRect);
    virtual void redrawNow();
    /// Redraws now when syncFromParameters reports a change.
    virtual void refresh();
    /// Copies a tile to the window: through the context's surface when it has
    /// one, else by adding the area to the context's dirty rectangle.
    virtual void blitToWindow(ImageBuffer* buffer, int srcX, int srcY, int width, int height, int dstX,
                              int dstY, WindowContext* ctx);
    /// Renders this pane and its visible children for `localRect`; `origin`
    /// is the local point that lies at buffer (0, 0). Children that cover the
    /// rectangle hide this pane's draw and the siblings behind them.
    virtual void renderTree(const Rect& localRect, const Point& origin, ImageBuffer* buffer);
    /// Paints the part `localRect` of the pane; local (x, y) lies at buffer
    /// (x - localRect.left + at.x, y - localRect.top + at.y). Paint only
    /// inside localRect and the buffer. Default: transparent.
    virtual void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at);
    /// Like draw, after the children.
    virtual void drawOverlay(const Rect& localRect, ImageBuffer* buffer, const Point& at);
    /// True when the pane paints every pixel of the rectangle opaquely.
    virtual bool coversRect(const Rect& localRect) const;
    virtual void setLevel(double level);
    virtual double getLevel() const;
    virtual void setNeedsRedraw(bool needed);
    virtual bool needsRedraw() const;
    virtual void clearNeedsRedrawTree();

    // Hit testing and input.

    /// The deepest visible (and enabled, unless `includeDisabled`) pane whose
    /// visible bounds hold the window point; null when none.
    virtual ControlPane* paneAt(Point window, bool includeDisabled);
    /// Inside the bounds (right and bottom exclusive).
    virtual bool containsPoint(Point local) const;
    /// Fills the press record and starts plain tracking.
    virtual void beginTracking(WindowContext* ctx, Point window, const Modifiers& mods, bool doubleClick,
                               int button);
    virtual void endTracking();
    /// True when handled (otherwise the root asks the parent).
    virtual bool mouseWheel(WindowContext* ctx, Point local, const Modifiers& mods, double delta, int count);
    virtual void mouseDown(WindowContext* ctx, Point local);
    /// Shows the context menu through the root's menu callback; true when
    /// the pane has a context menu.
    virtual bool rightMouseDown(WindowContext* ctx, Point local, const Modifiers& mods);
    virtual void mouseDragged(WindowContext* ctx, Point local);
    virtual void mouseUp(WindowContext* ctx, Point local);
    virtual bool wasDoubleClick() const;
    virtual bool shiftWasDown() const;
    virtual bool ctrlWasDown() const;
    virtual bool altWasDown() const;
    virtual bool commandWasDown() const;
    virtual void setTrackingMode(int mode);
    virtual int getTrackingMode() const;
    /// Moves the pane with the pointer, held inside the parent's bounds.
    virtual void trackMove(WindowContext* ctx, Point local);
    /// Moves the edges named by the press record's resize zone by the
    /// pointer's displacement since the press, within minSize and maxSize.
    virtual void trackResize(WindowContext* ctx, Point local);
    virtual void didMove();
    /// Called once per idle tick while the pane is enabled.
    virtual void idle(WindowContext* ctx);
    /// Idle walk: enabled children first, then this pane.
    virtual void idleTree();
    /// The cursor code; a negative result keeps this pane as the root's
    /// hover pane.
    virtual int mouseHover(WindowContext* ctx, Point local, const Modifiers& mods);
    virtual void mouseExited(WindowContext* ctx, Point local, const Modifiers& mods);
    /// Suspends the calling thread; the toolkit never calls it.
    virtual void sleep(int milliseconds);
    virtual void focusGained();
    virtual void focusLost(bool commit);
    /// True when handled.
    virtual bool keyDown(WindowContext* ctx, int key, const Modifiers& mods);
    virtual bool keyUp(WindowContext* ctx, int key, const Modifiers& mods);
    /// Edit commands: 0 Cut, 1 Copy, 2 Paste, 3 Delete, 4 Duplicate,
    /// 5 Select All.
    virtual void performCommand(int command);
    virtual bool canPerformCommand(int command);

    // Bound parameters (not owned).

    virtual void bindParameter(Parameter* parameter);
    /// Null outside [0, count).
    virtual Parameter* boundParameter(int index) const;
    /// Reads the bound parameters into the display; true when anything
    /// changed. Default: false.
    virtual bool syncFromParameters();
    virtual bool hasChangedParameter() const;
    /// Per-tick update walk: redraws what needs it, then the children, then
    /// the animations.
    virtual void update();
    /// Passed to the parent unchanged.
    virtual void childActivated(ControlPane* sender, int code);
    virtual void childChanged(ControlPane* sender);
    virtual bool isPopup() const;

    // Drag and drop.

    /// Called on the dragged control.
    virtual void dragBegan();
    virtual void dragCancelled();
    virtual void dropped(ControlPane* target);
    virtual void drawDragImage(const Rect& localRect, ImageBuffer* buffer, const Point& at);
    /// Called on a pane a control is dragged over: true accepts it.
    virtual bool dragOver(VY::Control* dragged, WindowContext* ctx, Point local);
    virtual void dragExited(VY::Control* dragged, WindowContext* ctx);
    /// True when the pane took the dropped control.
    virtual bool drop(VY::Control* dragged, WindowContext* ctx, Point local);

    // Tooltips.

    /// Copies the tooltip text when one is set and not empty.
    virtual bool getTooltip(Point local, std::string& text);
    virtual void setTooltip(const std::string& text);

    /// The resize zone under a local point for a border of `margin` pixels:
    /// 0 left, 1 top, 2 right, 3 bottom, 4-7 the corners top-left, top-right,
    /// bottom-left, bottom-right.
    virtual bool hitResizeZone(Point local, int margin, int& zone) const;
    virtual void raise();

    // Layout and animation.

    /// applyLayout on every child, front to back.
    virtual void layoutChildren();
    /// Places this pane inside the parent's bounds by its anchors; a changed
    /// frame lays out the children in turn. Nothing without a parent.
    virtual void applyLayout();
    virtual LayoutAnchor& leftAnchor();
    virtual LayoutAnchor& rightAnchor();
    virtual LayoutAnchor& topAnchor();
    virtual LayoutAnchor& bottomAnchor();
    virtual void animateFrameTo(const Rect& target, double seconds);
    virtual void animateLevelTo(double target, double seconds);
    /// Advances both animations and redraws what they changed.
    virtual void stepAnimations();
    virtual void frameAnimationEnded();
    virtual void levelAnimationEnded();
    /// The frame the frame animation heads to.
    virtual void getAnimatedFrame(Rect& r) const;
    virtual double getLevelTarget() const;

    virtual void setUserData(void* data);
    virtual void* getUserData() const;
    virtual void setUserTag(int tag);
    virtual int getUserTag() const;
    /// Like paneAt, counting only visible panes whose user data is set (no
    /// containsPoint test).
    virtual ControlPane* paneWithUserDataAt(Point window);

    // Non-virtual helpers.

    /// The root of the tree when it is a TopControlPane, else null.
    TopControlPane* topPane();
    /// Depth first, children in list order; null when none has `id`.
    ControlPane* findDescendantById(int id);
    /// True when `pane` lies anywhere below this pane.
    bool isAncestorOf(const ControlPane* pane) const;

    /// Starts dragging `control` out of this pane (the drag source). Needs a
    /// window context and a TopControlPane root.
    void beginDrag(VY::Control* control);
    /// Finds the pane under the drag image that accepts the control.
    void dragMove(WindowContext* ctx, Point window);
    /// Drops the control on the accepting pane, or cancels the drag.
    void endDrag(WindowContext* ctx, Point window);
    /// The centre of the drag image for a pointer at `window`, held inside
    /// this pane's frame in window coordinates (edges included).
    Point dragPoint(Point window) const;

    ControlPane* parent() const noexcept { return parent_; }
    const std::vector<ControlPane*>& children() const noexcept { return children_; }
    const Rect& frame() const noexcept { return frame_; }
    VY::Control* dragControl() const noexcept { return dragControl_; }
    ControlPane* dropTarget() const noexcept { return dropTarget_; }
    ImageBuffer* overlayImage() const noexcept { return overlayImage_; }
    Point overlayPosition() const noexcept { return overlayPosition_; }
    int overlayAlpha() const noexcept { return overlayAlpha_; }

    /// A token that lives exactly as long as the pane; see PaneRef.
    std::weak_ptr<const void> lifeToken() const noexcept { return lifeToken_; }

    /// The pane's context menu; owners assign it directly.
    SharedRef<VY::Menu> contextMenu;

protected:
    /// The root reaches into the drag state of the drag source.
    friend class TopControlPane;

    /// Clears the drag state of this pane (its dragged control and drop
    /// target) where it lies inside the subtree of `removed`.
    void forgetDragStateInside(const ControlPane* removed);

    // Press record, written by beginTracking.
    Point pressPoint_;      ///< window coordinates
    Point pressLocalPoint_; ///< the same point in local coordinates at the press
    Modifiers pressModifiers_;
    bool pressDoubleClick_ = false;
    int pressButton_ = 0;
    Rect pressFrame_;
    int resizeZone_ = 0; ///< 0-7, see hitResizeZone; set by subclasses

    int minWidth_ = 100;
    int minHeight_ = 100;
    int maxWidth_ = 1000;
    int maxHeight_ = 1000;

    VY::Control* dragControl_ = nullptr; ///< the control dragged out of this pane
    ControlPane* dropTarget_ = nullptr;  ///< the last pane that accepted it
    Point grabOffset_;

    /// Composited over everything paintRect paints; not owned.
    ImageBuffer* overlayImage_ = nullptr;
    Point overlayPosition_;
    int overlayAlpha_ = 255;

private:
    /// A pane that accepts the dragged control, with the drag point in its
    /// local coordinates.
    struct DropSite {
        ControlPane* pane = nullptr;
        Point local;
    };

    /// Position of the drag image in window coordinates, clamped into the
    /// drag source's frame.
    Point dragImagePosition(int width, int height);
    /// The pane under the drag point that accepts `dragControl_`, walking up
    /// from the hit pane; no pane when none does.
    DropSite findDropTarget(WindowContext* ctx, Point window);
    ControlPane* outermostAncestor();
    /// The root of the tree as the panes reach it, or null without a
    /// TopControlPane root.
    PaneRoot* paneRoot();
    /// The root pane of the tree when it is a TopControlPane, else null.
    ControlPane* treeRootPane();
    /// Calls `visit` on each child of a snapshot of the list, skipping those
    /// that an earlier call deleted or took away. False when this pane itself
    /// was deleted (the walk then stops at once).
    template <typename Visit>
    bool forEachChildSafely(Visit&& visit);

    std::shared_ptr<const void> lifeToken_;
    ControlPane* parent_;
    Rect frame_;
    int id_ = 0;
    int state_ = kNormal;
    bool needsRedraw_ = false;
    double level_ = 1.0;
    bool markedForRemoval_ = false;
    LayoutAnchor leftAnchor_;
    LayoutAnchor topAnchor_;
    LayoutAnchor rightAnchor_;
    LayoutAnchor bottomAnchor_;
    std::vector<ControlPane*> children_; ///< owned
    int trackingMode_ = kNotTracking;
    std::vector<Parameter*> boundParameters_;
    RectTween frameTween_;
    ValueTween levelTween_;
    void* userData_ = nullptr;
    int userTag_ = 0;
    std::string tooltipText_;
};

/// A non-owning reference to a pane that knows whether the pane still
/// exists: hold one across a call that may delete the pane.
template <typename PaneType>
class PaneRef {
public:
    PaneRef() = default;
    explicit PaneRef(PaneType* pane) : pane_(pane)
    {
        if (pane != nullptr) {
            token_ = pane->lifeToken();
        }
    }

    /// The pane, or null once it has been destroyed (or when none was given).
    PaneType* get() const noexcept { return token_.expired() ? nullptr : pane_; }
    bool alive() const noexcept { return !token_.expired(); }

private:
    PaneType* pane_ = nullptr;
    std::weak_ptr<const void> token_;
};
