#pragma once

#include "toolkit/controls/buttons/ButtonControl.h"

class TextLabel;

/// A 14 x 14 check box with an optional title label to its right. Callers
/// read the state from checkbox()->value().
class TitledCheckbox : public ControlPane {
public:
    /// The box itself: a sticky toggle drawn as a dark square with a
    /// two-tone check mark, or flat (a light frame filled orange when on).
    class Checkbox : public ToggleButton {
    public:
        static constexpr int kSize = 14;

        Checkbox(ControlPane* parent, const Rect& frame);

        virtual void setFlat(bool flat);
        virtual bool isFlat() const;
        void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    private:
        bool flat_ = false;
    };

    /// `parent` is stored (the caller adds the pane to it). With a title, a
    /// left-aligned label over {19, 0, width, height} in the built-in font,
    /// in front; then the box, vertically centred at the left, as the last
    /// child. Throws App::ExceptionInfo -108 when either cannot be made.
    TitledCheckbox(ControlPane* parent, const Rect& frame, const char* title);
    ~TitledCheckbox() override;

    Checkbox* checkbox() const noexcept { return checkbox_; }
    /// The title label, or null.
    TextLabel* label() const noexcept { return label_; }

private:
    TextLabel* label_ = nullptr;
    Checkbox* checkbox_ = nullptr;
};
