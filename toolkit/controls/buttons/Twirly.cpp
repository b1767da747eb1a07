/*
 * Shows a triangle that turns between two directions by picking from a strip of frames drawn in
 * advance. buildFrames() stacks the frames from top to bottom, and draw() composites the one that
 * frameIndex() derives from position_. open_ holds the wanted state and flips at once on a press,
 * while position_ follows it as idle() steps the tween. Both handlers make calls during which the
 * pane may go away, so they test a PaneRef before touching members again.
 */
#include "toolkit/controls/buttons/Twirly.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/VectorPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Twirly::Twirly(ControlPane* parent, const Rect& frame, std::uint32_t topColour, std::uint32_t bottomColour)
    : ControlPane(parent, frame)
{
    buildFrames(topColour, bottomColour);
}

Twirly::~Twirly() = default;

void Twirly::buildFrames(std::uint32_t topColour, std::uint32_t bottomColour)
{
    const int w = frame().width();
    const int h = frame().height();
    // With an empty frame no strip is allocated; draw() recognises this by the zero width.
    if (w < 1 || h < 1) {
        return;
    }
    frames_.allocate(w, kFrameCount * h, false);
    frames_.fill(topColour & 0x00FFFFFFu);
    const Gradient gradient{topColour, bottomColour, true, false};
    for (int i = 0; i < kFrameCount; ++i) {
        const Rect cell{0, i * h, w, (i + 1) * h};
        // Each cell gets the whole gradient upright, so the shading stays still while the triangle
        // turns.
        frames_.fillGradientV(cell, gradient, nullptr);
        // A right-pointing triangle about the cell's centre, turned clockwise
        // on screen (y grows downwards) by a quarter turn over the frames.
        const double angle = static_cast<double>(i) / (kFrameCount - 1) * (std::numbers::pi / 2.0);
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double cx = w / 2.0;
        const double cy = i * h + h / 2.0;
        // Corners are relative to the cell's centre, one pixel short of its edges. In a 12 x 12
        // cell they are (0, -5), (5, 0) and (0, 5); in the last frame, at 90 degrees, the tip (5,
        // 0) becomes (0, 5) and points down.
        const double corners[3][2] = {{0.0, 1.0 - h / 2.0}, {w / 2.0 - 1.0, 0.0}, {0.0, h / 2.0 - 1.0}};
        PathPoint turned[3];
        for (int k = 0; k < 3; ++k) {
            const double x = corners[k][0];
            const double y = corners[k][1];
            turned[k] = PathPoint{cx + x * c - y * s, cy + x * s + y * c};
        }
        pathRoundedTriangle(turned, 1.0);
        rasterizePath(frames_.width(), frames_.height(), 0.0);
        frames_.fillShape(0, 256, true, &cell);
    }
}

int Twirly::frameIndex() const noexcept
{
    // Adding 0.5 rounds to the nearest frame: position 0.5 gives 9.5 + 0.5 = 10. The negated test
    // also sends NaN to frame 0, and the upper limit is applied before the cast because converting
    // an out-of-range double to int is undefined.
    const double k = std::trunc(position_ * (kFrameCount - 1) + 0.5);
    if (!(k >= 0.0)) {
        return 0;
    }
    return static_cast<int>(std::min(k, static_cast<double>(kFrameCount - 1)));
}

void Twirly::animateTo(bool open)
{
    // Starting from position_ lets a press in mid-turn reverse from where the triangle stands,
    // without a jump; the duration passed is the same however short the way.
    tween_.start(position_, open ? 1.0 : 0.0, kTurnSeconds);
}

void Twirly::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr || frames_.width() == 0) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    const int h = frame().height();
    Rect source{0, frameIndex() * h, frames_.width(), (frameIndex() + 1) * h};
    // The triangle lives in the frame's alpha: blended by it, only the
    // triangle shows.
    frames_.compositeTo(source, *buffer, map.x(0), map.y(0), 256, &map.clip);
}

void Twirly::mouseDown(WindowContext*, Point)
{
    // Flipped before the report, so a receiver that calls isOpen() sees the new state. open_ is
    // read again afterwards, so a setOpen() made during the report decides the direction of the
    // turn.
    open_ = !open_;
    const PaneRef<Twirly> self(this);
    childActivated(this, 0);
    if (self.alive()) {
        animateTo(open_);
    }
}

void Twirly::idle(WindowContext*)
{
    if (!tween_.running) {
        return;
    }
    const bool ended = tween_.step();
    const PaneRef<Twirly> self(this);
    // A tick that does not move the triangle costs no redraw.
    if (tween_.current != position_) {
        position_ = tween_.current;
        redrawNow();
        if (!self.alive()) {
            return;
        }
    }
    if (ended) {
        // Comes after the final position is stored and drawn, and stays the last statement because
        // no check of the pane follows it.
        childChanged(this);
    }
}
