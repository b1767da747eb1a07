#pragma once

#include "toolkit/controls/buttons/Button.h"

namespace VY {

/// A square-edged button: a grey gradient (orange-brown while held) with a
/// black column at its left edge and one just past its right edge, so that
/// a row of them shares dividers.
class FlatButton : public Button {
public:
    static constexpr const char* kClassId = "com.vy.btn.flat";

    explicit FlatButton(const Rect& frame);

    const char* getClassId() const override;
    /// Throws the C string "Not implemented".
    void sizeToFit(int margin, int minWidth) override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
};

/// A flat button that shows its selected flag: dark with an orange title
/// when selected; the pressed state plays no part.
class FlatToggleButton : public Button {
public:
    static constexpr const char* kClassId = "com.vy.btn.flattoggle";

    explicit FlatToggleButton(const Rect& frame);

    const char* getClassId() const override;
    /// Throws the C string "Not implemented".
    void sizeToFit(int margin, int minWidth) override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

protected:
    /// Fills `area` of `target` with the gradient for the selected flag.
    void fillBody(ImageBuffer& target, const Rect& area, const Rect* clip) const;
    std::uint32_t titleColour() const noexcept;
};

/// A vertical tab (31 x 174 from the factory): a flat toggle turned a
/// quarter turn, its title running from bottom to top, one size larger.
class RotatedFlatToggleButton : public FlatToggleButton {
public:
    static constexpr const char* kClassId = "com.vy.btn.rotateflattoggle";

    explicit RotatedFlatToggleButton(const Rect& frame);

    const char* getClassId() const override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
};

} // namespace VY
