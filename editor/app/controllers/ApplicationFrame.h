#pragma once

#include "toolkit/panes/TopControlPane.h"

namespace ORV {

/// The root pane of the editor window. It paints no background of its own
/// (the panels cover the window) and closes an open popup before it lays
/// its children out.
class ApplicationFrame final : public TopControlPane {
public:
    explicit ApplicationFrame(const Rect& frame) : TopControlPane(frame) {}

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    void layoutChildren() override;
};

} // namespace ORV
