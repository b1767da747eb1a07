#pragma once

#include "toolkit/controls/buttons/Button.h"

#include <memory>
#include <mutex>
#include <string>

namespace VY {

class DropDownParamCell;
class FlatButton;
class FooterBar;
class HeaderPane;
class ImagePushButton;
class RotatedFlatToggleButton;
class RoundedPushButton;
class RoundedToggleButton;

/// The one place where the editor and the other controls get buttons,
/// header panes and footer bars with the toolkit's standard sizes and
/// fonts. The frames it gives are initial: callers move and anchor the
/// controls afterwards.
///
/// Every create method returns a new pane that the caller owns until it
/// adds it to a pane tree, or null when it cannot be made (nothing is
/// thrown). Buttons keep a counted reference to the font list they were
/// given: most methods first rebuild the shared list (loadFonts), so
/// buttons made earlier keep theirs; createSmallRoundedPushButton takes the
/// shared list as it is.
///
/// UI thread; the button methods run under the factory's lock.
class ControlFactory {
public:
    /// Factory button and header fonts, in order of preference.
    static SharedFontList buildFontList();

    /// The factory, made on first use and never destroyed. Throws the C
    /// string "ControlFactory instantiation error" when it cannot be made.
    static ControlFactory& instance();

    ControlFactory(const ControlFactory&) = delete;
    ControlFactory& operator=(const ControlFactory&) = delete;

    /// 30 high, `width` wide; framed; width <= 0 sizes it to the title
    /// (margin 8, at least 30). Font size 12.
    RoundedPushButton* createRoundedPushButton(const std::string& title, int width);
    /// 30 x 22 (tall, framed) or 30 x 18, font size 9, always sized to the
    /// title; takes the shared list without rebuilding it.
    RoundedPushButton* createSmallRoundedPushButton(const std::string& title, bool tall);
    /// As createRoundedPushButton, as a toggle.
    RoundedToggleButton* createRoundedToggleButton(const std::string& title, int width);
    /// A rounded toggle without title showing `image` (the button takes it);
    /// width <= 0 sizes it to the image.
    RoundedToggleButton* createIconToggleButton(std::unique_ptr<ImageResource> image, int width);
    /// `width` (30 for <= 0) x 22 (tall, framed) or x 18, font size 9, a
    /// toggle; width <= 0 sizes it to the title.
    RoundedToggleButton* createSmallRoundedToggleButton(const std::string& title, int width, bool tall);
    /// 104 x 30.
    FlatButton* createFlatButton(const std::string& title);
    /// 31 x 174.
    RotatedFlatToggleButton* createRotatedFlatToggleButton(const std::string& title);
    /// Sized to the normal image; without one 32 x 32 and without images.
    /// Unless `shared`, the images are handed over: the button owns them
    /// (each distinct image is deleted once), and images it does not take
    /// are deleted at once.
    static ImagePushButton* createImagePushButton(ImageResource* normal, ImageResource* hover,
                                                  ImageResource* pressed, bool shared);
    /// 30 x 30; normal: 0x535353 to 0x303030 with a black line; dark:
    /// 0x303133 to 0x1D1D1F with the line 0x656769 at alpha 0.
    static FooterBar* createFooterBar(bool dark);
    /// 31 x 65, the title in the header fonts at 14 (the list is built on
    /// the first call).
    HeaderPane* createHeaderPane(const std::string& title, bool highlighted);
    /// A new drop-down cell without options (the caller holds it in a
    /// counted reference); null when it cannot be made.
    static DropDownParamCell* createDropDownParamCell();

    /// Makes a new shared button list; buttons made earlier keep the old one.
    void loadFonts();
    /// The current shared button list (empty before any loadFonts).
    SharedFontList buttonFonts() const;
    /// The header list (empty before the first header pane).
    SharedFontList headerFonts() const;

private:
    ControlFactory() = default;
    ~ControlFactory() = default;

    /// A rounded button of `kind` set up the factory's way; null on failure.
    template <typename Kind>
    Kind* makeRounded(const std::string& title, int width, int height, float fontSize, bool framed, bool refresh);

    mutable std::recursive_mutex lock_;
    SharedFontList buttonFonts_;
    SharedFontList headerFonts_;
};

} // namespace VY
