#pragma once

#include "core/SharedRef.h"

class ControlPane;
class TopControlPane;

namespace VY {
class Menu;
} // namespace VY

/// What the panes of a tree ask of its root (a TopControlPane) while they
/// change: the news of a pane leaving the tree or rising to the front, the
/// drag source, and a context menu to show. Panes reach their root through
/// it, so the pane base never depends on the root that builds on it.
class PaneRoot {
public:
    PaneRoot(const PaneRoot&) = delete;
    PaneRoot& operator=(const PaneRoot&) = delete;

    /// The root itself.
    virtual TopControlPane* topControlPane() noexcept = 0;
    /// Forgets every reference into the subtree of `pane`.
    virtual void paneRemoved(ControlPane* pane) = 0;
    /// A pane moved to the front of its siblings without leaving the tree.
    virtual void paneRaised(ControlPane* pane) = 0;
    virtual void setDragSource(ControlPane* pane) = 0;
    virtual ControlPane* getDragSource() const = 0;
    /// Shows `menu` at the pointer through the application's menu callback
    /// (nothing without one).
    virtual void showMenuAtPointer(const SharedRef<VY::Menu>& menu) = 0;

protected:
    PaneRoot() = default;
    ~PaneRoot() = default;
};
