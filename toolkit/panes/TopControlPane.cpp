/*
 * Routes the input of one window through a tree of panes, paints the background and keeps the
 * tooltip overlay. A left press stores the pane it hits as the tracking pane, and drags and the
 * release go there until mouseUp clears it. Keys go to the focus pane first and then to installed
 * callbacks. Focus, tracking, hover, drag and focus-chain entries are plain pointers, so
 * paneRemoved must clear them when a pane leaves. Handlers may delete panes or the root itself, so
 * references are held across such calls and tested before members are used again. Tooltip timing
 * advances only in idleTree, through one tween that the hover, press and key code restarts or
 * stops.
 */
#include "toolkit/panes/TopControlPane.h"

#include "core/ExceptionInfo.h"
#include "platform/Clock.h"
#include "toolkit/base/WindowContext.h"
#include "toolkit/graphics/NativeImageBuffer.h"
#include "toolkit/text/TextRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// The point arrives by value and the copy is converted in place, so callers keep their window
// coordinates for further use.
Point windowToLocalOf(const ControlPane* pane, Point window)
{
    pane->windowToLocal(window);
    return window;
}

} // namespace

TopControlPane::TopControlPane(const Rect& frame) : ControlPane(nullptr, frame)
{
    createBackBuffer(frame.width(), frame.height());
}

TopControlPane::~TopControlPane()
{
    // The popup belongs to whoever passed it to showPopup, so it must leave the child list before
    // the children are deleted.
    removePopup();
    deleteAllChildren();
    // overlayImage_ points into tooltipImage_ without owning it, so it is cleared before the image
    // is freed.
    overlayImage_ = nullptr;
    tooltipImage_.reset();
    backBuffer_.reset();
    shownTooltipText_.clear();
    focusChain_.clear();
}

void TopControlPane::createBackBuffer(int width, int height)
{
    // An existing buffer object is kept and only its pixels are replaced, so a pointer obtained
    // from getBackBuffer stays valid across the call.
    if (backBuffer_ != nullptr) {
        backBuffer_->release();
    } else {
        try {
            backBuffer_ = std::make_unique<NativeImageBuffer>();
        } catch (const std::bad_alloc&) {
            App::throwOutOfMemory();
        }
    }
    backBuffer_->allocate(width, height, false);
}

std::unique_ptr<ImageBuffer> TopControlPane::makeTooltipImage(const std::string& text)
{
    VY::TextRenderer renderer(12.0f);
    renderer.useDefaultFont();
    int width = 0;
    int height = 0;
    renderer.measure(text.c_str(), width, height);
    auto image = std::make_unique<ImageBuffer>();
    // The margins match the drawing offset (5, 2): a text measured at 60 x 14 gives a 70 x 18
    // image, with 5 pixels free on either side and 2 above and below.
    image->allocate(width + 10, height + 4, false);
    image->fill(kTooltipBackground);
    const std::uint32_t ink = kTooltipText;
    renderer.draw(*image, text.c_str(), 5, 2, &ink, nullptr);
    return image;
}

// Overrides of the pane.

void TopControlPane::setFrame(const Rect& frame)
{
    ControlPane::setFrame(frame);
    if (backBuffer_ != nullptr) {
        backBuffer_->ensureSize(frame.width(), frame.height(), false);
    }
}

WindowContext* TopControlPane::getWindowContext()
{
    return windowContext_;
}

ImageBuffer* TopControlPane::getBackBuffer()
{
    return backBuffer_.get();
}

void TopControlPane::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    Rect bounds;
    getBounds(bounds);
    const Rect area = intersectRect(localRect, bounds);
    if (area.isEmpty() || buffer == nullptr) {
        return;
    }
    // The offset comes from the unclipped rectangle, so clipping does not shift the result. With
    // localRect (10, 10, 50, 50), at (0, 0) and an area clipped to (10, 10, 40, 40), both offsets
    // are -10 and the target is (0, 0, 30, 30).
    const int dx = at.x - localRect.left;
    const int dy = at.y - localRect.top;
    Rect target{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
    buffer->fillRect(target, kBackgroundColour, 256, nullptr);
}

void TopControlPane::idleTree()
{
    const std::uint32_t now = timeGetTime();
    // Unsigned difference: a clock that went backwards (or wrapped) gives a
    // large value and does not block the walk.
    if (now - lastIdleTime_ <= kIdleIntervalMs) {
        return;
    }
    lastIdleTime_ = now;

    // Pane code run from here may delete the root, so each such call is followed by an alive test
    // before another member is read.
    const PaneRef<ControlPane> self(this);
    ControlPane::idleTree();
    if (!self.alive()) {
        return;
    }
    if (WindowContext* const ctx = getWindowContext()) {
        // The repeat goes to the focus pane as it stands: a pane that wants
        // no more repeats stops re-arming them from its keyDown.
        if (repeatKey_ != 0 && focusPane_ != nullptr) {
            focusPane_->keyDown(ctx, repeatKey_, modifierSnapshot());
            if (!self.alive()) {
                return;
            }
        }
        // Repeating the move at the last known point keeps the drop target current while the
        // pointer stands still and no mouseDragged arrives.
        if (dragSource_ != nullptr) {
            dragSource_->dragMove(ctx, lastMousePoint_);
            if (!self.alive()) {
                return;
            }
        }
        stepTooltip();
        if (!self.alive()) {
            return;
        }
    }
    repeatKey_ = 0;
}

void TopControlPane::performCommand(int command)
{
    // The walk stops below the root. Asking the root here would call this class's own override
    // again and recurse without end.
    for (ControlPane* pane = focusPane_; pane != nullptr && pane != this; pane = pane->parent()) {
        if (pane->canPerformCommand(command)) {
            pane->performCommand(command);
            return;
        }
    }
    // The application's query callback must be installed and agree before the command is sent, so
    // a perform callback without a query callback is not called.
    if (canPerformCommandCallback.function != nullptr &&
        canPerformCommandCallback.function(this, canPerformCommandCallback.userData, command) &&
        performCommandCallback.function != nullptr) {
        performCommandCallback.function(this, performCommandCallback.userData, command);
    }
}

// Searches in the same order as performCommand, so both settle on the same pane, or on the
// callbacks, as long as the panes' answers do not change in between.
bool TopControlPane::canPerformCommand(int command)
{
    for (ControlPane* pane = focusPane_; pane != nullptr && pane != this; pane = pane->parent()) {
        if (pane->canPerformCommand(command)) {
            return true;
        }
    }
    return canPerformCommandCallback.function != nullptr &&
           canPerformCommandCallback.function(this, canPerformCommandCallback.userData, command);
}

void TopControlPane::update()
{
    const PaneRef<ControlPane> self(this);
    notifyChanges(false);
    ControlPane::update();
    if (!self.alive()) {
        return;
    }
    commitChanges();

    // Collect the marked children from a snapshot: a deletion may run code
    // that changes the list, and only panes still marked and still ours go.
    std::vector<PaneRef<ControlPane>> snapshot;
    snapshot.reserve(children().size());
    for (ControlPane* child : children()) {
        snapshot.emplace_back(child);
    }
    for (const PaneRef<ControlPane>& ref : snapshot) {
        ControlPane* const child = ref.get();
        // Each condition covers something an earlier deletion may have changed: the child may be
        // gone, moved to another parent or no longer marked. A marked pane that is tracking the
        // pointer is passed over, so a press in progress keeps its target; a later update can
        // delete it once tracking has ended.
        if (child == nullptr || child->parent() != this || !child->isMarkedForRemoval() || child == trackingPane_) {
            continue;
        }
        // The frame is copied because the child no longer exists when its area is repainted.
        const Rect oldFrame = child->frame();
        deleteChild(child);
        if (!self.alive()) {
            return;
        }
        paintRect(oldFrame);
    }
}

bool TopControlPane::canAcceptFiles(const std::vector<std::string>& paths)
{
    return fileDropDelegate != nullptr && fileDropDelegate->canAcceptFiles(paths);
}

void TopControlPane::filesDropped(const std::vector<std::string>& paths)
{
    if (fileDropDelegate != nullptr) {
        fileDropDelegate->filesDropped(paths);
    }
}

// References, context and tracking.

void TopControlPane::paneRaised(ControlPane* pane)
{
    if (focusPane_ == pane) {
        focusPane_ = nullptr;
    }
    if (trackingPane_ == pane) {
        trackingPane_ = nullptr;
    }
    if (hoverPane_ == pane) {
        hoverPane_ = nullptr;
    }
}

void TopControlPane::showMenuAtPointer(const SharedRef<VY::Menu>& menu)
{
    if (showMenuCallback.function != nullptr) {
        showMenuCallback.function(this, &menu, nullptr, showMenuCallback.userData);
    }
}

void TopControlPane::paneRemoved(ControlPane* pane)
{
    if (pane == nullptr) {
        return;
    }
    // Matches the pane itself and everything below it. The test follows the tree links, so the
    // subtree must still be intact when this method runs.
    const auto inside = [pane](const ControlPane* p) {
        return p != nullptr && (p == pane || pane->isAncestorOf(p));
    };
    if (inside(focusPane_)) {
        focusPane_ = nullptr;
    }
    if (inside(trackingPane_)) {
        trackingPane_ = nullptr;
    }
    if (inside(hoverPane_)) {
        hoverPane_ = nullptr;
    }
    removeFromFocusChain(pane);
    // The call above handles the pane's own entries; this loop also clears those of its
    // descendants. Entries become null instead of being erased, so the positions of the others
    // hold.
    for (ControlPane*& entry : focusChain_) {
        if (inside(entry)) {
            entry = nullptr;
        }
    }
    // The drag state lives on the root and on the drag source; a drag whose
    // source or dragged control leaves the tree is over.
    forgetDragStateInside(pane);
    // A source inside the subtree is dropped outright. A source that stays in the tree must itself
    // forget what it holds in the subtree.
    if (inside(dragSource_)) {
        dragSource_ = nullptr;
    } else if (dragSource_ != nullptr) {
        dragSource_->forgetDragStateInside(pane);
    }
    // A drag needs its source and the dragged control on both sides; if one is missing, all the
    // remaining drag state is cleared together. A lost drop target is not tested here, so the drag
    // goes on without one.
    if (dragSource_ == nullptr || dragSource_->dragControl_ == nullptr || dragControl_ == nullptr) {
        if (dragSource_ != nullptr) {
            dragSource_->dragControl_ = nullptr;
            dragSource_->dropTarget_ = nullptr;
        }
        dragSource_ = nullptr;
        dragControl_ = nullptr;
        dropTarget_ = nullptr;
    }
}

void TopControlPane::setWindowContext(WindowContext* ctx)
{
    windowContext_ = ctx;
}

void TopControlPane::clearWindowContext()
{
    windowContext_ = nullptr;
}

// Empty by default. mouseDown tests its pane again after this call, so an override may delete the
// pane.
void TopControlPane::willBeginTracking(ControlPane*) {}

void TopControlPane::setTrackingPane(ControlPane* pane)
{
    trackingPane_ = pane;
}

void TopControlPane::clearTrackingPane()
{
    trackingPane_ = nullptr;
}

ControlPane* TopControlPane::getTrackingPane() const
{
    return trackingPane_;
}

void TopControlPane::getLastMousePoint(Point& p) const
{
    p = lastMousePoint_;
}

void TopControlPane::getLastMouseDelta(float& dx, float& dy) const
{
    dx = lastMouseDeltaX_;
    dy = lastMouseDeltaY_;
}

// Pointer input.

PaneRef<ControlPane> TopControlPane::pressedPane(Point window)
{
    removeTooltip();
    PaneRef<ControlPane> hit(paneAt(window, false));
    // A click elsewhere takes the focus away; a pane that wants it takes it
    // in its own mouseDown. Losing the focus may rebuild panes.
    if (hit.get() != nullptr && focusPane_ != nullptr && focusDiffers(focusPane_, hit.get())) {
        clearFocus(true);
    }
    return hit;
}

bool TopControlPane::mouseDown(Point window, const Modifiers& mods, bool doubleClick, int button)
{
    PaneRef<ControlPane> hit = pressedPane(window);
    if (hit.get() == nullptr) {
        return false;
    }
    // A press outside the popup closes it and still goes on to the pane that was hit.
    if (ControlPane* popup = getPopup(); popup != nullptr && isOutside(popup, hit.get())) {
        closePopup();
    }
    WindowContext* const ctx = getWindowContext();
    if (ctx == nullptr || hit.get() == nullptr || !hit.get()->isEnabled()) {
        return false;
    }
    willBeginTracking(hit.get());
    if (hit.get() == nullptr) {
        return false;
    }
    // Tracking and the press data are stored before any handler runs, so beginTracking and
    // mouseDown can already read them from the root.
    setTrackingPane(hit.get());
    pressPoint_ = window;
    pressModifiers_ = mods;
    pressButton_ = button;
    pressDoubleClick_ = doubleClick;
    lastMousePoint_ = window;
    hit.get()->beginTracking(ctx, window, mods, doubleClick, button);
    // beginTracking may delete the pane, so it is fetched again. The press counts as taken either
    // way.
    if (ControlPane* const pane = hit.get()) {
        pane->mouseDown(ctx, windowToLocalOf(pane, window));
    }
    return true;
}

void TopControlPane::mouseDragged(Point window, float dx, float dy)
{
    WindowContext* const ctx = getWindowContext();
    if (ctx == nullptr || trackingPane_ == nullptr) {
        return;
    }
    lastMouseDeltaX_ = dx;
    lastMouseDeltaY_ = dy;
    lastMousePoint_ = window;
    ControlPane* const pane = trackingPane_;
    const Point local = windowToLocalOf(pane, window);
    const PaneRef<ControlPane> self(this);
    // The pane's own tracking mode selects the handler; with a mode not listed, the pane gets no
    // call.
    switch (pane->getTrackingMode()) {
    case kTrackDrag:
        pane->mouseDragged(ctx, local);
        break;
    case kTrackMove:
        pane->trackMove(ctx, local);
        break;
    case kTrackResize:
        pane->trackResize(ctx, local);
        break;
    default:
        break;
    }
    // The handler above may have just made a pane the drag source; its first dragMove then happens
    // within the same event.
    if (self.alive() && dragSource_ != nullptr) {
        dragSource_->dragMove(ctx, lastMousePoint_);
    }
}

void TopControlPane::mouseUp(Point window)
{
    if (WindowContext* const ctx = getWindowContext()) {
        const PaneRef<ControlPane> self(this);
        // The flag guards the call because the system's ShowCursor counts its calls: a show
        // without a matching hide would unbalance the counter.
        if (!cursorVisible) {
            if (showCursorFunction != nullptr) {
                showCursorFunction(true);
            }
            cursorVisible = true;
        }
        if (trackingPane_ != nullptr && trackingPane_->getTrackingMode() != kNotTracking) {
            trackingPane_->mouseUp(ctx, windowToLocalOf(trackingPane_, window));
            if (!self.alive()) {
                return;
            }
            // The handler may have removed the pane (the root then forgot it)
            // or started tracking another one.
            if (trackingPane_ != nullptr) {
                trackingPane_->endTracking();
            }
        }
        if (dragSource_ != nullptr) {
            ControlPane* const source = dragSource_;
            // Cleared before endDrag, so code run by the drop sees no active source, and a new
            // source set there is not wiped afterwards.
            dragSource_ = nullptr;
            source->endDrag(ctx, lastMousePoint_);
            if (!self.alive()) {
                return;
            }
        }
    }
    // Outside the context test, so the tracking pane is forgotten even when the window context is
    // already gone.
    clearTrackingPane();
}

template <typename Offer>
bool TopControlPane::offerUpwards(ControlPane* pane, Offer&& offer)
{
    PaneRef<ControlPane> current(pane);
    while (ControlPane* const p = current.get()) {
        // The parent is fetched before the offer, because the handler may delete the current pane
        // and its parent link with it. If the parent is deleted as well, the reference is empty
        // and the walk ends with false.
        const PaneRef<ControlPane> next(p->parent());
        if (offer(p)) {
            return true;
        }
        current = next;
    }
    return false;
}

bool TopControlPane::rightMouseDown(Point window, const Modifiers& mods, bool doubleClick)
{
    const PaneRef<ControlPane> hit = pressedPane(window);
    if (hit.get() == nullptr) {
        return false;
    }
    WindowContext* const ctx = getWindowContext();
    ControlPane* const pane = hit.get();
    if (ctx == nullptr || pane == nullptr || !pane->isEnabled()) {
        return false;
    }
    pressPoint_ = window;
    pressModifiers_ = mods;
    pressDoubleClick_ = doubleClick;
    pressButton_ = 1;
    // Converted once for the pane that was hit. An ancestor that receives the event gets these
    // coordinates, not ones relative to itself.
    const Point local = windowToLocalOf(pane, window);
    return offerUpwards(pane, [&](ControlPane* p) { return p->rightMouseDown(ctx, local, mods); });
}

void TopControlPane::mouseWheel(Point window, const Modifiers& mods, double delta, int count)
{
    const PaneRef<ControlPane> self(this);
    // The wheel looks up its pane directly instead of through pressedPane, so scrolling over
    // another pane does not take the focus away.
    PaneRef<ControlPane> hit(paneAt(window, false));
    if (hit.get() != nullptr) {
        if (ControlPane* popup = getPopup(); popup != nullptr && isOutside(popup, hit.get())) {
            closePopup();
        }
        WindowContext* const ctx = getWindowContext();
        ControlPane* const pane = hit.get();
        if (ctx != nullptr && pane != nullptr && pane->isEnabled()) {
            pressPoint_ = window;
            pressModifiers_ = mods;
            lastMousePoint_ = window;
            const Point local = windowToLocalOf(pane, window);
            offerUpwards(pane, [&](ControlPane* p) { return p->mouseWheel(ctx, local, mods, delta, count); });
            if (!self.alive()) {
                return;
            }
        }
    }
    hideTooltip(false);
}

int TopControlPane::mouseHover(Point window, const Modifiers& mods)
{
    const PaneRef<ControlPane> self(this);
    // A stored hover pane comes before the pane under the pointer, so it keeps receiving hover
    // after the pointer has left its area.
    ControlPane* pane = hoverPane_ != nullptr ? hoverPane_ : paneAt(window, false);
    WindowContext* const ctx = getWindowContext();
    int result = 0;
    if (pane != nullptr && ctx != nullptr && pane->isVisible() && pane->isEnabled()) {
        const PaneRef<ControlPane> previous(hoverPane_);
        const PaneRef<ControlPane> hovered(pane);
        result = pane->mouseHover(ctx, windowToLocalOf(pane, window), mods);
        if (!self.alive()) {
            return result;
        }
        // A negative result claims the hover. If a pane returns -3, it is stored and asked again
        // next time; if it then returns 2, it is released and gets mouseExited below.
        hoverPane_ = result < 0 ? hovered.get() : nullptr;
        ControlPane* const exited = previous.get();
        if (exited != nullptr && exited != hoverPane_) {
            // The pane being left gets the pointer in its own coordinates.
            exited->mouseExited(ctx, windowToLocalOf(exited, window), mods);
            if (!self.alive()) {
                return result;
            }
        }
    }
    // Only a real move reaches the tooltip code. A call for a resting pointer would otherwise
    // restart the delay each time, and the tooltip would not appear.
    if (window != lastHoverPoint_) {
        lastHoverPoint_ = window;
        tooltipFollow();
    }
    // Computed in 64 bits because the absolute value of the smallest int does not fit an int:
    // -2147483648 becomes 2147483648 and is then limited to 2147483647.
    const std::int64_t magnitude = std::llabs(static_cast<long long>(result));
    cursorCode_ = static_cast<int>(std::min<std::int64_t>(magnitude, std::numeric_limits<int>::max()));
    return result;
}

// Focus and keys.

void TopControlPane::setFocus(ControlPane* pane, bool commit)
{
    if (pane == focusPane_) {
        return;
    }
    ControlPane* const previous = focusPane_;
    // Changed before focusLost runs, so the old pane's handler sees the new focus, and a nested
    // setFocus from that handler wins.
    focusPane_ = pane;
    if (previous != nullptr) {
        // Committing on the way out may close the window and this root with it.
        const PaneRef<ControlPane> self(this);
        previous->focusLost(commit);
        if (!self.alive()) {
            return;
        }
    }
    // A pending repeat was meant for the old pane and must not reach the new one.
    clearRepeatKey();
    // focusLost may have moved the focus again, or removed the new pane
    // (which clears it); only a pane that still has the focus hears of it.
    if (pane != nullptr && focusPane_ == pane) {
        pane->focusGained();
    }
}

void TopControlPane::clearFocus(bool commit)
{
    setFocus(nullptr, commit);
}

ControlPane* TopControlPane::getFocus() const
{
    return focusPane_;
}

bool TopControlPane::focusDiffers(ControlPane* focus, ControlPane* pane)
{
    return focus != pane;
}

bool TopControlPane::keyDown(int key, const Modifiers& mods)
{
    if (key != kTabKey) {
        return offerKey(true, key, mods);
    }
    // Tab is not offered to the focus pane. It reaches the callback only when no chain entry can
    // take the focus.
    return moveFocusAlongChain(mods.shift) || offerKeyToCallback(keyDownCallback, key, mods);
}

bool TopControlPane::keyUp(int key, const Modifiers& mods)
{
    return offerKey(false, key, mods);
}

bool TopControlPane::moveFocusAlongChain(bool backwards)
{
    if (focusChain_.empty()) {
        return false;
    }
    const PaneRef<ControlPane> self(this);
    const int n = static_cast<int>(focusChain_.size());
    // Starts one step outside the chain when nothing has the focus: with 3 entries, forwards goes
    // from -1 to 0 and backwards from 3 to 2. A focus pane missing from the chain gives -1, which
    // leads to 0 forwards and, through -2, to 2 backwards.
    int index = focusPane_ != nullptr ? focusChainIndexOf(focusPane_) : (backwards ? n : -1);
    const int step = backwards ? -1 : 1;
    // At most n steps, so a chain without a usable entry ends the loop. From index 1 of 3 the
    // order is 2, 0, 1: the current pane comes last, and if it is the only usable one, setFocus
    // changes nothing and the key still counts as handled.
    for (int tried = 0; tried < n; ++tried) {
        index += step;
        if (index >= n) {
            index = 0;
        } else if (index < 0) {
            index = n - 1;
        }
        ControlPane* const entry = focusChain_[static_cast<std::size_t>(index)];
        if (entry != nullptr && entry->isVisible() && entry->isEnabled()) {
            setFocus(entry, true);
            if (self.alive()) {
                hideTooltip(false);
            }
            return true;
        }
    }
    return false;
}

bool TopControlPane::offerKey(bool down, int key, const Modifiers& mods)
{
    const PaneRef<ControlPane> self(this);
    WindowContext* const ctx = getWindowContext();
    if (focusPane_ != nullptr && ctx != nullptr && focusPane_->isVisible() && focusPane_->isEnabled() &&
        (down ? focusPane_->keyDown(ctx, key, mods) : focusPane_->keyUp(ctx, key, mods))) {
        // The key handler may have deleted the root; the key still counts as taken, but no member
        // may be touched.
        if (self.alive()) {
            hideTooltip(false);
        }
        return true;
    }
    // A pane can decline the key and delete the root all the same, and the callbacks are members
    // of the root.
    if (!self.alive()) {
        return false;
    }
    return offerKeyToCallback(down ? keyDownCallback : keyUpCallback, key, mods);
}

bool TopControlPane::offerKeyToCallback(const Callback<KeyFunction>& callback, int key, const Modifiers& mods)
{
    const PaneRef<ControlPane> self(this);
    const bool handled = callback.function != nullptr && callback.function(this, callback.userData, key, &mods);
    if (self.alive()) {
        hideTooltip(false);
    }
    return handled;
}

void TopControlPane::modifiersChanged(const Modifiers& mods)
{
    if (modifiersCallback.function != nullptr) {
        modifiersCallback.function(this, modifiersCallback.userData, &mods);
    }
}

void TopControlPane::setRepeatKey(int key)
{
    repeatKey_ = key;
}

void TopControlPane::clearRepeatKey()
{
    repeatKey_ = 0;
}

void TopControlPane::clearFocusChain()
{
    focusChain_.clear();
}

void TopControlPane::addToFocusChain(ControlPane* pane)
{
    // The order of these calls is the Tab order. The pointer is not owned.
    focusChain_.push_back(pane);
}

void TopControlPane::removeFromFocusChain(ControlPane* pane)
{
    std::replace(focusChain_.begin(), focusChain_.end(), pane, static_cast<ControlPane*>(nullptr));
}

int TopControlPane::focusChainIndexOf(ControlPane* pane) const
{
    // Finds the first match, so Tab from a pane entered twice continues from its first position.
    const auto it = std::find(focusChain_.begin(), focusChain_.end(), pane);
    return it == focusChain_.end() ? -1 : static_cast<int>(it - focusChain_.begin());
}

// Drag source and popups.

void TopControlPane::setDragSource(ControlPane* pane)
{
    dragSource_ = pane;
}

ControlPane* TopControlPane::getDragSource() const
{
    return dragSource_;
}

ControlPane* TopControlPane::showPopup(ControlPane* pane)
{
    // A non-null result means the new pane was not added and the earlier popup is still shown.
    if (ControlPane* shown = getPopup()) {
        return shown;
    }
    if (pane != nullptr) {
        // Added in front because getPopup looks at the front child only. A pane put before the
        // popup later would hide it from that lookup.
        addChild(pane, true);
        paintRect(pane->frame());
    }
    return nullptr;
}

void TopControlPane::closePopup()
{
    if (ControlPane* removed = removePopup()) {
        // The popup has left the tree but is not deleted, so its frame can still be read; painting
        // now shows what lay beneath it.
        paintRect(removed->frame());
    }
    // Reset even when no popup was open, so the next hover looks up the pane under the pointer
    // afresh.
    hoverPane_ = nullptr;
}

ControlPane* TopControlPane::getPopup()
{
    const auto& list = children();
    return !list.empty() && list.front()->isPopup() ? list.front() : nullptr;
}

ControlPane* TopControlPane::removePopup()
{
    ControlPane* const popup = getPopup();
    if (popup != nullptr) {
        removeChild(popup);
    }
    return popup;
}

bool TopControlPane::isOutside(ControlPane* container, ControlPane* pane)
{
    return !(pane == container || (container != nullptr && container->isAncestorOf(pane)));
}

// Tooltips.

bool TopControlPane::tooltipAtHoverPoint(ControlPane*& pane, std::string& text)
{
    // The pane is handed back as well, so callers can tell "no pane here" from "a pane without a
    // tooltip"; the delay and show steps forget the last text only in the second case.
    pane = paneAt(lastHoverPoint_, true);
    return pane != nullptr && pane->getTooltip(windowToLocalOf(pane, lastHoverPoint_), text);
}

// Does not repaint; the caller redraws, or shows the next tooltip, which redraws.
void TopControlPane::deleteTooltipImage()
{
    overlayImage_ = nullptr;
    tooltipImage_.reset();
}

void TopControlPane::startTooltipDelay()
{
    // Every pointer move stops the running delay, so the tooltip appears only after the pointer
    // has rested for the full delay.
    tooltipTween_.stop();
    if (dragSource_ != nullptr || !tooltipsEnabled) {
        return;
    }
    ControlPane* pane = nullptr;
    std::string text;
    const bool hasTooltip = tooltipAtHoverPoint(pane, text);
    if (pane == nullptr) {
        return;
    }
    if (!hasTooltip) {
        shownTooltipText_.clear();
    } else if (text != shownTooltipText_) {
        shownTooltipText_.clear();
        tooltipTween_.start(0.0, 1.0, kTooltipDelaySeconds);
    }
}

void TopControlPane::hideTooltip(bool fade)
{
    if (fade) {
        shownTooltipText_.clear();
        // The tween from 1.0 to 1.0 is a plain pause at full opacity. It is not restarted while
        // one runs, so further moves do not postpone the fade.
        if (!tooltipTween_.running) {
            tooltipTween_.start(1.0, 1.0, kTooltipPauseSeconds);
        }
        return;
    }
    // Without an image this just cancels a pending delay. The remembered text is kept, so a key
    // press does not bring the same tooltip up again.
    tooltipTween_.stop();
    if (tooltipImage_ != nullptr) {
        // Removed by the next idle walk.
        tooltipTween_.start(0.0, 0.0, 0.001);
    }
}

void TopControlPane::tooltipFollow()
{
    if (tooltipImage_ == nullptr) {
        startTooltipDelay();
        return;
    }
    ControlPane* pane = nullptr;
    std::string text;
    const bool hasTooltip = tooltipAtHoverPoint(pane, text);
    if (pane == nullptr || !tooltipsEnabled || !hasTooltip) {
        hideTooltip(true);
        return;
    }
    // The pointer is over a tooltip again, so a pause or fade in progress is cancelled.
    // hideTooltip(true) has cleared the remembered text by then, so the same text is shown afresh
    // at full opacity instead of staying half faded.
    tooltipTween_.stop();
    if (text != shownTooltipText_) {
        // Another text under the pointer replaces the shown one at once.
        deleteTooltipImage();
        showTooltip();
    }
}

void TopControlPane::showTooltip()
{
    if (!tooltipsEnabled) {
        return;
    }
    ControlPane* pane = nullptr;
    std::string text;
    // Looked up again because the pane under the pointer, or its text, may have changed during the
    // delay.
    const bool hasTooltip = tooltipAtHoverPoint(pane, text);
    if (pane == nullptr) {
        return;
    }
    if (!hasTooltip) {
        shownTooltipText_.clear();
        return;
    }
    if (text == shownTooltipText_) {
        return;
    }
    // Built before any state changes, so an exception leaves the remembered text and the current
    // overlay as they were.
    std::unique_ptr<ImageBuffer> image = makeTooltipImage(text);
    shownTooltipText_ = text;
    overlayAlpha_ = 255;
    tooltipImage_ = std::move(image);
    overlayImage_ = tooltipImage_.get();

    // Below and right of the pointer, kept inside the root's frame.
    const Rect& f = frame();
    Point at{lastHoverPoint_.x + 4, lastHoverPoint_.y + 20};
    at.x = std::max(at.x, f.left);
    at.y = std::max(at.y, f.top);
    // Moves the box left by its overhang. With a right edge of 400, a 100 pixel wide box and the
    // pointer at x 350, it starts at 354, would end at 454 and moves back by 54 to 300.
    if (at.x + tooltipImage_->width() > f.right) {
        at.x -= at.x + tooltipImage_->width() - f.right;
    }
    if (at.y + tooltipImage_->height() > f.bottom) {
        at.y -= at.y + tooltipImage_->height() - f.bottom;
    }
    overlayPosition_ = at;
    redrawNow();
}

// Takes effect at once instead of at the next idle walk, and also cancels a delay that has not
// ended. The remembered text stays, so a click does not make the same tooltip reappear.
void TopControlPane::removeTooltip()
{
    tooltipTween_.stop();
    if (tooltipImage_ != nullptr) {
        deleteTooltipImage();
        redrawNow();
    }
}

// One tween serves the delay, the pause, the fade and the immediate removal. The phase is not
// stored; it follows from whether an image exists and from the tween's value when it ends.
void TopControlPane::stepTooltip()
{
    if (!tooltipTween_.running) {
        return;
    }
    if (!tooltipTween_.step()) {
        if (tooltipImage_ != nullptr) {
            // Maps 0.0 to 1.0 onto 0 to 255 and drops the fraction: halfway through the fade, 0.5
            // gives 127. During the pause the value stays at 255.
            overlayAlpha_ = static_cast<int>(tooltipTween_.current * 255.0);
            redrawNow();
        }
        return;
    }
    if (tooltipImage_ == nullptr) {
        showTooltip(); // the delay is over
    } else if (tooltipTween_.current > 0.0) {
        tooltipTween_.start(1.0, 0.0, kTooltipFadeSeconds); // the pause is over: fade
    } else {
        deleteTooltipImage(); // the fade (or an immediate removal) is over
        redrawNow();
    }
}
