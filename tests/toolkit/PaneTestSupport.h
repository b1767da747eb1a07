#pragma once

#include "platform/Clock.h"
#include "toolkit/base/WindowContext.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/Control.h"
#include "toolkit/panes/ControlPane.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/params/Parameter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pane_testing {

/// Replaces the clock behind timeGetTime for its lifetime; time moves only
/// when told.
class FakeClock {
public:
    explicit FakeClock(std::uint32_t startMs = 10000)
    {
        // Stored before the source is installed, so the first reading through it is already
        // startMs.
        now().store(startMs);
        platform::setMillisecondSource(&read);
    }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    ~FakeClock() { platform::setMillisecondSource(nullptr); }

    // The sum wraps at 32 bits, as unsigned arithmetic does: 0xFFFFFFF0 advanced by 0x20 reads
    // 0x10. This lets a test carry the clock across the wrap.
    void advance(std::uint32_t ms) { now().fetch_add(ms); }
    void set(std::uint32_t ms) { now().store(ms); }

private:
    // The source is a plain function without an object, so the time has to be static. It is shared
    // by all FakeClock objects, and each constructor sets it anew.
    static std::atomic<std::uint32_t>& now()
    {
        static std::atomic<std::uint32_t> value{0};
        return value;
    }
    static std::uint32_t read() noexcept { return now().load(); }
};

/// A window whose screen and client coordinates coincide and whose pointer
/// stands where the test puts it.
class FakePointer : public NativeWindowPort {
public:
    void releaseDC(cairo_surface_t*) override {}
    // Code under test that moves the pointer changes the same field the test sets, so a test can
    // also check where it was put.
    void setCursorPos(Point screen) override { cursor = screen; }
    Point getCursorPos() override { return cursor; }
    Point screenToClient(Point screen) override { return screen; }

    Point cursor;
};

/// A context without a drawing surface (painted areas collect in its dirty
/// rectangle) whose pointer is a FakePointer.
struct TestContext {
    // Declared before context, which keeps its address: members are built in this order and
    // destroyed in reverse, so the pointer outlives its user.
    FakePointer pointer;
    WindowContext context{&pointer, nullptr, true};
};

/// Sets the toolkit's timer-tick flag for its lifetime.
class TimerTick {
public:
    TimerTick() { inTimerTick = true; }
    TimerTick(const TimerTick&) = delete;
    TimerTick& operator=(const TimerTick&) = delete;
    // Clears the flag instead of restoring an earlier value, so an inner guard would end the tick
    // for the outer one.
    ~TimerTick() { inTimerTick = false; }
};

using Journal = std::vector<std::string>;

/// A pane that writes every slot call the tests watch into a journal as
/// "name:slot" (with the local point where the slot has one), and whose
/// answers and side effects the test chooses.
class RecordingPane : public ControlPane {
public:
    // The journal is borrowed, must not be null and has to outlive the pane, since note() writes
    // to it unchecked.
    RecordingPane(std::string name, const Rect& frame, Journal* journal)
        : ControlPane(nullptr, frame), name_(std::move(name)), journal_(journal)
    {
    }

    void draw(const Rect& r, ImageBuffer* buffer, const Point& at) override
    {
        if (notesPainting) {
            note("draw");
        }
        // A fillColour of 0 means no painting. Otherwise the fill has the size of r but starts at
        // the given point in the buffer: a 30 wide r drawn at x = 5 fills x from 5 to 35.
        if (fillColour != 0 && buffer != nullptr) {
            Rect target{at.x, at.y, at.x + r.width(), at.y + r.height()};
            buffer->fillRect(target, fillColour, 256, nullptr);
        }
    }
    void drawOverlay(const Rect&, ImageBuffer*, const Point&) override
    {
        if (notesPainting) {
            note("overlay");
        }
    }
    bool coversRect(const Rect&) const override { return covers; }
    void mouseDown(WindowContext*, Point p) override
    {
        note("down", p);
        // Switches the mode from inside the press, after the press is journalled; 0 leaves the
        // mode alone.
        if (trackingModeOnPress != 0) {
            setTrackingMode(trackingModeOnPress);
        }
    }
    void mouseDragged(WindowContext*, Point p) override { note("dragged", p); }
    void mouseUp(WindowContext*, Point p) override { note("up", p); }
    void endTracking() override
    {
        // Noted before the base class runs, so whatever that call journals comes after this entry.
        note("endTracking");
        ControlPane::endTracking();
    }
    bool mouseWheel(WindowContext*, Point p, const Modifiers&, double, int) override
    {
        note("wheel", p);
        return takesWheel;
    }
    int mouseHover(WindowContext*, Point p, const Modifiers&) override
    {
        note("hover", p);
        return hoverResult;
    }
    void mouseExited(WindowContext*, Point p, const Modifiers&) override { note("exited", p); }
    void focusGained() override { note("focusGained"); }
    void focusLost(bool) override { note("focusLost"); }
    bool keyDown(WindowContext*, int key, const Modifiers&) override
    {
        // For a pane named a, key 13 is written as a:key13.
        note("key" + std::to_string(key));
        if (onKey) {
            const auto handler = onKey; // the handler may delete this pane
            handler(key);
        }
        return takesKeys;
    }
    void idle(WindowContext*) override
    {
        note("idle");
        if (onIdle) {
            // A copy, so that the callable stays alive while it runs even if the handler replaces
            // onIdle or deletes the pane. Nothing here touches the pane afterwards.
            const auto handler = onIdle;
            handler(*this);
        }
    }
    bool syncFromParameters() override
    {
        note("sync");
        // The call is journalled even without a handler, and the answer is then false.
        if (!onSync) {
            return false;
        }
        const auto handler = onSync;
        return handler(*this);
    }
    bool dragOver(VY::Control*, WindowContext*, Point p) override
    {
        note("dragOver", p);
        return acceptsDrop;
    }
    void dragExited(VY::Control*, WindowContext*) override { note("dragExited"); }
    bool drop(VY::Control*, WindowContext*, Point p) override
    {
        // The drop is noted whether or not it is accepted; acceptsDrop answers for dragOver as
        // well.
        note("drop", p);
        return acceptsDrop;
    }
    void frameAnimationEnded() override { note("frameEnded"); }
    void layoutChildren() override
    {
        // The base class still does the real layout, so children are placed as in any ControlPane.
        note("layout");
        ControlPane::layoutChildren();
    }
    bool canPerformCommand(int command) override { return command == commandHandled; }
    void performCommand(int command) override { note("command" + std::to_string(command)); }

    void note(const std::string& what) { journal_->push_back(name_ + ":" + what); }
    void note(const std::string& what, Point p)
    {
        note(what + "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")");
    }

    // Turn this off to keep repaints out of the journal; a fillColour still paints.
    bool notesPainting = true;
    std::uint32_t fillColour = 0;
    bool covers = false;
    int trackingModeOnPress = 0;
    bool takesWheel = false;
    int hoverResult = 0;
    bool takesKeys = true;
    bool acceptsDrop = false;
    int commandHandled = -1;
    // These three are empty by default, which leaves the pane only journalling.
    std::function<void(int)> onKey;
    std::function<void(RecordingPane&)> onIdle;
    std::function<bool(RecordingPane&)> onSync;

private:
    std::string name_;
    Journal* journal_;
};

/// A concrete control that journals the drag callbacks it receives.
class TestControl : public VY::Control {
public:
    explicit TestControl(const Rect& frame, Journal* journal = nullptr) : Control(frame), journal_(journal) {}

    const char* getClassId() const override { return "com.vy.test"; }
    void dragBegan() override { note("dragBegan"); }
    void dragCancelled() override { note("dragCancelled"); }
    void dropped(ControlPane*) override { note("dropped"); }

private:
    void note(const char* what)
    {
        // The journal is optional here, unlike in RecordingPane.
        if (journal_ != nullptr) {
            journal_->push_back(std::string("control:") + what);
        }
    }

    Journal* journal_;
};

/// Collects the events a control sends through its actions.
class EventRecorder {
public:
    void onEvent(VY::ControlEventInfo* info)
    {
        // The three vectors grow together, so one index describes one event. They are filled
        // before onEach runs, so the hook already finds the current event at their ends.
        events.push_back(info->eventId);
        points.push_back(info->point);
        // Only the pointer is kept, so it must not be followed once the control is gone.
        senders.push_back(info->sender);
        if (onEach) {
            onEach(*info);
        }
    }

    // The action is bound to this object, so the recorder has to stay in place for as long as a
    // control may send to it.
    VY::Control::EventAction action() { return VY::makeAction(this, &EventRecorder::onEvent); }

    std::vector<std::uint32_t> events;
    std::vector<Point> points;
    std::vector<VY::Control*> senders;
    std::function<void(const VY::ControlEventInfo&)> onEach;
};

/// A parameter whose only working part is its changed flag.
class FlagParameter : public Parameter {
public:
    void attach(ParameterOwner*, std::int32_t, std::int32_t) override {}
    bool isActive() const override { return true; }
    void setIndex(int) override {}
    void getText(std::string&) const override {}
    bool matches(std::string_view) const override { return false; }
    const char* labelFor(double) const override { return nullptr; }
    // The flag goes up or down here and is cleared by commitChange(), so a test can tell whether a
    // change was committed.
    void setChanged(bool c) override { changed = c; }
    void commitChange() override { changed = false; }
    bool isChanged() const override { return changed; }
    void acceptValue(double) override {}
    double valueAtStep(unsigned) const override { return 0.0; }
    double getValue() const override { return 0.0; }
    void setValue(double) override {}
    int intQueryA() const override { return 0; }
    double doubleQuery() const override { return 0.0; }
    int intQueryB() const override { return 0; }
    void setStep(unsigned) override {}
    void format(double, std::string&) const override {}
    double parse(const std::string&) const override { return 0.0; }
    void formatStep(unsigned, std::string&) const override {}
    void resetToDefault() override {}

    bool changed = false;
};

} // namespace pane_testing
