#pragma once

#include "toolkit/panes/Control.h"
#include "toolkit/text/TextRenderer.h"

#include <string>

namespace VY {

/// The title bar of an editor panel: a 0x4C4C4C band with its title in a
/// bold face over a black shadow (orange when highlighted, else white),
/// the owner's render action on top, and a darkened bottom row.
class HeaderPane : public Control {
public:
    static constexpr const char* kClassId = "com.vy.headerpane";

    /// A pane with an empty title, not highlighted, and a size-12 renderer
    /// with the default font (the factory gives it the header fonts).
    explicit HeaderPane(const Rect& frame);
    ~HeaderPane() override;

    const char* getClassId() const override;
    void setRenderAction(const RenderAction& action) override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    const std::string& title() const noexcept { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    int highlighted() const noexcept { return highlighted_; }
    void setHighlighted(int highlighted) noexcept { highlighted_ = highlighted; }
    TextRenderer& renderer() noexcept { return renderer_; }

private:
    std::string title_;
    TextRenderer renderer_{12.0f};
    int highlighted_ = 0;
    RenderAction renderAction_;
};

} // namespace VY
