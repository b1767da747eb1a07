// Include circle with ControlsWindow, WTLControlsFrame, WTLControlsView: one GTK binding.
#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/KeyShortcut.h"

#include <array>
#include <cstdint>

class TopControlPane;

namespace VY {

class MenuItem;
class MenuItemWithControlAction;

/// The standard Edit commands (ids of ControlPane::performCommand: 0 Cut,
/// 1 Copy, 2 Paste, 3 Delete, 4 Duplicate, 5 Select All) as menu items and
/// as Ctrl shortcuts, acting on the root pane of whichever controls window
/// is active.
class ControlsWindowInputHelper {
public:
    static constexpr std::int32_t kCommandCount = 6;

    /// The one helper, made on first use.
    static ControlsWindowInputHelper& instance();

    ControlsWindowInputHelper(const ControlsWindowInputHelper&) = delete;
    ControlsWindowInputHelper& operator=(const ControlsWindowInputHelper&) = delete;
    virtual ~ControlsWindowInputHelper();

    /// A new item (owned by the caller) for an Edit command: its title and
    /// shortcut (the command byte alone, so the label reads Ctrl+X), the
    /// command's action and update action, no target. Other ids give an
    /// item with an empty title, no actions and no shortcut.
    MenuItemWithControlAction* editMenu(std::int32_t command) const;

    /// True when the key press was exactly Ctrl with A, C, D, V or X and the
    /// active window's root could perform that command, which it then has.
    bool handleEditShortcut(const KeyShortcut& shortcut);

    /// The root of the active controls window, or null.
    static TopControlPane* activeRoot();

private:
    ControlsWindowInputHelper();

    std::array<SharedRef<ActionType<ControlEventInfo>>, kCommandCount> commandActions_;
    std::array<SharedRef<ActionType<MenuItem>>, kCommandCount> updateActions_;
};

} // namespace VY
