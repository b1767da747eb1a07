/*
 * Turns the input, focus and layout calls a pane receives into events for bound actions, and keeps
 * the visual state that goes with the pointer. Most pointer events are first tested against a bit
 * mask, while the others go straight to a lookup in the action map. An action may delete the
 * control that fired it, so handlers that go on afterwards hold a PaneRef and return without
 * touching members once it is no longer alive. Changes of look end in requestRedraw, which paints
 * at once or leaves the work to a running timer tick.
 */
#include "toolkit/panes/Control.h"

#include "toolkit/panes/ToolkitFlags.h"

#include <bit>
#include <new>

namespace VY {
namespace {

/// Ids that own a bit of the event mask: the single bits from 2 to 128.
bool isMaskId(std::uint32_t id) noexcept
{
    return id >= kEventPointerEntered && id <= kEventClicked && std::has_single_bit(id);
}

} // namespace

Control::Control(const Rect& frame) : ControlPane(nullptr, frame) {}

Control::~Control() = default;

void Control::setRenderAction(const RenderAction&)
{
    // The thrown object is a string literal, so a handler has to catch const char*, not
    // std::exception.
    throw "Not supported";
}

void Control::layoutChanged()
{
    fireEventIfBound(makeInfo(kEventLayoutChanged));
}

// Takes effect at the next release. Switching it off does not drop a click that is already
// pending; idle still fires that one.
void Control::setDeferClicks(bool defer)
{
    deferClicks_ = defer;
}

// Binds one action per id, a later one replacing the earlier. An empty action is ignored, so
// passing one does not unbind anything.
void Control::addEventAction(std::uint32_t id, const EventAction& action)
{
    if (!action) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    // The map is created at the first binding, so a control without actions carries just a null
    // pointer.
    if (eventActions_ == nullptr) {
        try {
            eventActions_ = std::make_unique<std::map<std::uint32_t, EventAction>>();
        } catch (const std::bad_alloc&) {
            throw "Could not allocate object";
        }
    }
    (*eventActions_)[id] = action;
    // The bit is set after the action is stored, so a set bit has an action behind it. Other ids
    // stay out because the mask is one byte: 128 is the highest bit it holds.
    if (isMaskId(id)) {
        eventMask_ = static_cast<std::uint8_t>(eventMask_ | id);
    }
}

// Returns a copy made under the lock, or an empty action when nothing is bound, so the caller can
// run it after the lock is released.
Control::EventAction Control::actionFor(std::uint32_t id) const
{
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    if (eventActions_ != nullptr) {
        if (const auto it = eventActions_->find(id); it != eventActions_->end()) {
            return it->second;
        }
    }
    return EventAction{};
}

void Control::fireEvent(const ControlEventInfo& info)
{
    fireEventIfBound(info);
}

void Control::fireEventIfBound(const ControlEventInfo& info)
{
    // The copy keeps the action alive while it runs, even when it deletes
    // this control (and with it the map); the lock is not held meanwhile.
    const EventAction action = actionFor(info.eventId);
    // The action receives a pointer to this local copy. `info` may be a member of the control, as
    // pendingClick_ is in idle, and would vanish with it if the action deleted the control.
    ControlEventInfo argument = info;
    invokeAction(action, &argument);
}

bool Control::maskHas(std::uint32_t id) const noexcept
{
    return isMaskId(id) && (eventMask_ & id) != 0;
}

ControlEventInfo Control::makeInfo(std::uint32_t id, Point point)
{
    ControlEventInfo info;
    info.eventId = id;
    info.point = point;
    info.sender = this;
    return info;
}

void Control::requestRedraw()
{
    if (topPane() == nullptr) {
        return;
    }
    // The flag goes up before the tick test because the tick's walk relies on it; outside a tick
    // the control is painted here and the flag taken down again.
    setNeedsRedraw(true);
    if (inTimerTick) {
        return; // the tick's update walk paints it
    }
    const PaneRef<Control> self(this);
    redrawNow();
    if (self.alive()) {
        setNeedsRedraw(false);
    }
}

void Control::setEnabled(bool on)
{
    // Asking for the state already held causes neither a state change nor a redraw.
    if (on != isEnabled()) {
        setStateRecursive(on ? kNormal : kDisabled);
        requestRedraw();
    }
}

void Control::mouseDown(WindowContext*, Point local)
{
    // Set before the event fires, so the action already finds the control pressed.
    visualState_ = kVisualPressed;
    if (maskHas(kEventPressed)) {
        const PaneRef<Control> self(this);
        fireEvent(makeInfo(kEventPressed, local));
        if (!self.alive()) {
            return;
        }
    }
    requestRedraw();
}

bool Control::rightMouseDown(WindowContext* ctx, Point local, const Modifiers& mods)
{
    const PaneRef<Control> self(this);
    fireEventIfBound(makeInfo(kEventRightPressed));
    if (!self.alive()) {
        return true; // the action took the press and the control with it
    }
    return ControlPane::rightMouseDown(ctx, local, mods);
}

void Control::mouseDragged(WindowContext*, Point local)
{
    if (maskHas(kEventDragged)) {
        fireEvent(makeInfo(kEventDragged, local));
    }
}

// Fires released before clicked, and the click only when the pointer is still inside the control.
// Either action may delete the control, so each is followed by its own alive test.
void Control::mouseUp(WindowContext*, Point local)
{
    const PaneRef<Control> self(this);
    visualState_ = kVisualNormal;
    if (maskHas(kEventReleased)) {
        fireEvent(makeInfo(kEventReleased, local));
        if (!self.alive()) {
            return;
        }
    }
    const Rect& f = frame();
    // The right and bottom limits are exclusive: in an 80 x 20 control (79, 19) is inside and (80,
    // 19) is not.
    const bool inside = local.x >= 0 && local.x < f.width() && local.y >= 0 && local.y < f.height();
    if (inside && maskHas(kEventClicked)) {
        if (deferClicks_) {
            // There is a single slot, so a second click before the next idle call replaces the
            // first.
            pendingClick_ = makeInfo(kEventClicked, local);
            clickPending_ = true;
        } else {
            fireEvent(makeInfo(kEventClicked, local));
            if (!self.alive()) {
                return;
            }
        }
    }
    requestRedraw();
}

void Control::trackMove(WindowContext*, Point local)
{
    if (maskHas(kEventTrackMoved)) {
        const PaneRef<Control> self(this);
        fireEvent(makeInfo(kEventTrackMoved, local));
        if (!self.alive()) {
            return;
        }
    }
    requestRedraw();
}

void Control::idle(WindowContext*)
{
    if (!clickPending_) {
        return;
    }
    // Cleared before firing, so that a click deferred while the action runs is kept for the next
    // idle call, and no member is touched after an action that may delete the control.
    clickPending_ = false;
    if (maskHas(kEventClicked)) {
        fireEvent(pendingClick_);
    }
}

// Offers the hover to the deepest child under the pointer first, in that child's coordinates. A
// non-zero result ends it there; on 0 this control takes the hover state as well.
int Control::mouseHover(WindowContext* ctx, Point local, const Modifiers& mods)
{
    const PaneRef<Control> self(this);
    if (!children().empty()) {
        Point window = local;
        localToWindow(window);
        ControlPane* const deepest = paneAt(window, false);
        if (deepest != nullptr && deepest != this) {
            Point inDeepest = window;
            deepest->windowToLocal(inDeepest);
            const int result = deepest->mouseHover(ctx, inDeepest, mods);
            if (result != 0 || !self.alive()) {
                return result;
            }
        }
    }
    // Fires pointer-entered on the change into hover, not on each move. A press or release resets
    // the state, so the next hover call fires it again.
    if (visualState_ != kVisualHover) {
        visualState_ = kVisualHover;
        if (maskHas(kEventPointerEntered)) {
            fireEvent(makeInfo(kEventPointerEntered, local));
            if (!self.alive()) {
                return 0;
            }
        }
        requestRedraw();
    }
    return 0;
}

void Control::mouseExited(WindowContext*, Point local, const Modifiers&)
{
    // A pressed control keeps its look when the pointer leaves, and no pointer-left event is fired
    // for it.
    if (visualState_ != kVisualHover) {
        return;
    }
    visualState_ = kVisualNormal;
    if (maskHas(kEventPointerLeft)) {
        const PaneRef<Control> self(this);
        fireEvent(makeInfo(kEventPointerLeft, local));
        if (!self.alive()) {
            return;
        }
    }
    requestRedraw();
}

void Control::focusGained()
{
    fireEventIfBound(makeInfo(kEventFocusGained));
}

void Control::focusLost(bool)
{
    fireEventIfBound(makeInfo(kEventFocusLost));
}

bool Control::keyDown(WindowContext*, int, const Modifiers&)
{
    fireEventIfBound(makeInfo(kEventKeyDown));
    // A constant result reads no member, which matters because the action may have deleted the
    // control.
    return false;
}

bool Control::keyUp(WindowContext*, int, const Modifiers&)
{
    fireEventIfBound(makeInfo(kEventKeyUp));
    return false;
}

void Control::layoutChildren()
{
    const PaneRef<Control> self(this);
    // The base class lays out the children first, so the layout event is fired after that work is
    // done.
    ControlPane::layoutChildren();
    if (self.alive()) {
        layoutChanged();
    }
}

} // namespace VY
