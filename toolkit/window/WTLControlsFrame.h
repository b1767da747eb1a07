// Include circle with ControlsWindow, ControlsWindowInputHelper, WTLControlsView: one GTK binding.
#pragma once

#include "toolkit/base/Rect.h"
#include "toolkit/window/WTLControlsView.h"
#include "toolkit/window/WindowPlacement.h"

#include <cstdint>
#include <set>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace VY {

class ControlsWindowDelegate;

/// The top-level frame of a controls window: a GtkWindow holding the view.
/// Every frame object is in `openFrames` from construction to destruction
/// (or until the main frame's end drops it); the first frame made while
/// there is no main frame becomes `mainFrame` until its window goes.
///
/// Closing by the user (the window's close box): the main frame ends its
/// modal run and destroys its window, which ends the message loop and
/// closes every other frame; any other frame hides and ends its modal run,
/// as its owner's close() does, and can be shown again.
class WTLControlsFrame {
public:
    /// The border between the frame's client edge and the view, on each
    /// side (the view's sunken client edge).
    static constexpr int kClientEdge = 3;

    WTLControlsFrame();
    WTLControlsFrame(const WTLControlsFrame&) = delete;
    WTLControlsFrame& operator=(const WTLControlsFrame&) = delete;
    /// Destroys the native window when it still exists and leaves
    /// `openFrames`.
    ~WTLControlsFrame();

    /// Makes the hidden native window with its client area at `client`
    /// (screen coordinates) and the view inside it. `style` 1 gives a
    /// dialog-like frame without close, minimise and maximise boxes. False
    /// when the window exists already or no display can be reached.
    bool create(const Rect& client, std::int32_t style);
    /// Whether the native window exists.
    bool isWindow() const noexcept { return window_ != nullptr; }
    /// The GtkWindow, or null.
    GtkWidget* window() const noexcept { return window_; }

    /// Shows and activates the window.
    void show();
    void hide();
    bool isVisible() const;
    /// Enables or disables input to the whole window.
    void setEnabled(bool enabled);
    bool isEnabled() const;
    /// Whether the window has the keyboard focus of the program.
    bool isActive() const;
    /// Keeps this window above `owner` (null: above nothing).
    void setOwner(WTLControlsFrame* owner);

    /// What closing the window by the user does (see the class comment).
    void closeByUser();
    /// Destroys the native window: saves the placement when named, ends the
    /// message loop when this is the main frame, then drops the frame from
    /// `openFrames` (the main frame also closes every other frame).
    void destroyWindow();

    /// The stored placement value of the window now.
    WindowPlacement placement() const;
    /// Applies a placement: its normal rectangle held inside a visible
    /// monitor, maximised when it says so.
    void applyPlacement(const WindowPlacement& placement);

    WTLControlsView view;
    ControlsWindowDelegate* delegate = nullptr; ///< not owned
    /// The smallest outer size the user may drag the frame to.
    int minTrackWidth = 0;
    int minTrackHeight = 0;
    /// Non-empty: the placement is saved when the window is destroyed.
    std::string placementName;
    /// Set by the owner's showModal while a modal run is on.
    bool modal = false;

private:
    struct Signals;
    friend struct Signals;

    void onFinalMessage();
    void windowGoneExternally();
    void applyMinTrackSize();

    GtkWidget* window_ = nullptr;
    GtkWidget* holder_ = nullptr;
    /// The client rectangle while the window is neither maximised nor
    /// minimised, and its state.
    Rect normalRect_;
    bool maximised_ = false;
    bool minimised_ = false;
};

/// The frames that exist, in address order.
std::set<WTLControlsFrame*>& openFrames();
/// The program's main frame, or null.
WTLControlsFrame*& mainFrame();
/// The open frame whose window is the active window, or null.
WTLControlsFrame* activeControlsFrame();

} // namespace VY
