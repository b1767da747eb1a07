#pragma once

#include "toolkit/panes/Control.h"

namespace VY {

class Param;

/// A pane that a parameter row opens under itself for a deeper edit of its
/// parameter (a slider, a colour picker). The row's cell makes it; while
/// open it is a child of the parameter group, which destroys it on close.
class ParamExtendedEditor : public Control {
public:
    /// No parameter yet.
    explicit ParamExtendedEditor(const Rect& frame) : Control(frame) {}

    /// The parameter to edit (not owned; it outlives the editor, which the
    /// row closes before it lets the parameter go). Null edits nothing.
    virtual void setParam(Param* param) { param_ = param; }

    Param* param() const noexcept { return param_; }

private:
    Param* param_ = nullptr;
};

} // namespace VY
