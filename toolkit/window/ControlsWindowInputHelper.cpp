/*
 * Directs the Edit commands to whichever controls window is active. A command's number is its
 * index in one table, and the shared actions, the menu items and the root panes all use that
 * number. Menu items and shortcuts both end in performCommand on the active root, which is looked
 * up at each use and not stored, so one set of actions serves every window.
 */
#include "toolkit/window/ControlsWindowInputHelper.h"

#include "toolkit/base/VirtualKeys.h"
#include "toolkit/panes/MenuItem.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <string_view>

namespace VY {

namespace {

struct EditCommand {
    std::string_view title;
    std::int32_t key; ///< 0: no shortcut
};

// The order sets the command numbers, from 0 for Cut to 5 for Select All. handleEditShortcut
// repeats the numbers and keys in its switch, so the two must change together.
constexpr std::array<EditCommand, ControlsWindowInputHelper::kCommandCount> kEditCommands = {{
    {"Cut", 'X'},
    {"Copy", 'C'},
    {"Paste", 'V'},
    {"Delete", 0}, // the Delete key reaches the panes as key 127
    {"Duplicate", 'D'},
    {"Select All", 'A'},
}};

/// Runs one Edit command on the active window's root.
class EditCommandAction final : public ActionType<ControlEventInfo> {
public:
    explicit EditCommandAction(std::int32_t command) : command_(command) {}

    void invoke(ControlEventInfo*) override
    {
        if (TopControlPane* const root = ControlsWindowInputHelper::activeRoot()) {
            root->performCommand(command_);
        }
    }

private:
    std::int32_t command_;
};

/// Enables an Edit item when the active window's root can do its command.
class EditUpdateAction final : public ActionType<MenuItem> {
public:
    explicit EditUpdateAction(std::int32_t command) : command_(command) {}

    void invoke(MenuItem* item) override
    {
        if (item == nullptr) {
            return;
        }
        TopControlPane* const root = ControlsWindowInputHelper::activeRoot();
        if (root != nullptr && root->canPerformCommand(command_)) {
            // Only the kDisabled bit changes; the item's other flags stay. With no active root the
            // item is disabled.
            item->flags &= ~MenuItem::kDisabled;
        } else {
            item->flags |= MenuItem::kDisabled;
        }
    }

private:
    std::int32_t command_;
};

} // namespace

ControlsWindowInputHelper& ControlsWindowInputHelper::instance()
{
    static ControlsWindowInputHelper helper;
    return helper;
}

ControlsWindowInputHelper::ControlsWindowInputHelper()
{
    for (std::int32_t command = 0; command < kCommandCount; ++command) {
        const auto i = static_cast<std::size_t>(command);
        // Made once here; the items from editMenu share these objects by reference.
        commandActions_[i] = SharedRef<ActionType<ControlEventInfo>>(new EditCommandAction(command));
        updateActions_[i] = SharedRef<ActionType<MenuItem>>(new EditUpdateAction(command));
    }
}

ControlsWindowInputHelper::~ControlsWindowInputHelper() = default;

TopControlPane* ControlsWindowInputHelper::activeRoot()
{
    WTLControlsFrame* const frame = activeControlsFrame();
    // Each link may be null, and a gap anywhere means there is no active root.
    if (frame == nullptr || frame->delegate == nullptr || frame->delegate->window == nullptr) {
        return nullptr;
    }
    return frame->delegate->window->root;
}

// Makes a new item on each call and keeps no pointer to it, so it is the caller's. A number
// outside the table gives an item with an empty title and no action, not null.
MenuItemWithControlAction* ControlsWindowInputHelper::editMenu(std::int32_t command) const
{
    if (command < 0 || command >= kCommandCount) {
        return new MenuItemWithControlAction(std::string{});
    }
    const auto i = static_cast<std::size_t>(command);
    const EditCommand& edit = kEditCommands[i];
    auto* const item = new MenuItemWithControlAction(std::string(edit.title), commandActions_[i]);
    item->updateAction = updateActions_[i];
    if (edit.key != 0) {
        item->shortcutKey = edit.key;
        item->shortcutModifiers.command = true;
    }
    return item;
}

bool ControlsWindowInputHelper::handleEditShortcut(const KeyShortcut& shortcut)
{
    // The whole modifier set has to be equal, so one more modifier held down makes the shortcut
    // fail.
    const Modifiers ctrlAlone{false, true, false, true, false};
    if (!(shortcut.modifiers == ctrlAlone)) {
        return false;
    }
    // Each letter selects a table index: 'D' gives 4, Duplicate. Delete, index 3, has no letter
    // and so no case.
    std::int32_t command = -1;
    switch (shortcut.key) {
    case 'A':
        command = 5;
        break;
    case 'C':
        command = 1;
        break;
    case 'D':
        command = 4;
        break;
    case 'V':
        command = 2;
        break;
    case 'X':
        command = 0;
        break;
    default:
        return false;
    }
    TopControlPane* const root = activeRoot();
    // False tells the caller that the key was not used, also when the root cannot do the command
    // at the moment.
    if (root == nullptr || !root->canPerformCommand(command)) {
        return false;
    }
    // Found again: asking may have changed which window is active.
    if (TopControlPane* const now = activeRoot()) {
        now->performCommand(command);
    }
    // True even if no window is active by now, since the shortcut had already been accepted.
    return true;
}

} // namespace VY
