#include "toolkit/panes/MenuItem.h"

#include "toolkit/base/VirtualKeys.h"
#include "toolkit/panes/Control.h"

namespace VY {

bool MenuItem::updateState()
{
    return false;
}

bool MenuItem::isSubmenu() const
{
    return false;
}

MenuItemSeparator::MenuItemSeparator() : MenuItem("---")
{
    flags = kSeparator;
}

MenuItem* MenuItemSeparator::clone() const
{
    // Being a separator is the item's kind, not its state: the copy stays one.
    return new MenuItemSeparator;
}

void MenuItemSeparator::invoke() {}

MenuItem* MenuItemWithAction::clone() const
{
    auto* copy = new MenuItemWithAction(title);
    copy->action = action;
    copy->updateAction = updateAction;
    return copy;
}

void MenuItemWithAction::invoke()
{
    invokeAction<MenuItem>(action, this);
}

bool MenuItemWithAction::updateState()
{
    if (!updateAction) {
        return false;
    }
    updateAction->invoke(this);
    return true;
}

MenuItem* MenuItemWithControlAction::clone() const
{
    auto* copy = new MenuItemWithControlAction(title, controlAction, target);
    copy->action = action;
    copy->updateAction = updateAction;
    return copy;
}

void MenuItemWithControlAction::invoke()
{
    if (!controlAction) {
        return;
    }
    ControlEventInfo info;
    info.sender = dynamic_cast<Control*>(target);
    controlAction->invoke(&info);
}

std::string shortcutText(const MenuItem& item)
{
    if (item.shortcutKey == 0) {
        return {};
    }
    // Keys are named through a table: the raw code read as a character would
    // show Delete (46) as "." and F5 (116) as "t".
    const std::string_view key = vk::keyName(item.shortcutKey);
    if (key.empty()) {
        return {};
    }
    std::string text;
    if (item.shortcutModifiers.command) {
        text += "Ctrl+";
    }
    if (item.shortcutModifiers.shift) {
        text += "Shift+";
    }
    text += key;
    return text;
}

std::string menuLabel(const MenuItem& item)
{
    const std::string shortcut = shortcutText(item);
    return shortcut.empty() ? item.title : item.title + '\t' + shortcut;
}

} // namespace VY
