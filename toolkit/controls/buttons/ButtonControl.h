#pragma once

#include "toolkit/panes/ControlPane.h"

#include <cstdint>
#include <string>

class ImageBuffer;

/// A two-state button pane that can drive a bound parameter (index 0):
/// sticky buttons toggle on every press, momentary ones are on while held
/// (and while the pointer stays inside) and click on release. It draws
/// either an image holding both looks side by side or a framed box with
/// its on or off text in the bitmap font. Not a VY::Control: it reports
/// through childActivated (press, code 0) and childChanged (release).
class ButtonControl : public ControlPane {
public:
    static constexpr std::uint32_t kDefaultOffFill = 0x00000000u;
    static constexpr std::uint32_t kDefaultOnFill = 0xFFFEBB24u;

    /// `parent` is stored (the caller adds the button to it). Off, momentary,
    /// drawn look, built-in font.
    ButtonControl(ControlPane* parent, const Rect& frame);
    ~ButtonControl() override;

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    void mouseDown(WindowContext* ctx, Point local) override;
    void mouseDragged(WindowContext* ctx, Point local) override;
    void mouseUp(WindowContext* ctx, Point local) override;
    void focusGained() override;
    void focusLost(bool commit) override;
    /// Takes the bound parameter's truth when it differs.
    bool syncFromParameters() override;

    bool value() const noexcept { return value_; }
    void setValue(bool on) noexcept { value_ = on; }
    bool isTracking() const noexcept { return tracking_; }
    bool isSticky() const noexcept { return sticky_; }
    void setSticky(bool sticky) noexcept { sticky_ = sticky; }
    /// Empty texts become "On" and "Off" when first drawn.
    const std::string& onText() const noexcept { return onText_; }
    const std::string& offText() const noexcept { return offText_; }
    void setTexts(std::string onText, std::string offText)
    {
        onText_ = std::move(onText);
        offText_ = std::move(offText);
    }
    /// An off fill with alpha 0 leaves the box empty when off and fills it
    /// 2 pixels inside the frame when on; otherwise both fill 1 pixel inside.
    void setFillColours(std::uint32_t offFill, std::uint32_t onFill) noexcept
    {
        offFill_ = offFill;
        onFill_ = onFill;
    }
    /// An image with the off look in its left half and the on look in its
    /// right half (not owned; null: the drawn look).
    void setImage(ImageBuffer* image) noexcept { image_ = image; }
    /// Label font data (not owned; null: the built-in font).
    void setFont(const std::int16_t* font) noexcept { font_ = font; }

protected:
    /// 256 when enabled, 180 when disabled.
    int drawAlpha() const;
    /// Enabled and the root's focus.
    bool isFocused();
    /// Writes the value into the bound parameter and refreshes.
    void pushToParameter(bool on);

private:
    ImageBuffer* image_ = nullptr;
    const std::int16_t* font_ = nullptr;
    bool value_ = false;
    bool tracking_ = false;
    bool sticky_ = false;
    std::string onText_;
    std::string offText_;
    std::uint32_t offFill_ = kDefaultOffFill;
    std::uint32_t onFill_ = kDefaultOnFill;
};

/// The sticky kind of ButtonControl, the base of check boxes.
class ToggleButton : public ButtonControl {
public:
    using ButtonControl::ButtonControl;
};
