#pragma once

#include "core/SharedRef.h"
#include "toolkit/graphics/ImageResource.h"
#include "toolkit/panes/Control.h"
#include "toolkit/text/TextRenderer.h"

#include <memory>
#include <string>
#include <vector>

namespace VY {

/// A font preference list shared by the buttons that use it.
using FontList = std::vector<FontChoice>;
using SharedFontList = SharedRef<FontList>;

/// The base of the toolkit's drawn buttons: a title (or an image drawn in
/// its place), the fonts the title is drawn in, and a selected flag that
/// every press of an enabled button flips (push buttons flip it too, they
/// just never show it). Release, click and hover are the Control's: bind
/// event 128 for clicks.
///
/// The factory (ControlFactory) makes buttons with the toolkit's standard
/// sizes and fonts; subclasses supply the look (draw) and sizeToFit.
class Button : public Control {
public:
    static constexpr float kDefaultFontSize = 12.0f;
    /// The size of the renderer every button title is measured and drawn
    /// with; the font itself is made at the button's font size.
    static constexpr float kRendererSize = 12.0f;

    explicit Button(const Rect& frame);
    ~Button() override;

    /// Sizes the button to its content (pure here).
    virtual void sizeToFit(int margin, int minWidth) = 0;
    /// Gives the button its own list ("Helvetica", then "Arial", both
    /// regular); the draw and sizeToFit call it for a button without fonts.
    virtual void loadDefaultFonts();

    /// Flips selected when enabled, then the Control's press; a disabled
    /// button ignores the press.
    void mouseDown(WindowContext* ctx, Point local) override;
    /// Fills the bounds with opaque black; every concrete button replaces it.
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    /// Replaces the list when it differs and requests a redraw.
    void setFontList(const SharedFontList& list);
    const SharedFontList& fontList() const noexcept { return fontList_; }
    float fontSize() const noexcept { return fontSize_; }
    void setFontSize(float size) noexcept { fontSize_ = size; }

    const std::string& title() const noexcept { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    /// The title a rounded toggle shows while it is on; empty by default.
    const std::string& onTitle() const noexcept { return onTitle_; }
    void setOnTitle(std::string title) { onTitle_ = std::move(title); }
    /// The image drawn instead of the title; the button owns it. Setting one
    /// deletes the previous image.
    ImageResource* image() const noexcept { return image_.get(); }
    void setImage(std::unique_ptr<ImageResource> image) noexcept { image_ = std::move(image); }

    /// Flipped by presses; callers may also set it (then requestRedraw).
    bool isSelected() const noexcept { return selected_; }
    void setSelected(bool selected) noexcept { selected_ = selected; }
    /// Framed rounded buttons draw two outer rings and are 4 pixels wider.
    bool isFramed() const noexcept { return framed_; }
    void setFramed(bool framed) noexcept { framed_ = framed; }

protected:
    /// A renderer of size 12 set to the button's fonts (defaults loaded when
    /// it has none) at `size` pixels.
    void prepareRenderer(TextRenderer& renderer, float size);
    /// Draws `text` centred in `box` (buffer coordinates), clipped.
    void drawCentredText(ImageBuffer& buffer, const std::string& text, const Rect& box, float size,
                         std::uint32_t colour, const Rect& clip);

private:
    std::string title_;
    std::string onTitle_;
    std::unique_ptr<ImageResource> image_;
    SharedFontList fontList_;
    float fontSize_ = kDefaultFontSize;
    bool selected_ = false;
    bool framed_ = false;
};

} // namespace VY
