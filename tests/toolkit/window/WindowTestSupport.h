#pragma once

#include "toolkit/base/Rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkPixbuf GdkPixbuf;

namespace window_testing {

/// Opens the display or fails the test: window tests never skip.
void requireDisplay();

/// Runs pending GTK work until `done` holds or `timeoutMs` passes; false on
/// the timeout. Every wait of these tests is bounded by one of these.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
/// Runs pending GTK work for `ms` milliseconds.
void pumpFor(int ms);

/// Real input through the X server's test extension: what a user's keyboard
/// and mouse would send. Each call waits until the server has the event.
namespace input {
void key(unsigned keysym, bool press);
void tapKey(unsigned keysym);
void moveTo(Point screen);
void button(unsigned button, bool press);
void click(unsigned button);
/// One notch of the wheel: up (away from the user) or down.
void wheel(bool up);
/// Releases every key and button the tests may have left down.
void releaseAll();
} // namespace input

/// The client area of a shown widget in screen coordinates.
Rect screenRect(GtkWidget* widget);

/// What the screen shows of a widget's window (the X server's pixels).
class Screenshot {
public:
    explicit Screenshot(GtkWidget* widget);
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;
    ~Screenshot();

    bool valid() const noexcept { return pixbuf_ != nullptr; }
    int width() const noexcept;
    int height() const noexcept;
    /// The pixel as 0xRRGGBB.
    std::uint32_t at(int x, int y) const;
    /// Whether every pixel of the rectangle has that colour.
    bool uniform(const Rect& r, std::uint32_t rgb) const;

private:
    GdkPixbuf* pixbuf_ = nullptr;
};

} // namespace window_testing
