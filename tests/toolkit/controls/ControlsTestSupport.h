#pragma once

#include "toolkit/PaneTestSupport.h"

#include "toolkit/base/WindowContext.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"

#include <cstdint>

namespace controls_testing {

/// A root pane of `frame` inside a window message whose context has no
/// native window, a fake clock and a fake pointer; the tests add panes to it
/// and drive it with synthetic input.
class RootFixture {
public:
    explicit RootFixture(const Rect& frame = {0, 0, 400, 300}) : root(frame) { root.setWindowContext(&tc.context); }
    RootFixture(const RootFixture&) = delete;
    RootFixture& operator=(const RootFixture&) = delete;
    ~RootFixture() { root.clearWindowContext(); }

    /// Paints the whole tree into the back buffer and returns it.
    ImageBuffer& paint()
    {
        root.redrawNow();
        return *root.getBackBuffer();
    }
    /// The back buffer's pixel at a window point, as 0x00RRGGBB (the alpha
    /// byte never reaches the screen).
    std::uint32_t rgbAt(int x, int y) { return root.getBackBuffer()->pixel(x, y) & 0x00FFFFFFu; }

    void press(Point window, const Modifiers& mods = {}, bool doubleClick = false)
    {
        root.mouseDown(window, mods, doubleClick, 0);
    }
    void drag(Point window, float dx = 0.0f, float dy = 0.0f) { root.mouseDragged(window, dx, dy); }
    void release(Point window) { root.mouseUp(window); }
    void click(Point window, const Modifiers& mods = {})
    {
        press(window, mods);
        release(window);
    }
    /// One idle walk of the root after `ms` milliseconds (the root walks at
    /// most every 25 ms).
    void idleAfter(std::uint32_t ms)
    {
        clock.advance(ms);
        root.idleTree();
    }
    int hover(Point window) { return root.mouseHover(window, Modifiers{}); }

    pane_testing::FakeClock clock{100000};
    pane_testing::TestContext tc;
    TopControlPane root;
};

/// True when every pixel of the buffer's rectangle has the colour (alpha
/// ignored).
inline bool allPixelsAre(const ImageBuffer& buffer, const Rect& r, std::uint32_t rgb)
{
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if ((buffer.pixel(x, y) & 0x00FFFFFFu) != (rgb & 0x00FFFFFFu)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace controls_testing

#include "support/TempDir.h"
#include "toolkit/graphics/ImageResource.h"

#include <FreeImage.h>

#include <memory>
#include <string>

namespace controls_testing {

/// An image resource of one colour (0xAARRGGBB), loaded from a PNG written
/// for it, as icons are.
inline std::unique_ptr<VY::ImageResource> makeIcon(int width, int height, std::uint32_t colour)
{
    static int counter = 0;
    const testing_support::TempDir dir;
    ImageBuffer image;
    image.allocate(width, height, false);
    image.fill(colour);
    FIBITMAP* const bitmap = image.toFreeImage();
    const std::string path = (dir / ("icon" + std::to_string(++counter) + ".png")).string();
    FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
    FreeImage_Unload(bitmap);
    return VY::ImageResource::load(path.c_str());
}

/// A transparent image of `size` with the pane's whole bounds drawn into it.
inline std::unique_ptr<ImageBuffer> drawAlone(ControlPane& pane)
{
    auto image = std::make_unique<ImageBuffer>();
    image->allocate(pane.frame().width(), pane.frame().height(), false);
    Rect bounds;
    pane.getBounds(bounds);
    pane.draw(bounds, image.get(), Point{0, 0});
    return image;
}

inline std::uint32_t rgb(const ImageBuffer& image, int x, int y)
{
    return image.pixel(x, y) & 0x00FFFFFFu;
}

/// True when some pixel of the image has exactly that colour (alpha ignored).
inline bool hasPixel(const ImageBuffer& image, std::uint32_t colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (rgb(image, x, y) == (colour & 0x00FFFFFFu)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace controls_testing
