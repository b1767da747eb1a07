#pragma once

#include "toolkit/panes/Control.h"

#include <cstdint>

namespace VY {

/// The bar under an editor panel: a vertical gradient with a one-pixel
/// line in the row just above it, then the owner's render action.
class FooterBar : public Control {
public:
    static constexpr const char* kClassId = "com.vy.footerbar";

    /// Colours are 0xAARRGGBB; the line is written as given (its alpha only
    /// reaches the back buffer).
    FooterBar(const Rect& frame, std::uint32_t topColour, std::uint32_t bottomColour, std::uint32_t lineColour);

    const char* getClassId() const override;
    void setRenderAction(const RenderAction& action) override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    std::uint32_t topColour() const noexcept { return topColour_; }
    std::uint32_t bottomColour() const noexcept { return bottomColour_; }
    std::uint32_t lineColour() const noexcept { return lineColour_; }

private:
    std::uint32_t topColour_;
    std::uint32_t bottomColour_;
    std::uint32_t lineColour_;
    RenderAction renderAction_;
};

} // namespace VY
