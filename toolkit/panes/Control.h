// Include circle with ControlPane, Menu, MenuItem: panes drag controls, show menus.
#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/ControlPane.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace VY {

/// The arguments of a pane's draw call, handed to a render action.
struct ControlRenderInfo {
    ControlPane* pane = nullptr;
    ImageBuffer* buffer = nullptr;
    const Rect* rect = nullptr; ///< the part to paint, in the pane's local coordinates
    const Point* at = nullptr;  ///< the buffer position of the rectangle's top-left corner
};

/// The base of every interactive widget: a pane that turns its input slots
/// into numbered events (ControlEventId) and reports them through actions
/// its owner binds, keeps a visual state (normal, hover, pressed) for its
/// drawing, and repaints through requestRedraw, which only marks it while
/// the window's timer tick runs.
///
/// An action may delete the control that sent the event: the control checks
/// that it still exists before it touches itself again.
class Control : public ControlPane {
public:
    using EventAction = SharedRef<ActionType<ControlEventInfo>>;
    using RenderAction = SharedRef<ActionType<ControlRenderInfo>>;

    /// Visual states that subclasses read when they draw.
    enum VisualState : std::uint8_t {
        kVisualNormal = 0,
        kVisualHover = 1,
        kVisualPressed = 2,
    };

    /// A control without parent, with that frame; no actions bound.
    explicit Control(const Rect& frame);
    ~Control() override;

    /// The control's class-id string, for example "com.vy.pane.simple".
    virtual const char* getClassId() const = 0;
    /// Controls that draw through a render action store it; this base throws
    /// the C string "Not supported".
    virtual void setRenderAction(const RenderAction& action);
    /// Sends the layout-changed event when an action is bound to it.
    virtual void layoutChanged();
    /// With true, a click is sent from the next idle call instead of from
    /// inside the release.
    virtual void setDeferClicks(bool defer);

    /// Binds `action` to an event id, replacing an earlier binding; an empty
    /// action is ignored. Throws the C string "Could not allocate object"
    /// when the event map cannot be made.
    void addEventAction(std::uint32_t id, const EventAction& action);
    /// Sends an event to the action bound to its id; nothing when none is.
    void fireEvent(const ControlEventInfo& info);
    /// The same: sends the event only when an action is bound.
    void fireEventIfBound(const ControlEventInfo& info);
    /// Marks the control for redraw; outside the timer tick it is painted at
    /// once. Nothing without a TopControlPane root.
    void requestRedraw();

    std::uint8_t visualState() const noexcept { return visualState_; }
    std::uint8_t eventMask() const noexcept { return eventMask_; }
    bool clickPending() const noexcept { return clickPending_; }
    bool defersClicks() const noexcept { return deferClicks_; }

    // Overrides of the pane's input slots, each sending its event.

    /// Changes the state and redraws only when `on` differs from isEnabled.
    void setEnabled(bool on) override;
    void mouseDown(WindowContext* ctx, Point local) override;
    bool rightMouseDown(WindowContext* ctx, Point local, const Modifiers& mods) override;
    void mouseDragged(WindowContext* ctx, Point local) override;
    /// Sends released, then clicked when the point lies inside the control
    /// (deferred to the next idle call with setDeferClicks).
    void mouseUp(WindowContext* ctx, Point local) override;
    void trackMove(WindowContext* ctx, Point local) override;
    /// Sends a deferred click.
    void idle(WindowContext* ctx) override;
    /// Offers the hover to the child under the pointer first; otherwise
    /// enters the hover state. Returns 0 unless a child claims more.
    int mouseHover(WindowContext* ctx, Point local, const Modifiers& mods) override;
    void mouseExited(WindowContext* ctx, Point local, const Modifiers& mods) override;
    void focusGained() override;
    void focusLost(bool commit) override;
    /// Sends key down and returns false, so the root also offers the key to
    /// its callback.
    bool keyDown(WindowContext* ctx, int key, const Modifiers& mods) override;
    bool keyUp(WindowContext* ctx, int key, const Modifiers& mods) override;
    /// Lays out the children, then sends layout changed.
    void layoutChildren() override;

protected:
    void setVisualState(std::uint8_t state) noexcept { visualState_ = state; }

private:
    /// True when the id is one mask bit (2 to 128) and that bit is set.
    bool maskHas(std::uint32_t id) const noexcept;
    /// The action bound to an id (empty when none), read under the lock.
    EventAction actionFor(std::uint32_t id) const;
    /// An event of this control with its id and point.
    ControlEventInfo makeInfo(std::uint32_t id, Point point = Point{});

    std::unique_ptr<std::map<std::uint32_t, EventAction>> eventActions_;
    std::uint8_t visualState_ = kVisualNormal;
    std::uint8_t eventMask_ = 0;
    ControlEventInfo pendingClick_;
    bool clickPending_ = false;
    bool deferClicks_ = false;
    mutable std::recursive_mutex lock_;
};

} // namespace VY
