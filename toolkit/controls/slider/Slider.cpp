/*
 * Edits one parameter through a thumb on a track, converting between pixels and normalised values
 * with thumbCentre and valueAt. The parameter holds the real value; value_ is the slider's copy,
 * refreshed by draw and syncFromParameters and used by the mouse handlers for the thumb's place. A
 * press records the grab and cursor offsets and hides the pointer, drags add scaled motion to a
 * fractional thumb position, and the release uses the offsets to put the pointer back on the
 * thumb.
 */
#include "toolkit/controls/slider/Slider.h"

#include "platform/KeyState.h"
#include "toolkit/base/WindowContext.h"
#include "toolkit/controls/common/DragCursor.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/slider/TriangleFiller.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/Rasterizer.h"
#include "toolkit/graphics/VectorPath.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/params/Param.h"

#include <algorithm>
#include <cmath>

namespace VY {
namespace {

constexpr std::uint32_t kTrackFill = 0xFF828282u;
constexpr int kTrackFillAlpha = 20;
constexpr std::uint32_t kTrackOutline = 0xFF141414u;
constexpr std::uint32_t kThumb = 0xFF969696u;
constexpr std::uint32_t kThumbDragged = 0xFFFFFFFFu;
constexpr double kTrackRadius = 2.0;

bool keyIsDown(int virtualKey)
{
    return (platform::getAsyncKeyState(virtualKey) & platform::kKeyDownBit) != 0;
}

/// v x 1000 + 0.5 truncated: values that agree in this are the same value.
long long thousandths(double v)
{
    // For example, 0.1234 gives 123 and 0.1236 gives 124.
    const double scaled = std::trunc(v * 1000.0 + 0.5);
    // NaN and infinities become 0, and the clamp keeps the cast within range, since converting an
    // unrepresentable double is undefined.
    return std::isfinite(scaled) ? static_cast<long long>(std::clamp(scaled, -1e15, 1e15)) : 0;
}

/// x + 0.5 truncated, held in the int range.
int roundedInt(double x)
{
    return static_cast<int>(std::clamp(std::trunc(x + 0.5), -2147483648.0, 2147483647.0));
}

} // namespace

// A square frame counts as vertical. A 200 x 20 frame gives a thumb of 18, a track from (12, 10)
// to (187, 10) and a drag scale of 0.2.
Slider::Slider(const Rect& frame) : Control(frame), horizontal_(frame.height() < frame.width())
{
    const int w = frame.width();
    const int h = frame.height();
    if (horizontal_) {
        thumbSize_ = std::max(10, h - 2);
        trackStart_ = Point{thumbSize_ / 2 + 3, h / 2};
        trackEnd_ = Point{w - thumbSize_ / 2 - 4, h / 2};
        dragScale_ = w / 1000.0;
    } else {
        thumbSize_ = std::max(10, w - 2);
        // The start lies at the larger y, so the value grows upwards while y falls.
        trackStart_ = Point{w / 2, h - thumbSize_ / 2 - 4};
        trackEnd_ = Point{w / 2, thumbSize_ / 2 + 3};
        dragScale_ = h / 1000.0;
    }
}

const char* Slider::getClassId() const
{
    return kClassId;
}

void Slider::setNormalized(double value)
{
    if (parameter_ != nullptr) {
        parameter_->setNormalized(value);
    }
}

void Slider::resetToDefault()
{
    if (parameter_ != nullptr) {
        parameter_->resetToDefault();
    }
}

Point Slider::thumbCentre(double value) const
{
    // NaN is replaced first because clamp would pass it through, and lround has no defined result
    // for it.
    const double v = std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0);
    auto point = [v](int start, int end) {
        // The subtraction is done in double so that it cannot overflow int. On a track from 12 to
        // 187, 0.5 gives 12 + lround(87.5) = 100.
        return static_cast<int>(start + std::lround((static_cast<double>(end) - start) * v));
    };
    return Point{point(trackStart_.x, trackEnd_.x), point(trackStart_.y, trackEnd_.y)};
}

Rect Slider::thumbRect(double value) const
{
    const Point c = thumbCentre(value);
    const int h = frame().height();
    const int w = frame().width();
    if (horizontal_) {
        const int left = c.x - thumbSize_ / 2;
        return Rect{left, 2, left + thumbSize_, h - 2};
    }
    const int top = c.y - thumbSize_ / 2;
    return Rect{1, top, w - 1, top + thumbSize_};
}

double Slider::valueAt(double position) const
{
    const double start = along(trackStart_);
    // The span is negative on a vertical slider, and the division cancels the sign: with start 187
    // and end 12, position 100 gives -87 / -175, about 0.497.
    const double span = along(trackEnd_) - start;
    // Track ends that coincide would otherwise cause a division by zero.
    if (span == 0.0) {
        return 0.0;
    }
    return std::clamp((position - start) / span, 0.0, 1.0);
}

void Slider::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect b = map.toBuffer(local);

    // The track: a faint fill inside a dark outline.
    const Rect track{b.left + 3, b.top + 3, b.right - 3, b.bottom - 3};
    if (!track.isEmpty()) {
        pathRoundedRectSides(track, kTrackRadius, true, true);
        rasterizePath(buffer->width(), buffer->height(), 0.0);
        if (globalRasterizer().contourCount() > 0) {
            buffer->fillShape(kTrackFill, kTrackFillAlpha, false, &map.clip);
        }
        pathRoundedRectSides(track, kTrackRadius, true, true);
        rasterizePath(buffer->width(), buffer->height(), 1.0);
        // fillShape receives no path and works from the shared rasterizer, so each fill has to
        // follow its own rasterizePath call.
        if (globalRasterizer().contourCount() > 0) {
            buffer->fillShape(kTrackOutline, 256, false, &map.clip);
        }
    }

    if (parameter_ != nullptr) {
        // Takes the exact value, including changes under a thousandth that syncFromParameters
        // ignores.
        value_ = parameter_->getNormalized();
    }
    const Rect thumb = map.toBuffer(thumbRect(value_));
    const int middle = thumb.left + (thumb.right - thumb.left) / 2;
    const Point corners[3] = {{thumb.left, thumb.bottom}, {thumb.right, thumb.bottom}, {middle, thumb.top}};
    fillTriangleAA(corners, getTrackingMode() == kTrackDrag ? kThumbDragged : kThumb, *buffer, &map.clip);
}

void Slider::endTracking()
{
    Control::endTracking();
    setNeedsRedraw(true);
}

void Slider::mouseDown(WindowContext* ctx, Point local)
{
    // Changing the parameter may run code that destroys the slider, hence the liveness checks
    // after the reset and after the jump.
    const PaneRef<Slider> self(this);
    if (ctrlWasDown()) {
        resetToDefault();
        if (self.alive()) {
            endTracking();
        }
        return;
    }
    Point centre = thumbCentre(value_);
    const Rect thumb = thumbRect(value_);
    const bool onThumb =
        local.x >= thumb.left && local.x < thumb.right && local.y >= thumb.top && local.y < thumb.bottom;
    if (onThumb) {
        // Remembers where on the thumb the press fell, so that a Ctrl-drag does not snap the
        // centre to the pointer.
        grabOffset_ = Point{local.x - centre.x, local.y - centre.y};
    } else {
        grabOffset_ = Point{};
        // A press beside the thumb moves it to the pointer at once, with no grab offset.
        const double jumped = valueAt(along(local));
        if (parameter_ != nullptr && jumped != value_) {
            setNormalized(jumped);
            if (!self.alive()) {
                return;
            }
            // The value is read back from the parameter instead of being taken from the request,
            // so the drag starts from what the parameter really holds.
            syncFromParameters();
            centre = thumbCentre(value_);
        }
    }
    thumbX_ = centre.x;
    thumbY_ = centre.y;
    Point screen;
    if (ctx != nullptr) {
        ctx->getCursorPos(screen);
    }
    // This is the shift from local to screen coordinates. Pressing at local x 104 and screen x 604
    // with the centre at 100 gives a grab offset of 4 and a shift of 500.
    cursorOffset_ = Point{roundedInt(static_cast<double>(screen.x) - centre.x - grabOffset_.x),
                          roundedInt(static_cast<double>(screen.y) - centre.y - grabOffset_.y)};
    hideDragCursor();
    redrawNow();
}

void Slider::mouseDragged(WindowContext*, Point local)
{
    float dx = 0.0f;
    float dy = 0.0f;
    if (TopControlPane* const root = topPane()) {
        root->getLastMouseDelta(dx, dy);
    }
    // Without motion nothing changes, even if Ctrl or Shift has just been pressed or let go.
    if (dx == 0.0f && dy == 0.0f) {
        return;
    }
    double wanted = 0.0;
    if (keyIsDown(platform::kVkControl)) {
        // Ctrl: the thumb follows the pointer.
        wanted = valueAt(along(Point{local.x - grabOffset_.x, local.y - grabOffset_.y}));
    } else {
        const double factor = keyIsDown(platform::kVkShift) ? 2.0 : 1.0;
        if (horizontal_) {
            // Fractions add up across events: at a scale of 0.2, five moves of one pixel shift the
            // thumb by one pixel, or by two with Shift.
            thumbX_ += dx * dragScale_ * factor;
        } else {
            thumbY_ += dy * dragScale_ * factor;
        }
        // The accumulator is not held in the track: overshoot past an end
        // has to be wound back before the thumb moves again.
        wanted = valueAt(std::trunc(along(thumbX_, thumbY_)));
        hideDragCursor();
    }
    if (parameter_ != nullptr && wanted != value_) {
        setNormalized(wanted);
        refresh();
    }
}

void Slider::mouseUp(WindowContext* ctx, Point)
{
    const Point centre = thumbCentre(value_);
    if (ctx != nullptr) {
        // Adds the saved offsets to the thumb's present centre: with a shift of 500 and a grab
        // offset of 4, a centre now at 130 puts the pointer at screen x 634.
        ctx->setCursorPos(
            Point{centre.x + cursorOffset_.x + grabOffset_.x, centre.y + cursorOffset_.y + grabOffset_.y});
    }
    showDragCursor();
}

bool Slider::syncFromParameters()
{
    if (parameter_ == nullptr) {
        return false;
    }
    const double current = parameter_->getNormalized();
    // 0.5001 and 0.5004 both give 500, so such a change reports false and leaves the old copy in
    // place.
    if (thousandths(current) == thousandths(value_)) {
        return false;
    }
    value_ = current;
    return true;
}

} // namespace VY
