#pragma once

#include "core/ExceptionInfo.h"
#include "toolkit/panes/LayoutAnchor.h"

namespace ORV {

// Small helpers for building the editor's control trees.

/// An anchor `value` pixels from the parent's edge.
inline LayoutAnchor anchorOffset(double value)
{
    return LayoutAnchor{LayoutAnchor::kOffset, value};
}

/// `pane`, or the allocation failure the factories report by null.
template <typename Pane>
Pane* required(Pane* pane)
{
    if (pane == nullptr) {
        App::throwOutOfMemory();
    }
    return pane;
}

} // namespace ORV
