/*
 * Turns the owner's scroll position into a thumb on a track, and a dragged thumb back into a
 * scroll position. The bar stores no position: it asks the owner each time, and a drag writes
 * through the owner's setScrollY. setRange must run after a change of bar, content or view size,
 * since it sets the thumb length and track ends that drawing, hit testing and dragging share. The
 * pane state ties the rest together, choosing the colours and deciding whether a drag is under
 * way.
 */
#include "toolkit/controls/panes/ScrollBar.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/panes/ScrollPane.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/VectorPath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kGrey = 0xFF808080u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr double kThumbCapRadius = 5.0;
/// The track is the bar less 12 pixels; the thumb centre runs from
/// thumb / 2 + 3 below the top to thumb / 2 + 4 above the bottom.
constexpr int kTrackInset = 12;
constexpr int kStartInset = 3;
constexpr int kEndInset = 4;

/// Clears `image` to width x height and writes the coverage of a rounded
/// rectangle over all of it into the alpha bytes.
void makeCap(ImageBuffer& image, int width, int height, double radius)
{
    // Allocation comes before the size check, so a bar too narrow for a cap still replaces the old
    // image, and only the path work is skipped.
    image.allocate(width, height, false);
    if (width < 1 || height < 1) {
        return;
    }
    pathRoundedRectSides(Rect{0, 0, width, height}, radius, true, true);
    rasterizePath(width, height, 0.0);
    image.fillShape(0, 256, true, nullptr);
}

} // namespace

ScrollBar::ScrollBar(ScrollPane* owner, const Rect& frame) : ControlPane(owner, frame), owner_(owner)
{
    resetColours();
    buildCaps(frame.width());
}

ScrollBar::~ScrollBar() = default;

void ScrollBar::resetColours()
{
    trackColours_ = ColourTable{};
    thumbColours_ = ColourTable{};
    // These are the pairs colourPairIndex can return; the other entries stay zero.
    for (const std::size_t pair : {0u, 1u, 3u}) {
        trackColours_[pair] = {kBlack, kBlack};
    }
    thumbColours_[0] = {kBlack, kBlack};
    thumbColours_[1] = {kGrey, kGrey};
    thumbColours_[3] = {kWhite, kWhite};
}

// For a bar 12 wide, each image has 26 rows: 0-12 for the top end and 13-25 for the bottom end.
// The thumb is two pixels narrower, matching thumbRect. draw cuts the images by the current frame
// width, so that width must stay the one used here.
void ScrollBar::buildCaps(int width)
{
    // Each cap image holds both ends of a capsule: w + 1 rows each.
    makeCap(trackCap_, width, 2 * width + 2, capRadius_);
    makeCap(thumbCap_, width - 2, 2 * width + 2, kThumbCapRadius);
}

int ScrollBar::position() const noexcept
{
    return owner_ != nullptr ? owner_->scrollY() : 0;
}

int ScrollBar::maximum() const noexcept
{
    return owner_ != nullptr ? owner_->maxScrollY() : 0;
}

void ScrollBar::setRange(int contentLength, int viewLength)
{
    const int length = frame().height();
    const int track = length - kTrackInset;
    if (contentLength > 0 && viewLength < contentLength && track > 0) {
        // A range update in the middle of a drag must not end it, so the dragging state is kept.
        if (getState() != kDraggingState) {
            setState(kNormal);
        }
        // A bar of 212 has a track of 200; with view 100 and content 400 the thumb is 50 long, and
        // its centre runs from 28 to 183. The product is taken in 64 bits because length times
        // track can exceed an int.
        const std::int64_t share = std::int64_t{std::max(viewLength, 0)} * track / contentLength;
        // Never longer than the track, even when the track is shorter than
        // the 30-pixel minimum.
        thumbLength_ = static_cast<int>(std::min<std::int64_t>(track, std::max<std::int64_t>(kMinThumbLength, share)));
        const int x = frame().width() / 2;
        trackStart_ = Point{x, thumbLength_ / 2 + kStartInset};
        trackEnd_ = Point{x, length - thumbLength_ / 2 - kEndInset};
        return;
    }
    // This also ends a drag in progress, as mouseDragged works only in the dragging state.
    setState(kDisabled);
    thumbLength_ = kMinThumbLength;
    trackStart_ = Point{};
    trackEnd_ = Point{};
}

Point ScrollBar::thumbCentre(int position) const
{
    const int m = maximum();
    if (m < 1) {
        return trackStart_;
    }
    // With a track from 28 to 183 and a maximum of 300, position 150 gives 155 * 0.5 = 77.5,
    // rounded to 78, so the centre is at 106. Positions outside the range are held to the ends.
    const double f = static_cast<double>(std::clamp(position, 0, m)) / m;
    auto along = [f](int start, int end) {
        return static_cast<int>(start + std::lround((static_cast<double>(end) - start) * f));
    };
    return Point{along(trackStart_.x, trackEnd_.x), along(trackStart_.y, trackEnd_.y)};
}

Rect ScrollBar::thumbRect(int position) const
{
    const Point c = thumbCentre(position);
    const int top = c.y - thumbLength_ / 2;
    return Rect{1, top, frame().width() - 1, top + thumbLength_};
}

std::size_t ScrollBar::colourPairIndex() const noexcept
{
    const int state = getState();
    if (state == kDisabled) {
        return 0;
    }
    return state == kDraggingState ? 3 : 1;
}

void ScrollBar::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr || maximum() < 1) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    const int w = frame().width();
    const int h = frame().height();
    const int half = w + 1;
    const std::size_t pair = colourPairIndex();

    // Track: a capsule of the track colour.
    const std::uint32_t trackColour = trackColours_[pair][1] | 0xFF000000u;
    Rect whole = trackCap_.bounds();
    trackCap_.setRectRGB(whole, trackColour);
    Rect top{0, 0, w, half};
    trackCap_.compositeTo(top, *buffer, map.x(0), map.y(0), 256, &map.clip);
    // The plain part between the two ends: for a bar 12 wide and 212 high, rows 13 to 198.
    Rect middle = map.toBuffer(Rect{0, half, w, h - half});
    buffer->fillRect(middle, trackColour, 256, &map.clip);
    Rect bottom{0, half, w, 2 * half};
    trackCap_.compositeTo(bottom, *buffer, map.x(0), map.y(h - half), 256, &map.clip);

    // Thumb: the same shape in a gradient across the bar.
    const Gradient gradient{thumbColours_[pair][0], thumbColours_[pair][1], true, false};
    whole = thumbCap_.bounds();
    // Caps and middle use the same gradient over the same width, so their colours meet without a
    // seam.
    thumbCap_.fillGradientH(whole, gradient, nullptr);
    const Rect thumb = thumbRect(position());
    Rect thumbTop{0, 0, w - 2, half};
    thumbCap_.compositeTo(thumbTop, *buffer, map.x(thumb.left), map.y(thumb.top), 256, &map.clip);
    buffer->fillGradientH(map.toBuffer(Rect{thumb.left, thumb.top + half, thumb.right, thumb.bottom - half}), gradient,
                          &map.clip);
    Rect thumbBottom{0, half, w - 2, 2 * half};
    thumbCap_.compositeTo(thumbBottom, *buffer, map.x(thumb.left), map.y(std::int64_t{thumb.bottom} - half), 256,
                          &map.clip);
}

void ScrollBar::mouseDown(WindowContext* ctx, Point local)
{
    const Rect thumb = thumbRect(position());
    if (local.x < thumb.left || local.x >= thumb.right || local.y < thumb.top || local.y >= thumb.bottom) {
        return; // no paging
    }
    const Point c = thumbCentre(position());
    // Remembers where on the thumb the press fell, so the thumb does not jump to centre itself
    // under the pointer.
    grabOffset_ = Point{local.x - c.x, local.y - c.y};
    if (getState() == kNormal) {
        setState(kDraggingState);
        setNeedsRedraw(true);
    }
    mouseDragged(ctx, local);
}

void ScrollBar::mouseDragged(WindowContext*, Point local)
{
    if (getState() != kDraggingState || owner_ == nullptr) {
        return;
    }
    const int m = maximum();
    const double g = static_cast<double>(local.y) - grabOffset_.y;
    const double span = static_cast<double>(trackEnd_.y) - trackStart_.y;
    const double quotient = span != 0.0 ? (g - trackStart_.y) / span : 0.0;
    // On a track from 28 to 183 with maximum 300, a centre at 59 is 31/155 of the way and gives
    // position 60. Holding the value in range before the cast keeps a far-off pointer from
    // overflowing the int.
    const double wanted = std::clamp(std::trunc(m * quotient + 0.5), 0.0, static_cast<double>(m));
    const int position = static_cast<int>(wanted);
    if (position != owner_->scrollY()) {
        // Nothing may touch this bar after the call: setScrollY redraws at once and itself allows
        // for the pane being destroyed meanwhile.
        owner_->setScrollY(position);
    }
}

// If setRange disabled the bar during the drag, the release leaves it disabled.
void ScrollBar::mouseUp(WindowContext*, Point)
{
    if (getState() == kDraggingState) {
        setState(kNormal);
        setNeedsRedraw(true);
    }
}
