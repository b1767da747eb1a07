// Include circle with ControlsWindowInputHelper, WTLControlsFrame, WTLControlsView: one GTK binding.
#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/panes/KeyShortcut.h"

#include <cstdint>
#include <memory>
#include <string>

class TopControlPane;

namespace VY {

class ControlsWindow;
class Menu;
class WTLControlsFrame;

/// Makes and serves the native frame of one controls window.
class ControlsWindowDelegate {
public:
    /// Frame styles: a dialog-like frame (caption and sizing border only);
    /// every other value is a normal application window.
    static constexpr std::int32_t kDialogStyle = 1;

    ControlsWindowDelegate(ControlsWindow* window, std::int32_t style, TopControlPane* root) noexcept
        : window(window), style(style), root(root)
    {
    }
    ControlsWindowDelegate(const ControlsWindowDelegate&) = delete;
    ControlsWindowDelegate& operator=(const ControlsWindowDelegate&) = delete;
    /// Deletes the frame object, which destroys its native window if it
    /// still exists.
    virtual ~ControlsWindowDelegate();

    /// Makes the hidden native frame: its client area starts at (200, 200)
    /// and is 6 pixels wider and higher than the root's frame.
    void createFrame();
    /// Ends a modal run: re-enables the main frame (when it is another
    /// frame), then invokes the window's end action. Nothing when no run is
    /// on. The end action is the last thing done, so it may delete the
    /// window.
    void endModal();

    ControlsWindow* window;                  ///< not owned
    std::unique_ptr<WTLControlsFrame> frame; ///< null until createFrame
    std::int32_t style;
    TopControlPane* root; ///< not owned
    bool modal = false;
};

/// A pane tree on the screen: owns its root pane and a native top-level
/// frame for it, shows it modally over the program's main frame, closes it,
/// keeps its placement in the preferences and runs its menu's shortcuts.
class ControlsWindow {
public:
    using EndAction = SharedRef<ActionType<ControlsWindow>>;

    /// Adopts `root`, or makes a root of {0, 0, 700, 400} when it is null,
    /// and makes the hidden frame. Throws the C string "No display" when no
    /// display can be reached.
    ControlsWindow(TopControlPane* root, std::int32_t style);
    ControlsWindow(const ControlsWindow&) = delete;
    ControlsWindow& operator=(const ControlsWindow&) = delete;
    /// Deletes the delegate (and with it the frame and its native window),
    /// then the root pane.
    virtual ~ControlsWindow();

    /// Names the frame's placement and applies the stored "WindowPlacement"
    /// value, kept inside a visible monitor; true when one was applied. An
    /// empty name only switches saving off.
    bool restorePlacement(const std::string& name);
    /// Keeps the end action, shows the frame, marks the run modal and
    /// disables the main frame when that is another window. Returns at once.
    void showModal(const EndAction& endAction);
    /// Hides the frame and ends a modal run (calling the end action once,
    /// last of all). The window can be shown again.
    void close();
    /// Runs the first item of `menu` with this shortcut; false when there is
    /// no menu or no such item.
    bool handleShortcut(const KeyShortcut& shortcut);
    /// The smallest client size the user may drag the frame to.
    void setMinTrackSize(int width, int height);

    TopControlPane* root; ///< owned
    EndAction endAction;
    SharedRef<Menu> menu;
    ControlsWindowDelegate* delegate; ///< owned

    /// The frame of this window, or null.
    WTLControlsFrame* frame() const noexcept;
};

} // namespace VY
