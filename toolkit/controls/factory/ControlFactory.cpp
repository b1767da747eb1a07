/*
 * Builds toolkit controls with their sizes, fonts and colours already set and returns them as raw
 * pointers that the caller takes over. Construction runs inside orNull, so running out of memory
 * gives a null result that callers have to check. The text buttons take their fonts from one list
 * guarded by a recursive lock, and most of their creators rebuild that list first. Header panes
 * use a second list, built on first need and then kept.
 */
#include "toolkit/controls/factory/ControlFactory.h"

#include "core/ExceptionInfo.h"
#include "toolkit/controls/buttons/FlatButton.h"
#include "toolkit/controls/buttons/ImagePushButton.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/cells/DropDownParamCell.h"
#include "toolkit/controls/panes/FooterBar.h"
#include "toolkit/controls/panes/HeaderPane.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <vector>

namespace VY {
namespace {

constexpr int kButtonHeight = 30;
constexpr int kDefaultWidth = 30;
constexpr int kSmallTallHeight = 22;
constexpr int kSmallHeight = 18;
// The margin and minimum width handed to sizeToFit when a caller gives no positive width.
constexpr int kFitMargin = 8;
constexpr int kFitMinWidth = 30;
constexpr float kSmallFontSize = 9.0f;
constexpr float kHeaderFontSize = 14.0f;

/// Runs `make`; a failed allocation (of the pane or of anything it builds)
/// gives null instead of an exception.
template <typename Make>
auto orNull(Make&& make) -> decltype(make())
{
    // Only these two exception types become null; anything else thrown by make passes through to
    // the caller. The result type is that of make, so make has to return something nullptr
    // converts to.
    try {
        return make();
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const App::ExceptionInfo&) {
        return nullptr;
    }
}

/// Deletes each distinct non-null image once.
void deleteDistinct(std::initializer_list<ImageResource*> images)
{
    // The same image may be passed for several button states, so pointers already deleted are
    // remembered; deleting one twice would be undefined behaviour.
    std::vector<ImageResource*> seen;
    for (ImageResource* const image : images) {
        if (image != nullptr && std::find(seen.begin(), seen.end(), image) == seen.end()) {
            seen.push_back(image);
            delete image;
        }
    }
}

} // namespace

SharedFontList ControlFactory::buildFontList()
{
    // Bold entries come before the plain ones. Every call allocates a new list, so the button and
    // header lists are separate objects.
    constexpr std::int32_t bold = FontChoice::kBold;
    return SharedFontList(new FontList{{"Lucida Grande", bold},
                                       {"Helvetica-bold", bold},
                                       {"Helvetica", bold},
                                       {"Myriad Pro", 0},
                                       {"Helvetica", 0},
                                       {"Arial", 0}});
}

ControlFactory& ControlFactory::instance()
{
    // The static is initialised once even when several threads arrive together. It holds a pointer
    // that is never deleted, so no destructor runs for the factory at program exit. If the lambda
    // throws, the static stays uninitialised and the next call tries again. What is thrown is a
    // string literal, which a handler for std::exception does not catch.
    static ControlFactory* const factory = []() {
        auto* made = new (std::nothrow) ControlFactory();
        if (made == nullptr) {
            throw "ControlFactory instantiation error";
        }
        return made;
    }();
    return *factory;
}

void ControlFactory::loadFonts()
{
    // The creators call this while already holding lock_, which works because the mutex is
    // recursive; a plain mutex would deadlock here.
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    buttonFonts_ = buildFontList();
}

SharedFontList ControlFactory::buttonFonts() const
{
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    return buttonFonts_;
}

SharedFontList ControlFactory::headerFonts() const
{
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    return headerFonts_;
}

// Shared path of the rounded push and toggle buttons. A positive width is used as given; zero or
// less starts the frame at 30 and fits it at the end. With refresh false the button takes
// buttonFonts_ as it stands instead of rebuilding it first.
template <typename Kind>
Kind* ControlFactory::makeRounded(const std::string& title, int width, int height, float fontSize, bool framed,
                                  bool refresh)
{
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    return orNull([&]() -> Kind* {
        if (refresh) {
            loadFonts();
        }
        // The unique_ptr deletes the half-configured button if a later step throws; release hands
        // it over once everything has succeeded.
        std::unique_ptr<Kind> button(new Kind(Rect{0, 0, width > 0 ? width : kDefaultWidth, height}));
        button->setTitle(title);
        button->setFontSize(fontSize);
        button->setFontList(buttonFonts_);
        button->setFramed(framed);
        // Fitting comes last, after the title, font size and font list have been set on the
        // button.
        if (width <= 0) {
            button->sizeToFit(kFitMargin, kFitMinWidth);
        }
        return button.release();
    });
}

RoundedPushButton* ControlFactory::createRoundedPushButton(const std::string& title, int width)
{
    return makeRounded<RoundedPushButton>(title, width, kButtonHeight, Button::kDefaultFontSize, true, true);
}

// The tall flag does two things: it picks height 22 instead of 18, and it is also passed on as the
// framed setting.
RoundedPushButton* ControlFactory::createSmallRoundedPushButton(const std::string& title, bool tall)
{
    // Always sized to the title (width 0).
    return makeRounded<RoundedPushButton>(title, 0, tall ? kSmallTallHeight : kSmallHeight, kSmallFontSize, tall,
                                          false);
}

RoundedToggleButton* ControlFactory::createRoundedToggleButton(const std::string& title, int width)
{
    return makeRounded<RoundedToggleButton>(title, width, kButtonHeight, Button::kDefaultFontSize, true, true);
}

RoundedToggleButton* ControlFactory::createIconToggleButton(std::unique_ptr<ImageResource> image, int width)
{
    RoundedToggleButton* const button = createRoundedToggleButton(std::string(), width);
    // On this path the image is still held by the parameter, so it is deleted on return and the
    // caller has nothing to free.
    if (button == nullptr) {
        return nullptr;
    }
    button->setImage(std::move(image));
    // The first fit ran with an empty title and no image, so the button is fitted again now that
    // the image is set.
    if (width <= 0) {
        button->sizeToFit(kFitMargin, kFitMinWidth);
    }
    return button;
}

// Unlike the small push button, this one accepts a fixed width and rebuilds the button fonts.
RoundedToggleButton* ControlFactory::createSmallRoundedToggleButton(const std::string& title, int width, bool tall)
{
    return makeRounded<RoundedToggleButton>(title, width, tall ? kSmallTallHeight : kSmallHeight, kSmallFontSize,
                                            tall, true);
}

FlatButton* ControlFactory::createFlatButton(const std::string& title)
{
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    return orNull([&]() -> FlatButton* {
        loadFonts();
        // The frame is fixed at 104 by 30 and is not fitted, whatever the length of the title.
        std::unique_ptr<FlatButton> button(new FlatButton(Rect{0, 0, 104, kButtonHeight}));
        button->setTitle(title);
        button->setFontList(buttonFonts_);
        return button.release();
    });
}

RotatedFlatToggleButton* ControlFactory::createRotatedFlatToggleButton(const std::string& title)
{
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    return orNull([&]() -> RotatedFlatToggleButton* {
        loadFonts();
        std::unique_ptr<RotatedFlatToggleButton> button(new RotatedFlatToggleButton(Rect{0, 0, 31, 174}));
        button->setTitle(title);
        button->setFontList(buttonFonts_);
        return button.release();
    });
}

// With shared false, the three images belong to this call from the start: they go to the button or
// are deleted here. With shared true, they stay the caller's and have to be kept alive while the
// button uses them.
ImagePushButton* ControlFactory::createImagePushButton(ImageResource* normal, ImageResource* hover,
                                                       ImageResource* pressed, bool shared)
{
    ImagePushButton* const button = orNull([&]() -> ImagePushButton* {
        // The button takes the pixel size of its normal image; without one it is 32 by 32.
        const Rect frame = normal != nullptr
                               ? Rect{0, 0, normal->buffer()->width(), normal->buffer()->height()}
                               : Rect{0, 0, 32, 32};
        return new ImagePushButton(frame);
    });
    // Two cases meet here. If creation failed, the result is null; if only the normal image is
    // missing, the caller still gets a button, but the hover and pressed images are not attached
    // to it.
    if (button == nullptr || normal == nullptr) {
        // Images handed over but not taken are not leaked.
        if (!shared) {
            deleteDistinct({normal, hover, pressed});
        }
        return button;
    }
    button->setOwnsImages(!shared);
    button->setNormalImage(normal);
    button->setHoverImage(hover);
    button->setPressedImage(pressed);
    return button;
}

FooterBar* ControlFactory::createFooterBar(bool dark)
{
    return orNull([&]() -> FooterBar* {
        const Rect frame{0, 0, 30, 30};
        if (dark) {
            return new FooterBar(frame, 0xFF303133u, 0xFF1D1D1Fu, 0x00656769u);
        }
        return new FooterBar(frame, 0xFF535353u, 0xFF303030u, 0xFF000000u);
    });
}

HeaderPane* ControlFactory::createHeaderPane(const std::string& title, bool highlighted)
{
    return orNull([&]() -> HeaderPane* {
        // The header list is built once and reused for later panes, while the button list is
        // replaced on each loadFonts. Building it inside orNull means a failed allocation here
        // also gives null.
        if (!headerFonts_) {
            headerFonts_ = buildFontList();
        }
        std::unique_ptr<HeaderPane> pane(new HeaderPane(Rect{0, 0, 31, 65}));
        pane->renderer().setFontFromList(*headerFonts_, kHeaderFontSize);
        pane->setTitle(title);
        pane->setHighlighted(highlighted ? 1 : 0);
        return pane.release();
    });
}

DropDownParamCell* ControlFactory::createDropDownParamCell()
{
    return orNull([]() -> DropDownParamCell* { return new DropDownParamCell(); });
}

} // namespace VY
