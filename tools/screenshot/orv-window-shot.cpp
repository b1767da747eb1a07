// orv-window-shot: writes what an X window shows as an opaque PNG, for the
// pictures of the editor in docs/ (scripts/screenshot runs it under Xvfb).
//
//   orv-window-shot WINDOW-ID OUT.png
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/PngFile.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

/// The channel of a 24-bit true-colour pixel under `mask`, as a byte.
std::uint32_t channel(unsigned long pixel, unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<std::uint32_t>((pixel >> shift) & 0xFFUL);
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "orv-window-shot: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        return fail("usage: orv-window-shot WINDOW-ID OUT.png");
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || id == 0) {
        return fail(std::string("not a window id: ") + argv[1]);
    }
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        return fail("cannot open the display");
    }
    // The window's pixels are read from the screen (the root window), so
    // that any kind of window, decorated or not, can be grabbed; the part
    // outside the screen is left out.
    const Window window = id;
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes attributes{};
    XWindowAttributes screen{};
    if (XGetWindowAttributes(display.get(), window, &attributes) == 0 ||
        XGetWindowAttributes(display.get(), root, &screen) == 0 || attributes.map_state != IsViewable) {
        return fail("no such window on the screen");
    }
    int left = 0;
    int top = 0;
    Window child = 0;
    XTranslateCoordinates(display.get(), window, root, 0, 0, &left, &top, &child);
    const int right = std::min(left + attributes.width, screen.width);
    const int bottom = std::min(top + attributes.height, screen.height);
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (right <= left || bottom <= top) {
        return fail("the window lies outside the screen");
    }
    const int width = right - left;
    const int height = bottom - top;
    const std::unique_ptr<XImage, ImageDestroyer> shot(XGetImage(display.get(), root, left, top,
                                                                 static_cast<unsigned>(width),
                                                                 static_cast<unsigned>(height), AllPlanes, ZPixmap));
    if (!shot || shot->bits_per_pixel < 24) {
        return fail("the screen's pixels cannot be read (a true-colour display is needed)");
    }
    ImageBuffer image;
    image.allocate(width, height, false);
    if (image.pixels() == nullptr) {
        return fail("out of memory");
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(shot.get(), x, y);
            image.setPixel(x, y,
                           0xFF000000u | channel(pixel, shot->red_mask) << 16 | channel(pixel, shot->green_mask) << 8 |
                               channel(pixel, shot->blue_mask));
        }
    }
    if (const std::error_code error = writePngFile(image, argv[2])) {
        return fail(std::string(argv[2]) + ": " + error.message());
    }
    return 0;
}
