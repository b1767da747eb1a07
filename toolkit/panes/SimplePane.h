#pragma once

#include "toolkit/panes/Control.h"

#include <cstdint>

namespace VY {

/// A plain container control that paints its background in one opaque
/// colour and then, when one is set, its render action.
class SimplePane : public Control {
public:
    static constexpr const char* kClassId = "com.vy.pane.simple";

    /// `colour` is 0xRRGGBB; its alpha byte is ignored (the fill is opaque).
    SimplePane(const Rect& frame, std::uint32_t colour);

    const char* getClassId() const override;
    /// Stores the action; draw invokes it after the background.
    void setRenderAction(const RenderAction& action) override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    std::uint32_t colour() const noexcept { return colour_; }
    /// Changes the background colour (0xRRGGBB); the owner redraws.
    void setColour(std::uint32_t colour) noexcept { colour_ = colour; }

private:
    std::uint32_t colour_;
    RenderAction renderAction_;
};

} // namespace VY
