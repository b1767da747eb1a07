/*
 * Implements a tree of rectangular panes that own their children, paint themselves, route input,
 * and carry drags, layout and animations. Each pane's frame_ is in its parent's coordinates, and
 * children_ runs from front to back, so searches go up the list and painting goes down it.
 * update() is the periodic entry: it reads bound parameters, repaints what is marked, visits the
 * children and steps the animations. A repaint starts at the outermost ancestor, which composes
 * the tree tile by tile in the back buffer. Handlers may delete panes, so code that goes on after
 * a callback first checks a PaneRef.
 */
#include "toolkit/panes/ControlPane.h"

#include "toolkit/base/WindowContext.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/Control.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/PaneRoot.h"
#include "toolkit/params/Parameter.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

Rect offsetRect(const Rect& r, int dx, int dy)
{
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The right and bottom edges are outside, so two panes that share an edge do not both claim a
// point on it, and an empty rectangle contains nothing.
bool rectContains(const Rect& r, Point p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool inHalfOpen(int v, int from, int to)
{
    return v >= from && v < to;
}

/// Shifts `r` (without resizing it) so that it lies inside `bounds`: the
/// left and top edges first, then the right and bottom ones, so a rectangle
/// larger than `bounds` ends flush with its right or bottom edge.
Rect shiftInside(Rect r, const Rect& bounds)
{
    if (r.left < bounds.left) {
        r = offsetRect(r, bounds.left - r.left, 0);
    }
    if (r.top < bounds.top) {
        r = offsetRect(r, 0, bounds.top - r.top);
    }
    // Being the last horizontal step, this one decides for oversized rectangles: with bounds
    // 0..100, a span of 10..130 moves by -30 to -20..100.
    if (r.right > bounds.right) {
        r = offsetRect(r, bounds.right - r.right, 0);
    }
    if (r.bottom > bounds.bottom) {
        r = offsetRect(r, 0, bounds.bottom - r.bottom);
    }
    return r;
}

/// Holds one moved edge so that the span stays within [minSize, maxSize],
/// moving that edge back toward the fixed one.
void holdSpan(int& movedEdge, int fixedEdge, bool movedIsNear, int minSize, int maxSize)
{
    // The span turns negative when the moved edge is dragged past the fixed one; the clamp below
    // then raises it to minSize. With a near edge at 120, the fixed edge at 100 and a minimum of
    // 10, the span is -20, is held at 10, and the edge goes to 90.
    const int span = movedIsNear ? fixedEdge - movedEdge : movedEdge - fixedEdge;
    // The minimum is applied last, so it wins if the two limits contradict each other.
    const int held = std::max(minSize, std::min(span, maxSize));
    if (held != span) {
        movedEdge = movedIsNear ? fixedEdge - held : fixedEdge + held;
    }
}

/// The edges a resize zone moves: left, top, right, bottom.
struct ZoneEdges {
    bool left;
    bool top;
    bool right;
    bool bottom;
};

// The numbering must match the table in hitResizeZone, which produces these zone numbers. A value
// outside 0 to 6 is treated as the bottom-right corner, zone 7.
ZoneEdges edgesOfZone(int zone)
{
    switch (zone) {
    case 0:
        return {true, false, false, false};
    case 1:
        return {false, true, false, false};
    case 2:
        return {false, false, true, false};
    case 3:
        return {false, false, false, true};
    case 4:
        return {true, true, false, false};
    case 5:
        return {false, true, true, false};
    case 6:
        return {true, false, false, true};
    default:
        return {false, false, true, true};
    }
}

} // namespace

// Storing the parent does not enter the pane in the parent's child list; addChild or insertChild
// does that.
ControlPane::ControlPane(ControlPane* parent, const Rect& frame)
    : lifeToken_(std::make_shared<char>(0)), parent_(parent), frame_(frame)
{
}

ControlPane::~ControlPane()
{
    // The token goes before the rest of the teardown, so that whatever watches it sees this pane
    // as gone while the parent and children are still being dealt with.
    lifeToken_.reset();
    // A pane deleted while still attached leaves its parent first, so that
    // neither the parent's list nor the root keeps a pointer to it.
    if (parent_ != nullptr) {
        parent_->removeChild(this);
    }
    // The list is read afresh on each pass because deleteChild shortens it. When the root itself
    // is destroyed its dynamic type is already ControlPane here, so paneRoot() finds no root and
    // the children go without a paneRemoved call.
    while (!children_.empty()) {
        deleteChild(children_.front());
    }
}

// Tree.

void ControlPane::addChild(ControlPane* child, bool atFront)
{
    if (child == nullptr) {
        return;
    }
    // This check disappears when NDEBUG is defined. A cycle would make the walks over parent_,
    // such as outermostAncestor, run forever. The child should not be in another pane's list,
    // since it is not taken out of one here.
    assert(child != this && !child->isAncestorOf(this) && "a pane cannot become its own descendant");
    if (atFront) {
        children_.insert(children_.begin(), child);
    } else {
        children_.push_back(child);
    }
    child->parent_ = this;
}

void ControlPane::insertChild(ControlPane* child, int index)
{
    if (child == nullptr) {
        return;
    }
    assert(child != this && !child->isAncestorOf(this) && "a pane cannot become its own descendant");
    // An index outside the list appends, which puts the child behind its siblings. With three
    // children, -1 and 3 both append, while 1 places the child just behind the front one.
    if (index < 0 || static_cast<std::size_t>(index) >= children_.size()) {
        children_.push_back(child);
    } else {
        children_.insert(children_.begin() + index, child);
    }
    child->parent_ = this;
}

// Unlinks the child without deleting it, so ownership passes to the caller.
void ControlPane::removeChild(ControlPane* child)
{
    if (child == nullptr) {
        return;
    }
    // The root is told while the child is still linked, so parent walks from inside the removed
    // subtree still reach the rest of the tree.
    if (PaneRoot* root = paneRoot()) {
        root->paneRemoved(child);
    }
    std::erase(children_, child);
    child->parent_ = nullptr;
}

// Unlinking first clears the child's parent_, so its destructor does not call back into
// removeChild.
void ControlPane::deleteChild(ControlPane* child)
{
    if (child == nullptr) {
        return;
    }
    removeChild(child);
    delete child;
}

void ControlPane::deleteAllChildren()
{
    // Taking the front child each time stays valid even when a child's destructor changes this
    // list; an iterator would not.
    while (!children_.empty()) {
        deleteChild(children_.front());
    }
}

void ControlPane::bringToFront()
{
    if (parent_ != nullptr) {
        parent_->bringChildToFront(this);
    }
}

void ControlPane::bringChildToFront(ControlPane* child)
{
    // A child that is already in front causes no paneRaised call. A pane that is not a child of
    // this one is ignored further down.
    if (child == nullptr || (!children_.empty() && children_.front() == child)) {
        return;
    }
    const auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) {
        return;
    }
    if (PaneRoot* root = paneRoot()) {
        root->paneRaised(child);
    }
    // Moves the child to index 0 and keeps the order of the others: raising C in A, B, C, D gives
    // C, A, B, D.
    std::rotate(children_.begin(), it, it + 1);
}

// State.

void ControlPane::setState(int state)
{
    state_ = state;
}

int ControlPane::getState() const
{
    return state_;
}

// A disabled pane still counts as visible; being marked for removal makes a pane neither visible
// nor enabled, whatever its state.
bool ControlPane::isVisible() const
{
    return getState() != kHidden && !isMarkedForRemoval();
}

// State is one value, so a hidden pane passes this test. Code that needs a pane to be usable, such
// as paneAt, therefore asks isVisible as well.
bool ControlPane::isEnabled() const
{
    return getState() != kDisabled && !isMarkedForRemoval();
}

// Overwrites the state of the whole subtree, descendants first. Their individual states are not
// saved, so a child that was disabled before hide() comes back as kNormal after show().
void ControlPane::setStateRecursive(int state)
{
    for (ControlPane* child : children_) {
        child->setStateRecursive(state);
    }
    setState(state);
}

void ControlPane::hide()
{
    if (isVisible()) {
        setStateRecursive(kHidden);
    }
}

void ControlPane::show()
{
    // A pane marked for removal also gets here, but stays invisible after the state change because
    // the mark is kept.
    if (!isVisible()) {
        setStateRecursive(kNormal);
    }
}

// Enabling writes kNormal over the previous state, so it also shows a pane that was hidden.
void ControlPane::setEnabled(bool on)
{
    setStateRecursive(on ? kNormal : kDisabled);
}

void ControlPane::setDescendantEnabled(int id, bool enabled, bool redraw, bool sync)
{
    ControlPane* const pane = findDescendantById(id);
    if (pane == nullptr) {
        return;
    }
    // The state is set directly instead of through setEnabled, so a subclass's setEnabled
    // override, such as the one in Control, does not run for this change.
    pane->setStateRecursive(enabled ? kNormal : kDisabled);
    if (sync) {
        // Reading the parameters may rebuild the pane.
        const PaneRef<ControlPane> ref(pane);
        pane->syncFromParameters();
        if (!ref.alive()) {
            return;
        }
    }
    // This sets the mark and paints nothing itself; the next update() that reaches the pane does
    // the painting.
    if (redraw) {
        pane->setNeedsRedraw(true);
    }
}

// The pane's own state is left alone; the new state goes to the children and everything below
// them.
void ControlPane::setChildrenEnabled(bool on)
{
    for (ControlPane* child : children_) {
        child->setStateRecursive(on ? kNormal : kDisabled);
    }
}

void ControlPane::setMarkedForRemoval(bool marked)
{
    markedForRemoval_ = marked;
}

bool ControlPane::isMarkedForRemoval() const
{
    return markedForRemoval_;
}

void ControlPane::setId(int id)
{
    id_ = id;
}

int ControlPane::getId() const
{
    return id_;
}

// Geometry.

void ControlPane::setFrame(const Rect& frame)
{
    frame_ = frame;
}

void ControlPane::getFrame(Rect& frame) const
{
    frame = frame_;
}

WindowContext* ControlPane::getWindowContext()
{
    // The root overrides this: asked of the root pane, it answers itself.
    ControlPane* const root = treeRootPane();
    return root != nullptr ? root->getWindowContext() : nullptr;
}

void ControlPane::moveTo(Point p)
{
    moveTo(p.x, p.y);
}

void ControlPane::moveTo(int x, int y)
{
    moveBy(x - frame_.left, y - frame_.top);
}

// Changes the frame and nothing else: there is no repaint and no didMove call, which are left to
// the caller.
void ControlPane::moveBy(int dx, int dy)
{
    frame_ = offsetRect(frame_, dx, dy);
}

// Adds the origin of each ancestor in turn, the outermost one included. A frame at left 5 in a
// parent at 20, inside a root at 100, gives 125.
void ControlPane::getFrameInWindow(Rect& r) const
{
    getFrame(r);
    for (const ControlPane* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_) {
        ancestor->localToParent(r);
    }
}

// Shifts the frame by its own origin, so a frame of (30, 40, 130, 90) gives bounds of (0, 0, 100,
// 50).
void ControlPane::getBounds(Rect& r) const
{
    getFrame(r);
    parentToLocal(r);
}

void ControlPane::getDragFrame(Rect& r) const
{
    getFrame(r);
}

void ControlPane::clipToBounds(Rect& localRect) const
{
    Rect bounds;
    getBounds(bounds);
    localRect = intersectRect(localRect, bounds);
}

// Cuts a local rectangle to the part that this pane and all its ancestors leave visible. A pane at
// 80..120 in a parent 100 wide turns 0..40 into 80..120, cuts it to 80..100 and returns 0..20. The
// result is empty when nothing shows.
void ControlPane::clipToVisible(Rect& localRect) const
{
    localToParent(localRect);
    localRect = intersectRect(localRect, frame_);
    // The parent takes the rectangle in its own local coordinates and hands it back in them, which
    // is why a single shift by this frame restores it afterwards.
    if (parent_ != nullptr) {
        parent_->clipToVisible(localRect);
    }
    parentToLocal(localRect);
}

void ControlPane::localToWindow(Rect& r) const
{
    Rect f;
    getFrameInWindow(f);
    r = offsetRect(r, f.left, f.top);
}

void ControlPane::localToWindow(Point& p) const
{
    Rect f;
    getFrameInWindow(f);
    p = Point{p.x + f.left, p.y + f.top};
}

void ControlPane::windowToLocal(Rect& r) const
{
    Rect f;
    getFrameInWindow(f);
    r = offsetRect(r, -f.left, -f.top);
}

void ControlPane::windowToLocal(Point& p) const
{
    Rect f;
    getFrameInWindow(f);
    p = Point{p.x - f.left, p.y - f.top};
}

// Without a parent the value stays as it is, so parent and window coordinates coincide for the
// outermost pane. The other three parent and window conversions follow the same rule.
void ControlPane::parentToWindow(Rect& r) const
{
    if (parent_ != nullptr) {
        parent_->localToWindow(r);
    }
}

void ControlPane::parentToWindow(Point& p) const
{
    if (parent_ != nullptr) {
        parent_->localToWindow(p);
    }
}

void ControlPane::windowToParent(Rect& r) const
{
    if (parent_ != nullptr) {
        parent_->windowToLocal(r);
    }
}

void ControlPane::windowToParent(Point& p) const
{
    if (parent_ != nullptr) {
        parent_->windowToLocal(p);
    }
}

void ControlPane::localToParent(Rect& r) const
{
    r = offsetRect(r, frame_.left, frame_.top);
}

void ControlPane::localToParent(Point& p) const
{
    p = Point{p.x + frame_.left, p.y + frame_.top};
}

void ControlPane::parentToLocal(Rect& r) const
{
    r = offsetRect(r, -frame_.left, -frame_.top);
}

void ControlPane::parentToLocal(Point& p) const
{
    p = Point{p.x - frame_.left, p.y - frame_.top};
}

ImageBuffer* ControlPane::getBackBuffer()
{
    // The root overrides this: asked of the root pane, it answers itself.
    ControlPane* const root = treeRootPane();
    return root != nullptr ? root->getBackBuffer() : nullptr;
}

// Painting.

Point ControlPane::dragImagePosition(int width, int height)
{
    WindowContext* const ctx = getWindowContext();
    Point p;
    if (ctx != nullptr) {
        ctx->mousePosition(p);
    }
    // beginDrag stores the grab offset in the pane that started the drag, while the pane being
    // painted is usually the root, so the offset and the limits are taken from the drag source.
    const ControlPane* source = this;
    if (PaneRoot* root = paneRoot(); root != nullptr && root->getDragSource() != nullptr) {
        source = root->getDragSource();
    }
    p = Point{p.x + source->grabOffset_.x, p.y + source->grabOffset_.y};
    Rect f;
    source->getFrameInWindow(f);
    // Right and bottom limits come first, left and top last, so an image larger than the source
    // stays aligned to its top-left corner. In a source at 0..100, an image 30 wide at 90 moves to
    // 70; one 150 wide ends at 0.
    if (p.x + width > f.right) {
        p.x = f.right - width;
    }
    if (p.y + height > f.bottom) {
        p.y = f.bottom - height;
    }
    return Point{std::max(p.x, f.left), std::max(p.y, f.top)};
}

// Composes a local rectangle in the back buffer and sends it to the window at once, tile by tile,
// since the buffer may be smaller than the rectangle. Nothing happens when the rectangle is not
// visible or there is no window context or buffer.
void ControlPane::paintRect(Rect localRect)
{
    clipToVisible(localRect);
    if (localRect.isEmpty()) {
        return;
    }
    WindowContext* const ctx = getWindowContext();
    ImageBuffer* const buffer = getBackBuffer();
    if (ctx == nullptr || buffer == nullptr) {
        return;
    }
    const int tileWidth = buffer->width();
    const int tileHeight = buffer->height();
    // The loops below advance by the tile size, so a zero size would keep them from ending.
    if (tileWidth <= 0 || tileHeight <= 0) {
        return;
    }
    buffer->setScale(ctx->scale());

    // The dragged control is rendered once into its own image, which is then copied into each tile
    // instead of being drawn again for each.
    std::unique_ptr<ImageBuffer> dragImage;
    Point dragAt;
    if (dragControl_ != nullptr) {
        Rect dragFrame;
        dragControl_->getDragFrame(dragFrame);
        const int w = dragFrame.width();
        const int h = dragFrame.height();
        if (w > 0 && h > 0) {
            dragImage = std::make_unique<ImageBuffer>();
            dragImage->allocate(w, h, false);
            dragImage->fill(0);
            dragControl_->drawDragImage(Rect{0, 0, w, h}, dragImage.get(), Point{0, 0});
            dragAt = dragImagePosition(w, h);
        }
    }

    // Tiles at the right and bottom are cut to what is left: a width of 500 with a buffer 200 wide
    // gives 0..200, 200..400 and 400..500.
    for (int y = localRect.top; y < localRect.bottom;) {
        const int bottom = std::min(localRect.bottom, y + tileHeight);
        for (int x = localRect.left; x < localRect.right;) {
            const Rect tile{x, y, std::min(localRect.right, x + tileWidth), bottom};
            // Passing the tile's corner as the origin makes that local point land on buffer
            // position (0, 0). The drag image and then the overlay image are copied afterwards, so
            // they lie above the panes.
            renderTree(tile, Point{x, y}, buffer);
            if (dragImage != nullptr) {
                Rect source = dragImage->bounds();
                dragImage->copyTo(source, *buffer, dragAt.x - x, dragAt.y - y, 255, nullptr);
            }
            if (overlayImage_ != nullptr) {
                Rect source = overlayImage_->bounds();
                overlayImage_->copyTo(source, *buffer, overlayPosition_.x - x, overlayPosition_.y - y, overlayAlpha_,
                                      nullptr);
            }
            Point at{x, y};
            localToWindow(at);
            blitToWindow(buffer, 0, 0, tile.width(), tile.height(), at.x, at.y, ctx);
            x = tile.right;
        }
        y = bottom;
    }
}

void ControlPane::paintRectInParent(Rect localRect)
{
    if (parent_ != nullptr) {
        localToParent(localRect);
        parent_->paintRect(localRect);
    }
}

ControlPane* ControlPane::outermostAncestor()
{
    ControlPane* top = this;
    while (top->parent_ != nullptr) {
        top = top->parent_;
    }
    return top;
}

// Paints from the outermost ancestor instead of from this pane, so that backgrounds behind it and
// siblings in front of it are composed too. The rectangle goes through window coordinates to reach
// the ancestor's local ones.
void ControlPane::redrawRect(Rect localRect)
{
    localToWindow(localRect);
    ControlPane* const root = outermostAncestor();
    root->windowToLocal(localRect);
    root->paintRect(localRect);
}

void ControlPane::redrawNow()
{
    Rect r;
    getFrameInWindow(r);
    ControlPane* const root = outermostAncestor();
    root->windowToLocal(r);
    root->paintRect(r);
}

void ControlPane::refresh()
{
    // Reading the parameters may delete this pane, so it is checked before the repaint.
    const PaneRef<ControlPane> self(this);
    if (syncFromParameters() && self.alive()) {
        redrawNow();
    }
}

void ControlPane::blitToWindow(ImageBuffer* buffer, int srcX, int srcY, int width, int height, int dstX, int dstY,
                               WindowContext* ctx)
{
    if (ctx == nullptr || buffer == nullptr) {
        return;
    }
    // With a device context the pixels go out immediately. Without one, just the window rectangle
    // is recorded as dirty and the buffer's contents are not used here.
    if (ctx->dc() != nullptr) {
        buffer->blitToDC(srcX, srcY, width, height, dstX, dstY, *ctx);
    } else {
        ctx->addDirtyRect(Rect{dstX, dstY, dstX + width, dstY + height});
    }
}

// Draws this pane and its subtree into the buffer. The origin is the local point that maps to
// buffer position (0, 0), and it is converted for each child along with the clip. For a child at
// left 50 and an origin of 0, the child's origin is -50, so its local 0 lands at buffer position
// 50.
void ControlPane::renderTree(const Rect& localRect, const Point& origin, ImageBuffer* buffer)
{
    const Point at{localRect.left - origin.x, localRect.top - origin.y};

    // The front-most visible child that covers the whole rectangle hides
    // this pane's own drawing and every sibling behind it.
    std::size_t covering = children_.size();
    for (std::size_t i = 0; i < children_.size(); ++i) {
        ControlPane* const child = children_[i];
        if (!child->isVisible()) {
            continue;
        }
        Rect inChild = localRect;
        child->parentToLocal(inChild);
        if (child->coversRect(inChild)) {
            covering = i;
            break;
        }
    }
    // No child hides the whole rectangle, so this pane draws its own background.
    if (covering == children_.size()) {
        draw(localRect, buffer, at);
    }

    // The guard is needed because size() - 1 would wrap around for an empty list.
    if (!children_.empty()) {
        // Counts down from the covering child, or from the last child when none covers, so that
        // front panes are painted over those behind. With five children and child 2 covering, it
        // draws 2, 1, 0. Testing before the decrement lets the unsigned index reach 0.
        for (std::size_t i = std::min(covering, children_.size() - 1) + 1; i-- > 0;) {
            ControlPane* const child = children_[i];
            if (!child->isVisible()) {
                continue;
            }
            Rect clip = intersectRect(localRect, child->frame_);
            if (child->frame_.isEmpty() || clip.isEmpty()) {
                continue;
            }
            child->parentToLocal(clip);
            Point childOrigin = origin;
            child->parentToLocal(childOrigin);
            child->renderTree(clip, childOrigin, buffer);
        }
    }
    // Runs after the children, even when one of them covers the rectangle, so the overlay lies
    // above the whole subtree.
    drawOverlay(localRect, buffer, at);
}

void ControlPane::draw(const Rect&, ImageBuffer*, const Point&) {}

void ControlPane::drawOverlay(const Rect&, ImageBuffer*, const Point&) {}

// The base claims nothing, so whatever lies behind it gets drawn. An override that returns true
// must paint every pixel of the rectangle, or pixels left in the buffer by an earlier tile would
// show through.
bool ControlPane::coversRect(const Rect&) const
{
    return false;
}

void ControlPane::setLevel(double level)
{
    level_ = level;
}

double ControlPane::getLevel() const
{
    return level_;
}

void ControlPane::setNeedsRedraw(bool needed)
{
    needsRedraw_ = needed;
}

bool ControlPane::needsRedraw() const
{
    return needsRedraw_;
}

// Clears the descendants too, because painting this pane paints them as well and they need no
// repaint of their own.
void ControlPane::clearNeedsRedrawTree()
{
    for (ControlPane* child : children_) {
        child->clearNeedsRedrawTree();
    }
    setNeedsRedraw(false);
}

// Hit testing and input.

ControlPane* ControlPane::paneAt(Point window, bool includeDisabled)
{
    // Children are asked before the pane itself, front to back, so the deepest and front-most hit
    // wins.
    for (ControlPane* child : children_) {
        if (child->isVisible() && (child->isEnabled() || includeDisabled)) {
            if (ControlPane* hit = child->paneAt(window, includeDisabled)) {
                return hit;
            }
        }
    }
    if (!isVisible() || (!isEnabled() && !includeDisabled)) {
        return nullptr;
    }
    // The test uses the part left visible by all ancestors, so an area of a child that sticks out
    // of its parent cannot be hit.
    Rect visible;
    getBounds(visible);
    clipToVisible(visible);
    localToWindow(visible);
    if (!rectContains(visible, window)) {
        return nullptr;
    }
    Point local = window;
    windowToLocal(local);
    // The visible rectangle is a first filter; containsPoint then decides, in local coordinates.
    return containsPoint(local) ? this : nullptr;
}

bool ControlPane::containsPoint(Point local) const
{
    Rect bounds;
    getBounds(bounds);
    return rectContains(bounds, local);
}

// Saves the press for the tracking calls that follow. trackMove uses the local press point, and
// trackResize uses the window point together with the frame at the time of the press, so this must
// run before either of them.
void ControlPane::beginTracking(WindowContext*, Point window, const Modifiers& mods, bool doubleClick, int button)
{
    pressPoint_ = window;
    pressLocalPoint_ = window;
    windowToLocal(pressLocalPoint_);
    pressModifiers_ = mods;
    pressDoubleClick_ = doubleClick;
    pressButton_ = button;
    pressFrame_ = frame_;
    setTrackingMode(kTrackDrag);
}

void ControlPane::endTracking()
{
    setTrackingMode(kNotTracking);
}

bool ControlPane::mouseWheel(WindowContext*, Point, const Modifiers&, double, int)
{
    return false;
}

void ControlPane::mouseDown(WindowContext*, Point) {}

bool ControlPane::rightMouseDown(WindowContext*, Point, const Modifiers&)
{
    if (!contextMenu) {
        return false;
    }
    if (PaneRoot* const root = paneRoot()) {
        // The menu's action may delete this pane (and its reference): the
        // callback works on a reference of its own.
        const SharedRef<VY::Menu> menu = contextMenu;
        root->showMenuAtPointer(menu);
    }
    // A pane with a context menu consumes the press even when it has no root to show the menu.
    return true;
}

void ControlPane::mouseDragged(WindowContext*, Point) {}

void ControlPane::mouseUp(WindowContext*, Point) {}

bool ControlPane::wasDoubleClick() const
{
    return pressDoubleClick_;
}

bool ControlPane::shiftWasDown() const
{
    return pressModifiers_.shift;
}

bool ControlPane::ctrlWasDown() const
{
    return pressModifiers_.ctrl;
}

bool ControlPane::altWasDown() const
{
    return pressModifiers_.alt;
}

bool ControlPane::commandWasDown() const
{
    return pressModifiers_.command;
}

void ControlPane::setTrackingMode(int mode)
{
    trackingMode_ = mode;
}

int ControlPane::getTrackingMode() const
{
    return trackingMode_;
}

void ControlPane::trackMove(WindowContext*, Point local)
{
    if (parent_ == nullptr) {
        return;
    }
    Point pointer = local;
    localToParent(pointer);
    // Subtracting the press point keeps the grabbed spot under the pointer. With the frame at 100
    // and a press at local 10, a pointer at local 25 is at 125 in the parent, so the new left edge
    // is 115.
    const int left = pointer.x - pressLocalPoint_.x;
    const int top = pointer.y - pressLocalPoint_.y;
    Rect moved{left, top, left + frame_.width(), top + frame_.height()};
    Rect parentBounds;
    parent_->getBounds(parentBounds);
    if (!parentBounds.isEmpty()) {
        moved = shiftInside(moved, parentBounds);
    }
    if (moved == frame_) {
        return;
    }
    Rect dirty = unionRect(frame_, moved);
    // The dirty rectangle was built in parent coordinates from the old and new frames. It is made
    // local after the frame changes, because redrawRect converts it back using the new one.
    frame_ = moved;
    parentToLocal(dirty);
    const PaneRef<ControlPane> self(this);
    redrawRect(dirty);
    if (self.alive()) {
        didMove();
    }
}

void ControlPane::trackResize(WindowContext*, Point local)
{
    if (parent_ == nullptr) {
        return;
    }
    // Window coordinates are used because the local origin itself moves when the left or top edge
    // is resized.
    Point pointer = local;
    localToWindow(pointer);
    const int dx = pointer.x - pressPoint_.x;
    const int dy = pointer.y - pressPoint_.y;
    const ZoneEdges edges = edgesOfZone(resizeZone_);
    // Each call starts from the frame at the time of the press and adds the full distance, so
    // rounding or holding in earlier calls does not accumulate.
    Rect sized = pressFrame_;
    if (edges.left) {
        sized.left += dx;
        // The held edge stops while the opposite one stays put: for a press frame of 100..200 with
        // dx 80 and a minimum of 50, the left edge would be 180 and is set back to 150.
        holdSpan(sized.left, sized.right, true, minWidth_, maxWidth_);
    }
    if (edges.right) {
        sized.right += dx;
        holdSpan(sized.right, sized.left, false, minWidth_, maxWidth_);
    }
    if (edges.top) {
        sized.top += dy;
        holdSpan(sized.top, sized.bottom, true, minHeight_, maxHeight_);
    }
    if (edges.bottom) {
        sized.bottom += dy;
        holdSpan(sized.bottom, sized.top, false, minHeight_, maxHeight_);
    }
    Rect parentBounds;
    parent_->getBounds(parentBounds);
    if (!parentBounds.isEmpty()) {
        // Keeping inside the parent shifts the whole rectangle without shrinking it, so the edge
        // that was not dragged can move here.
        sized = shiftInside(sized, parentBounds);
    }
    if (sized == frame_) {
        return;
    }
    const Rect old = frame_;
    frame_ = sized;
    const PaneRef<ControlPane> self(this);
    // Children are placed for the new size before painting, so the redraw shows them where they
    // belong. Their layout handlers may delete this pane.
    layoutChildren();
    if (!self.alive()) {
        return;
    }
    Rect dirty = unionRect(old, sized);
    parentToLocal(dirty);
    redrawRect(dirty);
}

void ControlPane::didMove() {}

void ControlPane::idle(WindowContext*) {}

// Visits the children while handlers may delete, add or move panes. It walks a snapshot of
// references, so children added meanwhile are not visited in this round. Returns false once this
// pane itself is gone, after which the caller must not touch its members.
template <typename Visit>
bool ControlPane::forEachChildSafely(Visit&& visit)
{
    const PaneRef<ControlPane> self(this);
    std::vector<PaneRef<ControlPane>> snapshot;
    snapshot.reserve(children_.size());
    for (ControlPane* child : children_) {
        snapshot.emplace_back(child);
    }
    for (const PaneRef<ControlPane>& ref : snapshot) {
        ControlPane* const child = ref.get();
        // Skip children that an earlier handler deleted or took away.
        if (child == nullptr || child->parent_ != this) {
            continue;
        }
        visit(child);
        if (!self.alive()) {
            return false;
        }
    }
    return true;
}

// Children get their idle call before this pane does. A disabled child is skipped with its whole
// subtree, whereas a hidden one still takes part.
void ControlPane::idleTree()
{
    const PaneRef<ControlPane> self(this);
    const bool alive = forEachChildSafely([](ControlPane* child) {
        if (child->isEnabled()) {
            child->idleTree();
        }
    });
    if (!alive) {
        return;
    }
    WindowContext* const ctx = getWindowContext();
    if (ctx != nullptr && isEnabled()) {
        idle(ctx);
        if (!self.alive()) {
            return;
        }
    }
    // Marks the pane on each idle pass of a drag, so that the image keeps following the pointer.
    if (dragControl_ != nullptr) {
        setNeedsRedraw(true);
    }
}

int ControlPane::mouseHover(WindowContext*, Point, const Modifiers&)
{
    return 0;
}

void ControlPane::mouseExited(WindowContext*, Point, const Modifiers&) {}

void ControlPane::sleep(int milliseconds)
{
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

void ControlPane::focusGained() {}

void ControlPane::focusLost(bool) {}

bool ControlPane::keyDown(WindowContext*, int, const Modifiers&)
{
    return false;
}

bool ControlPane::keyUp(WindowContext*, int, const Modifiers&)
{
    return false;
}

void ControlPane::performCommand(int) {}

bool ControlPane::canPerformCommand(int)
{
    return false;
}

// Bound parameters.

void ControlPane::bindParameter(Parameter* parameter)
{
    // The pointer is stored without taking ownership and is read later by hasChangedParameter, so
    // the parameter must outlive its use here. A null is accepted and keeps its index.
    boundParameters_.push_back(parameter);
}

Parameter* ControlPane::boundParameter(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= boundParameters_.size()) {
        return nullptr;
    }
    return boundParameters_[static_cast<std::size_t>(index)];
}

bool ControlPane::syncFromParameters()
{
    return false;
}

bool ControlPane::hasChangedParameter() const
{
    return std::any_of(boundParameters_.begin(), boundParameters_.end(),
                       [](const Parameter* p) { return p != nullptr && p->isChanged(); });
}

void ControlPane::update()
{
    const PaneRef<ControlPane> self(this);
    // The mark is read and cleared before any work, so one set again during the sync or the paint
    // survives until the next update. Clearing the subtree also keeps the children from repainting
    // what this paint already covers.
    const bool marked = needsRedraw();
    if (marked) {
        clearNeedsRedrawTree();
    }
    // The parameters are read even when the pane is redrawn anyway, so that
    // the paint shows their new values.
    const bool synced = isEnabled() && hasChangedParameter() && syncFromParameters();
    if (!self.alive()) {
        return;
    }
    if (marked || synced) {
        redrawNow();
        if (!self.alive()) {
            return;
        }
    }
    if (!forEachChildSafely([](ControlPane* child) { child->update(); })) {
        return;
    }
    // Comes last because the redraw and the end-of-animation hooks may delete this pane.
    stepAnimations();
}

// Passes the notice up with the original sender until an ancestor's override handles it; at the
// top of the tree it is dropped.
void ControlPane::childActivated(ControlPane* sender, int code)
{
    if (parent_ != nullptr) {
        parent_->childActivated(sender, code);
    }
}

void ControlPane::childChanged(ControlPane* sender)
{
    if (parent_ != nullptr) {
        parent_->childChanged(sender);
    }
}

bool ControlPane::isPopup() const
{
    return false;
}

// Drag and drop.

void ControlPane::dragBegan() {}

void ControlPane::dragCancelled() {}

void ControlPane::dropped(ControlPane*) {}

void ControlPane::drawDragImage(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    renderTree(localRect, at, buffer);
}

bool ControlPane::dragOver(VY::Control*, WindowContext*, Point)
{
    return false;
}

void ControlPane::dragExited(VY::Control*, WindowContext*) {}

bool ControlPane::drop(VY::Control*, WindowContext*, Point)
{
    return false;
}

void ControlPane::beginDrag(VY::Control* control)
{
    WindowContext* const ctx = getWindowContext();
    PaneRoot* const root = paneRoot();
    ControlPane* const rootAsPane = treeRootPane();
    // All requirements are checked before the first change, so a refused drag leaves no partial
    // state.
    if (ctx == nullptr || root == nullptr || control == nullptr) {
        return;
    }
    dragControl_ = control;
    Rect controlFrame;
    control->getFrameInWindow(controlFrame);
    Point pointer;
    ctx->mousePosition(pointer);
    // Keeps the distance from the pointer to the control's corner: with the control at 100 and the
    // pointer at 112 it is -12, and adding it to a later pointer position gives the image's
    // position.
    grabOffset_ = Point{controlFrame.left - pointer.x, controlFrame.top - pointer.y};
    root->setDragSource(this);
    // Painting starts from the root, so the root needs the control as well in order to draw its
    // image.
    rootAsPane->dragControl_ = control;
    const PaneRef<ControlPane> self(this);
    control->dragBegan();
    if (self.alive()) {
        setNeedsRedraw(true);
    }
}

// Uses the centre of the dragged image rather than the pointer to choose a target. A pointer at
// 200 with a grab offset of -12 and an image 40 wide gives 208, which is then limited to this
// pane's frame.
Point ControlPane::dragPoint(Point window) const
{
    Point q = window;
    if (dragControl_ != nullptr) {
        Rect dragFrame;
        dragControl_->getDragFrame(dragFrame);
        q.x += grabOffset_.x + dragFrame.width() / 2;
        q.y += grabOffset_.y + dragFrame.height() / 2;
    }
    Rect f;
    getFrameInWindow(f);
    q.x = std::max(f.left, std::min(q.x, f.right));
    q.y = std::max(f.top, std::min(q.y, f.bottom));
    return q;
}

// Starts at the deepest pane under the drag point and asks each ancestor in turn, past this pane
// if need be, until one accepts. An empty site means that none did.
ControlPane::DropSite ControlPane::findDropTarget(WindowContext* ctx, Point window)
{
    const Point q = dragPoint(window);
    PaneRef<ControlPane> candidate(paneAt(q, false));
    while (ControlPane* const pane = candidate.get()) {
        if (dragControl_ == nullptr) {
            break; // the dragged control went away during the search
        }
        // The parent is noted before dragOver runs, since that handler may delete the pane and its
        // link with it.
        const PaneRef<ControlPane> next(pane->parent_);
        Point local = q;
        pane->windowToLocal(local);
        if (pane->dragOver(dragControl_, ctx, local)) {
            // Asking the reference again gives null instead of a dangling pointer when the
            // accepting handler deleted its own pane.
            return DropSite{candidate.get(), local};
        }
        candidate = next;
    }
    return DropSite{};
}

void ControlPane::dragMove(WindowContext* ctx, Point window)
{
    if (dragControl_ == nullptr) {
        return;
    }
    const PaneRef<ControlPane> self(this);
    const DropSite site = findDropTarget(ctx, window);
    // The dragOver handlers may have deleted this pane or ended the drag. When the target is
    // unchanged there is nobody to notify.
    if (!self.alive() || dragControl_ == nullptr || site.pane == dropTarget_) {
        return;
    }
    // The new target is stored before the old one is told, so dragExited already runs with the
    // updated state.
    ControlPane* const previous = dropTarget_;
    dropTarget_ = site.pane;
    if (previous != nullptr) {
        previous->dragExited(dragControl_, ctx);
    }
}

void ControlPane::endDrag(WindowContext* ctx, Point window)
{
    ControlPane* const root = treeRootPane();
    if (dragControl_ == nullptr || root == nullptr) {
        return;
    }
    const PaneRef<ControlPane> self(this);
    const DropSite site = findDropTarget(ctx, window);
    if (!self.alive() || dragControl_ == nullptr) {
        return;
    }
    const PaneRef<VY::Control> control(dragControl_);
    const PaneRef<ControlPane> target(site.pane);
    // The drag is closed before the drop handler runs, so a nested endDrag finds nothing to do and
    // a drag begun by the handler is not wiped out afterwards.
    dragControl_ = nullptr;
    root->dragControl_ = nullptr;
    dropTarget_ = nullptr;
    setNeedsRedraw(true);

    // The drop handler may rebuild panes: check the control before telling it.
    const bool accepted = site.pane != nullptr && site.pane->drop(control.get(), ctx, site.local);
    // From here on the code uses local references and no members, because the drop handler may
    // have deleted this pane. A surviving control hears exactly one outcome, and the target it is
    // given is null if that pane is gone.
    if (VY::Control* const dragged = control.get()) {
        if (accepted) {
            dragged->dropped(target.get());
        } else {
            dragged->dragCancelled();
        }
    }
}

void ControlPane::forgetDragStateInside(const ControlPane* removed)
{
    const auto inside = [removed](const ControlPane* pane) {
        return pane != nullptr && (pane == removed || removed->isAncestorOf(pane));
    };
    // Losing the dragged control ends the drag without any notice. Losing just the target, as
    // below, lets the drag go on, and the next dragMove looks for a new one.
    if (inside(dragControl_)) {
        dragControl_ = nullptr;
        dropTarget_ = nullptr;
    }
    if (inside(dropTarget_)) {
        dropTarget_ = nullptr;
    }
}

// Tooltips.

bool ControlPane::getTooltip(Point, std::string& text)
{
    // Without a tooltip the caller's string is left untouched.
    if (tooltipText_.empty()) {
        return false;
    }
    text = tooltipText_;
    return true;
}

void ControlPane::setTooltip(const std::string& text)
{
    tooltipText_ = text;
}

// Tells which resize zone a local point lies in, and writes zone just on a hit. For a pane of 100
// by 60 and a margin of 5, (2, 30) is zone 0, (2, 2) is zone 4 and (50, 30) is none.
bool ControlPane::hitResizeZone(Point local, int margin, int& zone) const
{
    Rect b;
    getBounds(b);
    const int m = margin;
    struct ZoneRange {
        int x0, x1, y0, y1;
    };
    const ZoneRange ranges[8] = {
        {b.left, b.left + m, b.top + m, b.bottom - m},       // 0 left edge
        {b.left + m, b.right - m, b.top, b.top + m},         // 1 top edge
        {b.right - m, b.right, b.top + m, b.bottom - m},     // 2 right edge
        {b.left + m, b.right - m, b.bottom - m, b.bottom},   // 3 bottom edge
        {b.left, b.left + m, b.top, b.top + m},              // 4 top-left corner
        {b.right - m, b.right, b.top, b.top + m},            // 5 top-right corner
        {b.left, b.left + m, b.bottom - m, b.bottom},        // 6 bottom-left corner
        {b.right - m, b.right, b.bottom - m, b.bottom},      // 7 bottom-right corner
    };
    // In a pane narrower than two margins the corner ranges overlap and the lower number wins: at
    // width 8 and margin 5, x = 4 near the top gives zone 4, not 5.
    for (int i = 0; i < 8; ++i) {
        const ZoneRange& r = ranges[i];
        if (inHalfOpen(local.x, r.x0, r.x1) && inHalfOpen(local.y, r.y0, r.y1)) {
            zone = i;
            return true;
        }
    }
    return false;
}

void ControlPane::raise()
{
    bringToFront();
    redrawNow();
}

// Layout and animation.

void ControlPane::layoutChildren()
{
    forEachChildSafely([](ControlPane* child) { child->applyLayout(); });
}

void ControlPane::applyLayout()
{
    if (parent_ == nullptr) {
        return;
    }
    Rect parentBounds;
    parent_->getBounds(parentBounds);
    Rect placed = frame_;
    layoutAxis(leftAnchor_, rightAnchor_, placed.left, placed.right, parentBounds.left, parentBounds.right);
    layoutAxis(topAnchor_, bottomAnchor_, placed.top, placed.bottom, parentBounds.top, parentBounds.bottom);
    // An unchanged frame ends the recursion here, so a subtree whose parent kept its place and
    // size is not laid out again.
    if (placed != frame_) {
        setFrame(placed);
        layoutChildren();
    }
}

LayoutAnchor& ControlPane::leftAnchor()
{
    return leftAnchor_;
}

LayoutAnchor& ControlPane::rightAnchor()
{
    return rightAnchor_;
}

LayoutAnchor& ControlPane::topAnchor()
{
    return topAnchor_;
}

LayoutAnchor& ControlPane::bottomAnchor()
{
    return bottomAnchor_;
}

// Nothing moves yet: the tween starts from the current frame, and stepAnimations, called from
// update(), applies its values.
void ControlPane::animateFrameTo(const Rect& target, double seconds)
{
    frameTween_.start(frame_, target, seconds);
}

void ControlPane::animateLevelTo(double target, double seconds)
{
    levelTween_.start(level_, target, seconds);
}

void ControlPane::stepAnimations()
{
    Rect dirty;
    bool finishedFrame = false;
    bool finishedLevel = false;
    if (frameTween_.running) {
        finishedFrame = frameTween_.step();
        const Rect moved = frameTween_.currentRect();
        if (moved != frame_) {
            // Covers both the old and the new position, in parent coordinates; it becomes local
            // once frame_ holds the new position.
            dirty = unionRect(frame_, moved);
            frame_ = moved;
            parentToLocal(dirty);
        }
    }
    if (levelTween_.running) {
        finishedLevel = levelTween_.step();
        if (!(levelTween_.current == level_)) { // a NaN counts as different
            level_ = levelTween_.current;
            Rect bounds;
            getBounds(bounds);
            // These bounds are local to the moved frame, like the dirty rectangle above, so the
            // frame step has to come before the level step.
            dirty = unionRect(dirty, bounds);
        }
    }
    // The redraw and the first hook may each delete this pane, so it is checked before each hook.
    // The finished flags are locals, so a hook that starts a new animation does not affect them.
    const PaneRef<ControlPane> self(this);
    if (!dirty.isEmpty()) {
        redrawRect(dirty);
    }
    if (finishedFrame && self.alive()) {
        frameAnimationEnded();
    }
    if (finishedLevel && self.alive()) {
        levelAnimationEnded();
    }
}

void ControlPane::frameAnimationEnded() {}

void ControlPane::levelAnimationEnded() {}

// Gives the rectangle that the animation is heading for, not the frame of the moment.
void ControlPane::getAnimatedFrame(Rect& r) const
{
    r = frameTween_.targetRect();
}

double ControlPane::getLevelTarget() const
{
    return levelTween_.to;
}

void ControlPane::setUserData(void* data)
{
    // The pointer is stored as it is and the destructor does not free it. A null also removes the
    // pane from the results of paneWithUserDataAt.
    userData_ = data;
}

void* ControlPane::getUserData() const
{
    return userData_;
}

void ControlPane::setUserTag(int tag)
{
    userTag_ = tag;
}

int ControlPane::getUserTag() const
{
    return userTag_;
}

// Searches like paneAt, but disabled panes count too and containsPoint is not asked. A pane
// without user data is passed over, so the hit can fall to a sibling behind it or to an ancestor.
ControlPane* ControlPane::paneWithUserDataAt(Point window)
{
    for (ControlPane* child : children_) {
        if (child->isVisible()) {
            if (ControlPane* hit = child->paneWithUserDataAt(window)) {
                return hit;
            }
        }
    }
    if (!isVisible() || getUserData() == nullptr) {
        return nullptr;
    }
    Rect visible;
    getBounds(visible);
    clipToVisible(visible);
    localToWindow(visible);
    return rectContains(visible, window) ? this : nullptr;
}

// Non-virtual helpers.

TopControlPane* ControlPane::topPane()
{
    PaneRoot* const root = paneRoot();
    return root != nullptr ? root->topControlPane() : nullptr;
}

// Finds the root interface by casting the outermost ancestor, so it gives null for a tree that is
// not attached to a root.
PaneRoot* ControlPane::paneRoot()
{
    return dynamic_cast<PaneRoot*>(outermostAncestor());
}

// The same root as paneRoot(), but as a pane, for callers that need its pane methods or members.
ControlPane* ControlPane::treeRootPane()
{
    ControlPane* const outermost = outermostAncestor();
    return dynamic_cast<PaneRoot*>(outermost) != nullptr ? outermost : nullptr;
}

// Searches depth first and front to back, leaving out this pane itself. When ids repeat, the
// result depends on the sibling order, which bringChildToFront changes.
ControlPane* ControlPane::findDescendantById(int id)
{
    for (ControlPane* child : children_) {
        if (child->getId() == id) {
            return child;
        }
        if (ControlPane* found = child->findDescendantById(id)) {
            return found;
        }
    }
    return nullptr;
}

// A pane is not its own ancestor, which is why the checks in addChild and insertChild test child
// != this separately. A null pane gives false.
bool ControlPane::isAncestorOf(const ControlPane* pane) const
{
    for (const ControlPane* p = pane != nullptr ? pane->parent_ : nullptr; p != nullptr; p = p->parent_) {
        if (p == this) {
            return true;
        }
    }
    return false;
}
