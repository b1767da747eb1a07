/*
 * Collects the dirty area by union and passes pointer requests to the native window if there is
 * one.
 */
#include "toolkit/base/WindowContext.h"

void WindowContext::addDirtyRect(const Rect& r)
{
    dirtyRect_ = unionRect(dirtyRect_, r);
}

void WindowContext::clearDirtyRect()
{
    dirtyRect_ = Rect{};
}

void WindowContext::setScale(float scale)
{
    scale_ = scale;
}

WindowContext::~WindowContext()
{
    // A borrowed surface is left alone, since its lender still owns it.
    if (window_ != nullptr && dc_ != nullptr && !borrowedDC_) {
        window_->releaseDC(dc_);
    }
}

void WindowContext::setCursorPos(const Point& p)
{
    if (window_ != nullptr) {
        window_->setCursorPos(p);
    }
}

void WindowContext::getCursorPos(Point& p)
{
    p = window_ != nullptr ? window_->getCursorPos() : Point{};
}

void WindowContext::mousePosition(Point& p)
{
    Point screen;
    getCursorPos(screen);
    const Point client = window_ != nullptr ? window_->screenToClient(screen) : screen;
    // Without a window, an origin of (10, 20) gives (-10, -20).
    p = Point{client.x - origin_.x, client.y - origin_.y};
}
