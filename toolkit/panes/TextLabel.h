#pragma once

#include "toolkit/panes/ControlPane.h"
#include "toolkit/text/TitleString.h"

#include <array>
#include <cstdint>
#include <string>

/// Text and background colours of a TextLabel in its pane states.
struct TextLabelStyle {
    struct Pair {
        std::uint32_t text = 0;
        std::uint32_t background = 0;
    };
    /// Pair 0 is used when disabled, pair 3 in state 2, pair 1 otherwise;
    /// pairs 2 and 4 are not used by the label.
    std::array<Pair, 5> pairs{};

    /// Grey 128 on 25 when disabled, 192 on 25 normally, 255 on 25 in state 2.
    static TextLabelStyle defaultStyle() noexcept;
};

/// A one-line text pane in a bitmap font; its width follows its text
/// through the constructor, setFrame and sizeToText.
class TextLabel : public ControlPane, public TitleString {
public:
    /// `font` null selects the built-in font (a given block must outlive the
    /// label); `style` null the default style; a non-null text is stored
    /// and the frame fitted to it. alignment: 0 left, 1 centred, 2 right.
    TextLabel(ControlPane* parent, const Rect& frame, const char* text, int alignment, const std::int16_t* font,
              const TextLabelStyle* style);
    ~TextLabel() override;

    /// Stores the frame, then fits it to the text.
    void setFrame(const Rect& frame) override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// A double click on a label with an id reports its activation.
    void mouseDown(WindowContext* ctx, Point local) override;

    /// Replaces the text; the frame is not refitted.
    void setTitle(const char* title) override;
    void getTitle(std::string& out) override;

    /// Fits the frame's width to the text: a right-aligned label keeps its
    /// right edge, a left-aligned one its left edge, any other is centred
    /// on the old frame. Nothing for an empty text.
    void sizeToText();

    const std::string& text() const noexcept { return text_; }
    int alignment() const noexcept { return alignment_; }

private:
    std::string text_;
    const std::int16_t* font_;
    int alignment_;
    TextLabelStyle style_;
};
