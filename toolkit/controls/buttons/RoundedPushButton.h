#pragma once

#include "toolkit/controls/buttons/Button.h"

namespace VY {

/// The toolkit's main button: a rounded grey body (corner radius 4) with a
/// dark outline, two outer rings when framed, and its title or image in the
/// middle. Held down it turns orange-brown. As a toggle (RoundedToggleButton)
/// a selected button is "on": a dark body without outline and the title
/// (or the on title) in orange.
class RoundedPushButton : public Button {
public:
    static constexpr const char* kClassId = "com.vy.button.rounded";
    static constexpr double kCornerRadius = 4.0;

    explicit RoundedPushButton(const Rect& frame);

    const char* getClassId() const override;
    /// Content (the image's width, else the title's, else 0) + 2 margins,
    /// at least minWidth, + 2, + 4 more when framed; top, bottom and left
    /// stay.
    void sizeToFit(int margin, int minWidth) override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    bool isToggle() const noexcept { return toggle_; }
    void setToggle(bool toggle) noexcept { toggle_ = toggle; }
    /// Toggle and selected.
    bool isOn() const noexcept { return toggle_ && isSelected(); }

private:
    bool toggle_ = false;
};

/// A rounded button that stays on or off: toggle set from the start.
class RoundedToggleButton : public RoundedPushButton {
public:
    static constexpr const char* kClassId = "com.vy.button.rounded.toggle";

    explicit RoundedToggleButton(const Rect& frame);
    const char* getClassId() const override;
};

} // namespace VY
