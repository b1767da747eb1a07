#pragma once

namespace VY {

/// A menu of the toolkit's menu model. Panes only hold menus (as their
/// context menu) and hand them to the root's menu callback; the model
/// itself (items, numbering, shortcuts, native menus) extends this class.
class Menu {
public:
    Menu() = default;
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    virtual ~Menu() = default;
};

} // namespace VY
