#pragma once

#include "toolkit/panes/Control.h"

namespace VY {

/// A pane that its user resizes by its edges (the pane tree's resize
/// tracking); it draws only a black column at its left edge.
class ResizablePane : public Control {
public:
    static constexpr const char* kClassId = "com.vy.pane.resizable";

    explicit ResizablePane(const Rect& frame);

    const char* getClassId() const override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
};

} // namespace VY
