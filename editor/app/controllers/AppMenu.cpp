// The editor's application menu: the window shows no menu bar, so the menu
// serves as the table of keyboard shortcuts (Ctrl+N, Ctrl+Z, Shift+Ctrl+Z),
// searched after the toolkit's own Edit shortcuts.

#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/EditorPanels.h"
#include "editor/app/controllers/FlareController.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/MenuItem.h"
#include "toolkit/window/ControlsWindowInputHelper.h"

#include <functional>
#include <utility>

namespace ORV {

namespace {

using EventAction = SharedRef<VY::ActionType<VY::ControlEventInfo>>;

/// A menu command as a plain function.
class CommandAction final : public VY::ActionType<VY::ControlEventInfo> {
public:
    // The function is moved in and kept for as long as the menu item holds the action, so whatever
    // it captures must live that long.
    explicit CommandAction(std::function<void()> command) : command_(std::move(command)) {}
    void invoke(VY::ControlEventInfo*) override { command_(); }

private:
    std::function<void()> command_;
};

constexpr std::int32_t kKeyN = 78;
constexpr std::int32_t kKeyZ = 90;

// Sets both ctrl and command; shiftCtrl() builds on it, so Undo and Redo carry the same pair and
// differ only in shift.
Modifiers ctrl()
{
    Modifiers modifiers;
    modifiers.ctrl = true;
    modifiers.command = true;
    return modifiers;
}

Modifiers shiftCtrl()
{
    Modifiers modifiers = ctrl();
    modifiers.shift = true;
    return modifiers;
}

// A key of 0 and empty modifiers are the defaults, for entries that have no shortcut.
SharedRef<VY::MenuItem> item(const char* title, std::function<void()> command, std::int32_t key = 0,
                             Modifiers modifiers = {})
{
    EventAction action;
    // An empty function, as the Help entries pass with {}, leaves the action null; wrapping it
    // would make a command that throws std::bad_function_call when invoked.
    if (command) {
        action = EventAction(new CommandAction(std::move(command)));
    }
    auto* made = new VY::MenuItemWithControlAction(title, action, nullptr);
    made->shortcutKey = key;
    made->shortcutModifiers = modifiers;
    return SharedRef<VY::MenuItem>(made);
}

SharedRef<VY::MenuItem> separator()
{
    return SharedRef<VY::MenuItem>(new VY::MenuItemSeparator);
}

/// A submenu, held as an item of its parent menu.
SharedRef<VY::MenuItem> submenu(const char* title)
{
    return SharedRef<VY::MenuItem>(new VY::Menu(title));
}

// The cast is unchecked: pass only items made by submenu(), never one from item() or separator().
VY::Menu& menuOf(const SharedRef<VY::MenuItem>& item)
{
    return static_cast<VY::Menu&>(*item);
}

} // namespace

// Builds the whole tree under a local root and assigns `menu` last. The commands capture `this`,
// so the menu must not be used once the controller is gone.
bool AppController::buildMenu(SharedRef<VY::Menu>& menu)
{
    SharedRef<VY::Menu> root(new VY::Menu("Menu"));

    SharedRef<VY::MenuItem> file = submenu("File");
    menuOf(file).addItem(item("New Lens Flare Preset...", [this] { showNewPresetDialog(); }, kKeyN, ctrl()));
    menuOf(file).addItem(separator());
    menuOf(file).addItem(item("Import Lens Flare Preset...", [this] {
        // Tested when the command runs, not when the menu is built: the controller may be without
        // this panel.
        if (presets_) {
            presets_->importPresets();
        }
    }));
    menuOf(file).addItem(item("Export Lens Flare Preset... ", [this] { exportActiveFlare(); }));
    menuOf(file).addItem(separator());
    menuOf(file).addItem(item("Exit", [this] { exit(); }));

    SharedRef<VY::MenuItem> edit = submenu("Edit");
    menuOf(edit).addItem(item("Undo", [this] { flareController_->undo(); }, kKeyZ, ctrl()));
    menuOf(edit).addItem(item("Redo", [this] { flareController_->redo(); }, kKeyZ, shiftCtrl()));
    menuOf(edit).addItem(separator());
    // This is the display order, not the numeric one: 4 comes before 3. FlareController.cpp uses
    // the same numbers, 3 for Delete and 4 for Duplicate.
    for (const std::int32_t command : {0, 1, 2, 4, 3, 5}) {
        menuOf(edit).addItem(SharedRef<VY::MenuItem>(VY::ControlsWindowInputHelper::instance().editMenu(command)));
    }
    menuOf(edit).addItem(separator());
    SharedRef<VY::MenuItem> preferences = submenu("Preferences");
    menuOf(preferences).addItem(item("Show Tool Tips", [this] { toggleToolTips(); }));
    menuOf(edit).addItem(preferences);

    SharedRef<VY::MenuItem> view = submenu("View");
    // The null event tells setMiniMode() that the header's toggle button was not pressed, so it
    // flips that button as well.
    menuOf(view).addItem(item("Display Elements as a List", [this] { flareController_->setMiniMode(nullptr); }));
    menuOf(view).addItem(separator());
    menuOf(view).addItem(item("Show Lens Flare Presets", [this] {
        if (presets_) {
            presets_->togglePane();
        }
    }));
    menuOf(view).addItem(item("Show Elements", [this] { showElementsFromMenu(); }));

    SharedRef<VY::MenuItem> help = submenu("Help");
    menuOf(help).addItem(item("Getting Started Screen...", {}));
    menuOf(help).addItem(separator());
    menuOf(help).addItem(item("Zarnel Orvane Help...", {}));

    root->addItem(file);
    root->addItem(edit);
    root->addItem(view);
    root->addItem(help);
    menu = root;
    return true;
}

void AppController::showNewPresetDialog()
{
    // Saves handBackFlare() rather than the active flare, so that elements hidden only by a solo
    // are stored with their own visibility.
    if (activeFlare_ && presets_) {
        presets_->showNewPresetDialog(handBackFlare());
    }
}

void AppController::exportActiveFlare()
{
    if (activeFlare_) {
        exportFlares({NamedFlare{"New Flare Preset", handBackFlare()}});
    }
}

void AppController::showElementsFromMenu()
{
    if (!elements_ || elementsToggle_ == nullptr) {
        return;
    }
    // The wanted state is the opposite of the pane's. The button is set first because
    // syncPaneWithButton() follows it: with the pane closed, `open` is true, the button becomes
    // selected and the sync opens the pane.
    const bool open = !elements_->isPaneOpen();
    if (elementsToggle_->isSelected() != open) {
        elementsToggle_->setSelected(open);
        elementsToggle_->requestRedraw();
    }
    elements_->syncPaneWithButton();
}

} // namespace ORV
