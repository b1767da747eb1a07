/*
 * Draws and edits a colour as hue, saturation position and brightness: a disc with a marker, a hue
 * band around it and two arcs outside that. A press picks a region through hitTest, a drag
 * computes new values from the pointer or its movement, and both end in commit, which clamps,
 * stores, writes the parameters and redraws. In the other direction onParamChanged reloads the
 * wheel or merges an edited channel into the colour. lastColour_ keeps the wheel's own writes from
 * being read back. Angles run counter-clockwise with y up, while pixel offsets have y down.
 */
#include "toolkit/controls/color/ColorWheel.h"

#include "platform/KeyState.h"
#include "toolkit/base/WindowContext.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/color/AnnularSector.h"
#include "toolkit/controls/color/HsvColor.h"
#include "toolkit/controls/common/DragCursor.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/graphics/Rasterizer.h"
#include "toolkit/graphics/VectorPath.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/params/ColorParam.h"
#include "toolkit/params/NotificationCenter.h"
#include "toolkit/params/ParamChangedNotification.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace VY {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
/// Where hue 0 lies: 2 pi x 0.2861111111111111, that is 103 degrees.
constexpr double kHueZeroDegrees = 360.0 * 0.2861111111111111;
/// The value arc spans 0.66 pi on each side of 0; its handle runs 2.7
/// degrees inside each end.
constexpr double kValueArcDegrees = 118.8;
constexpr double kValueHandleStart = -116.1;
constexpr double kValueHandleSpan = 232.2;
/// The saturation arc spans from 0.70 pi through 180 degrees to -0.70 pi.
constexpr double kSaturationArcDegrees = 126.0;
// Position 0 stands at 231.3 degrees and position 1 at 231.3 - 102.6 = 128.7, so saturation grows
// clockwise.
constexpr double kSaturationHandleStart = 231.3;
constexpr double kSaturationHandleSpan = 102.6;
/// Hit-test tolerances (degrees).
constexpr double kValueArcReach = 120.6;
// Both reaches go 1.8 degrees past the drawn ends of their arcs and leave a gap from 120.6 to
// 124.2 that hits neither.
constexpr double kSaturationArcReach = 124.2;
constexpr double kHueHandleReach = 12.6;
constexpr double kArcHandleReach = 7.2;
/// Half the width of the sectors drawn as handles (degrees).
constexpr double kHueHandleHalf = 5.4;
constexpr double kArcHandleHalf = 1.35;
/// Pixels around the marker that hit it.
constexpr int kMarkerReach = 6;
constexpr int kMarkerRadius = 3;
/// Arc change per pixel of drag.
constexpr double kArcStep = 0.001;
// applyToParameters raises the position to this power, which gives weak saturations more room:
// position 0.5 becomes about 0.154. syncFromParameters undoes it with 10/27 = 1/2.7, so the two
// must change together.
constexpr double kSaturationExponent = 2.7;

// The alpha byte is 0, so the image starts transparent and the round body appears where
// buildWheelImage raises the alpha.
constexpr std::uint32_t kWheelGrey = 0x00262626u;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kPressedOutline = 0xFF333333u;

/// An angle difference (degrees) taken into (-180, 180], so that angles on
/// either side of the +-180 degree seam lie close together.
double angleDifference(double a, double b)
{
    // fmod leaves a value between -360 and 360, so one step of 360 is enough: 179 and -179 differ
    // by 358, which becomes -2.
    double d = std::fmod(a - b, 360.0);
    if (d <= -180.0) {
        d += 360.0;
    } else if (d > 180.0) {
        d -= 360.0;
    }
    return d;
}

bool ctrlIsDown()
{
    return (platform::getAsyncKeyState(platform::kVkControl) & platform::kKeyDownBit) != 0;
}

int roundedInt(double x)
{
    return static_cast<int>(std::clamp(std::trunc(x + (x < 0.0 ? -0.5 : 0.5)), -2147483648.0, 2147483647.0));
}

// One image for the whole process. The constructor builds it while its width is still 0, so the
// first wheel with a positive size sets the dimensions that later wheels draw.
ImageBuffer& wheelImageStorage()
{
    static ImageBuffer image;
    return image;
}

PolarCorner polar(double radius, double degrees)
{
    return PolarCorner{radius, degrees * kDegree};
}

} // namespace

ColorWheel::ColorWheel(const Rect& frame) : Control(frame)
{
    if (wheelImageStorage().width() == 0) {
        buildWheelImage(frame.width(), frame.height());
    }
    NotificationCenter::instance().addListener(this);
}

ColorWheel::~ColorWheel()
{
    NotificationCenter::instance().removeListener(this);
}

const char* ColorWheel::getClassId() const
{
    return kClassId;
}

const ImageBuffer& ColorWheel::wheelImage()
{
    return wheelImageStorage();
}

PathPoint ColorWheel::centre() const
{
    return PathPoint{static_cast<double>(frame().width() / 2), static_cast<double>(frame().height() / 2)};
}

// The distance from the centre column to the last one: a width of 100 gives 100 - 1 - 50 = 49. The
// other radii are measured inward from here: the disc ends 22 pixels in, the hue band fills 22 to
// 14 and the arcs 14 to 3.
double ColorWheel::outerRadius() const
{
    const int w = frame().width();
    return static_cast<double>(w - 1 - w / 2);
}

double ColorWheel::discRadius() const
{
    return outerRadius() - 22.0;
}

double ColorWheel::hueAngle() const
{
    return kHueZeroDegrees + static_cast<double>(hue_) * 360.0;
}

double ColorWheel::brightnessAngle() const
{
    return kValueHandleStart + static_cast<double>(brightness_) * kValueHandleSpan;
}

double ColorWheel::saturationAngle() const
{
    return angleDifference(kSaturationHandleStart - kSaturationHandleSpan * static_cast<double>(saturationPosition_),
                           0.0);
}

// Paints what does not depend on the chosen colour, so that draw can composite it instead of
// computing a hue and saturation per pixel on each redraw. An empty size leaves the image as it
// was, and draw skips an image of width 0.
void ColorWheel::buildWheelImage(int width, int height)
{
    if (width < 1 || height < 1) {
        return;
    }
    ImageBuffer& image = wheelImageStorage();
    image.allocate(width, height, false);
    image.fill(kWheelGrey);
    ImageBuffer disc;
    disc.allocate(width, height, false);
    const PathPoint c{static_cast<double>(width / 2), static_cast<double>(height / 2)};
    const double d = width - 1 - width / 2;
    const double r = d - 22.0;
    Rect dirty;
    // The dark round body, in the alpha only.
    fillAnnularSector(dirty, c, polar(0.0, 0.0), polar(d, 0.0), nullptr, image, 0, 256, nullptr, true);
    // The brightness arc, black at its lower end to white at its upper.
    const SectorGradient value{kBlack, kWhite, 1.0, 1.0, SectorGradient::kAngular, SectorGradient::kNone};
    fillAnnularSector(dirty, c, polar(d - 14.0, -kValueArcDegrees), polar(d - 3.0, kValueArcDegrees), &value, image, 0,
                      256, nullptr, false);
    // The colour disc: hue by angle, the saturation position by radius.
    fillAnnularSector(dirty, c, polar(0.0, 0.0), polar(r, 0.0), nullptr, disc, 0, 256, nullptr, true);
    // The alpha-only fill above left the coverage in the disc's alpha. This loop writes just the
    // three colour bytes, blue first, so the smooth edge survives into the compositing.
    if (r > 0.0) {
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                std::uint8_t* const pixel = disc.pixelAt(column, row);
                if (pixel[3] == 0) {
                    continue;
                }
                const double x = (column - c.x) / r;
                const double y = -(row - c.y) / r;
                // atan2 gives -180 to 180, so h lies between about -0.79 and 0.21 and one added
                // turn brings it into range.
                double h = (std::atan2(y, x) / kDegree - kHueZeroDegrees) / 360.0;
                if (h < 0.0) {
                    h += 1.0;
                }
                const double s = std::min(1.0, std::sqrt(x * x + y * y));
                const std::uint32_t rgb = packColor(hsvToRgb(static_cast<float>(h), static_cast<float>(s), 1.0f));
                pixel[0] = static_cast<std::uint8_t>(rgb);
                pixel[1] = static_cast<std::uint8_t>(rgb >> 8);
                pixel[2] = static_cast<std::uint8_t>(rgb >> 16);
            }
        }
    }
    Rect whole{0, 0, width, height};
    disc.compositeTo(whole, image, 0, 0, 256, nullptr);
    // Six ticks on the hue band's inner edge, one every 60 degrees of hue.
    for (int k = 0; k < 6; ++k) {
        // The ticks cover the outer 3 pixels of the disc, so they must come after the disc is
        // composited.
        const double angle = kHueZeroDegrees + k * 60.0;
        fillAnnularSector(dirty, c, polar(d - 25.0, angle - 0.9), polar(d - 22.0, angle + 0.9), nullptr, image,
                          kBlack, 256, nullptr, false);
    }
}

void ColorWheel::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    const Point origin = map.toBuffer(Point{0, 0});
    const int alpha = isEnabled() ? 256 : 100;
    const ImageBuffer& image = wheelImage();
    if (image.width() > 0) {
        Rect whole{0, 0, image.width(), image.height()};
        image.compositeTo(whole, *buffer, origin.x, origin.y, alpha, &map.clip);
    }
    const PathPoint local = centre();
    const PathPoint c{origin.x + local.x, origin.y + local.y};
    const double d = outerRadius();
    Rect dirty;

    // The saturation arc is drawn afresh because its end colours follow hue and brightness: full
    // saturation at 126 degrees and grey at -126, on the same sides as the handle's positions 1
    // and 0.
    const float b = brightness_;
    const std::uint32_t full = b > 0.0f ? packColor(hsvToRgb(hue_, 1.0f, b)) : kBlack;
    const std::uint32_t grey = b > 0.0f ? packColor(hsvToRgb(hue_, 0.0f, b)) : kBlack;
    const SectorGradient saturation{full, grey, 1.0, 1.0, SectorGradient::kAngular, SectorGradient::kNone};
    fillAnnularSector(dirty, c, polar(d - 14.0, kSaturationArcDegrees), polar(d - 3.0, -kSaturationArcDegrees),
                      &saturation, *buffer, 0, alpha, &map.clip, false);

    const double hueDegrees = hueAngle();
    fillAnnularSector(dirty, c, polar(d - 21.0, hueDegrees - kHueHandleHalf),
                      polar(d - 15.0, hueDegrees + kHueHandleHalf), nullptr, *buffer,
                      packColor(hsvToRgb(hue_, 1.0f, 1.0f)), alpha, &map.clip, false);

    const Point marker = map.toBuffer(markerPosition());
    const Rect ring{marker.x - kMarkerRadius, marker.y - kMarkerRadius, marker.x + kMarkerRadius,
                    marker.y + kMarkerRadius};
    pathOval(ring);
    rasterizePath(buffer->width(), buffer->height(), 0.0);
    if (globalRasterizer().contourCount() > 0) {
        buffer->fillShape(markerColour, alpha, false, &map.clip);
    }
    pathOval(ring);
    rasterizePath(buffer->width(), buffer->height(), 1.0);
    if (globalRasterizer().contourCount() > 0) {
        buffer->fillShape(getTrackingMode() == kTrackDrag ? kPressedOutline : kBlack, alpha, false, &map.clip);
    }

    // The arc beneath runs from black to white, so the handle is white on the dark half and black
    // from 0.49 up.
    const double valueDegrees = brightnessAngle();
    fillAnnularSector(dirty, c, polar(d - 14.0, valueDegrees - kArcHandleHalf),
                      polar(d - 3.0, valueDegrees + kArcHandleHalf), nullptr, *buffer, b < 0.49f ? kWhite : kBlack,
                      alpha, &map.clip, false);
    const double saturationDegrees = saturationAngle();
    fillAnnularSector(dirty, c, polar(d - 14.0, saturationDegrees - kArcHandleHalf),
                      polar(d - 3.0, saturationDegrees + kArcHandleHalf), nullptr, *buffer, kWhite, alpha, &map.clip,
                      false);
}

// Takes the position as radius and the hue as angle. In a 100 x 100 frame, hue 0 and position 1
// give a reach of 27 at 103 degrees, cosine -0.225 and sine 0.974, so the marker lands at (44,
// 24). The added 0.5 makes the truncation round to the nearest pixel.
Point ColorWheel::markerPosition() const
{
    const double a = hueAngle() * kDegree;
    const double reach = static_cast<double>(saturationPosition_) * discRadius();
    const int w = frame().width();
    const int h = frame().height();
    return Point{static_cast<std::int32_t>(std::trunc(std::cos(a) * reach + w / 2 + 0.5)),
                 static_cast<std::int32_t>(std::trunc(h / 2 - std::sin(a) * reach + 0.5))};
}

// Answers an offset from the centre with y down, not a local point: the drag code adds it to
// anchor_, the centre's place on the screen.
PathPoint ColorWheel::handlePoint(double angleDegrees, double radius) const
{
    const double a = angleDegrees * kDegree;
    return PathPoint{std::cos(a) * radius, -std::sin(a) * radius};
}

// The order matters: the marker lies over the disc, so its box is tested first. After that the
// distance separates disc, band and arcs, for a width of 100 at 27, 35 and 46 pixels, and the
// angle then decides between a handle and the track it runs on.
int ColorWheel::hitTest(Point local) const
{
    const Point marker = markerPosition();
    if (local.x >= marker.x - kMarkerReach && local.x < marker.x + kMarkerReach && local.y >= marker.y - kMarkerReach &&
        local.y < marker.y + kMarkerReach) {
        return kMarker;
    }
    const PathPoint c = centre();
    const double dx = local.x - c.x;
    const double dy = c.y - local.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double theta = std::atan2(dy, dx) / kDegree;
    const double d = outerRadius();
    if (distance <= discRadius()) {
        return kDisc;
    }
    if (distance < d - 14.0) {
        return std::fabs(angleDifference(theta, hueAngle())) <= kHueHandleReach ? kHueHandle : kHueBand;
    }
    if (distance > d - 3.0) {
        return kOutside;
    }
    if (theta >= -kValueArcReach && theta <= kValueArcReach) {
        return std::fabs(angleDifference(theta, brightnessAngle())) <= kArcHandleReach ? kValueHandle : kValueArc;
    }
    // This arc crosses the 180 degree seam, so in atan2's values it is two ranges, one at each
    // end.
    if (theta >= kSaturationArcReach || theta <= -kSaturationArcReach) {
        return std::fabs(angleDifference(theta, saturationAngle())) <= kArcHandleReach ? kSaturationHandle
                                                                                       : kSaturationArc;
    }
    return kOutside;
}

bool ColorWheel::containsPoint(Point local) const
{
    return hitTest(local) != kOutside;
}

int ColorWheel::mouseHover(WindowContext*, Point local, const Modifiers&)
{
    switch (hitTest(local)) {
    case kSaturationHandle:
    case kValueHandle:
    case kValueArc:
    case kSaturationArc:
        return kArcCursor;
    case kHueHandle:
    case kMarker:
    case kDisc:
    case kHueBand:
        return kMoveCursor;
    default:
        return 0;
    }
}

// Takes an offset from the centre with y down. Straight up is 90 degrees: (90 - 103) / 360 is
// negative and wraps to about 0.964.
double ColorWheel::hueOf(double x, double y) const
{
    const double r = discRadius();
    double h = (std::atan2(-y / r, x / r) / kDegree - kHueZeroDegrees) / 360.0;
    if (h < 0.0) {
        h += 1.0;
    }
    return h;
}

// Where the pointer reappears after a drag, as an offset from the centre: 18 pixels inward is the
// middle of the hue band, 8.5 the middle of the arcs.
PathPoint ColorWheel::regionHandle() const
{
    switch (activeRegion_) {
    case kHueHandle:
    case kHueBand:
        return handlePoint(hueAngle(), outerRadius() - 18.0);
    case kMarker:
    case kDisc: {
        const Point marker = markerPosition();
        const PathPoint c = centre();
        return PathPoint{marker.x - c.x, marker.y - c.y};
    }
    case kSaturationHandle:
    case kSaturationArc:
        return handlePoint(saturationAngle(), outerRadius() - 8.5);
    default:
        return handlePoint(brightnessAngle(), outerRadius() - 8.5);
    }
}

void ColorWheel::warpCursor(WindowContext* ctx, double x, double y)
{
    if (ctx != nullptr) {
        ctx->setCursorPos(Point{roundedInt(anchor_.x + x), roundedInt(anchor_.y + y)});
    }
}

// Presses and drags change the wheel through here. Because of the limits, a reset to saturation 0
// or brightness 1 is stored as 0.01 or 0.999. Writing the parameters can run listeners that
// destroy the wheel, hence the check before members are touched again; false tells the caller that
// the wheel is gone.
bool ColorWheel::commit(double hue, double saturation, double brightness)
{
    const auto h = static_cast<float>(hue);
    const auto s = static_cast<float>(std::clamp(saturation, 0.01, 0.99));
    const auto b = static_cast<float>(std::clamp(brightness, 0.001, 0.999));
    const PaneRef<ColorWheel> self(this);
    if (h != hue_ || s != saturationPosition_ || b != brightness_) {
        hue_ = h;
        saturationPosition_ = s;
        brightness_ = b;
        applyToParameters();
        if (!self.alive()) {
            return false;
        }
    }
    setNeedsRedraw(true);
    redrawNow();
    return self.alive();
}

// Finds the region, prepares the drag and works out the first values. A press on a handle or the
// marker keeps the values until the pointer moves, while one on the disc, the band or an arc jumps
// to the pointer. A double click on the marker, a handle or an arc resets instead of grabbing; on
// the disc and the band it acts as a plain press.
void ColorWheel::mouseDown(WindowContext* ctx, Point local)
{
    grab_ = Point{};
    activeRegion_ = hitTest(local);
    const PathPoint c = centre();
    const double px = local.x - c.x;
    const double py = local.y - c.y;
    Point screen;
    if (ctx != nullptr) {
        ctx->getCursorPos(screen);
    }
    double h = hue_;
    double s = saturationPosition_;
    double b = brightness_;
    const bool reset = wasDoubleClick();
    // A drag of a handle keeps the pointer's offset from it (grab); every
    // drag measures from the anchor, the screen position of the centre.
    auto grabHandle = [&](PathPoint handle) {
        handleX_ = static_cast<float>(handle.x);
        handleY_ = static_cast<float>(handle.y);
        grab_ = Point{static_cast<std::int32_t>(std::trunc(px - handle.x)),
                      static_cast<std::int32_t>(std::trunc(py - handle.y))};
        // Taking handle and grab off the pointer's screen position leaves the centre's: pointer x
        // 500, handle 10 and grab 2 give 488.
        anchor_ = Point{roundedInt(screen.x - handle.x - grab_.x), roundedInt(screen.y - handle.y - grab_.y)};
        hideDragCursor();
    };
    auto grabPointer = [&] { grabHandle(PathPoint{px, py}); };
    const double theta = std::atan2(-py, px) / kDegree;
    switch (activeRegion_) {
    case kHueHandle:
        if (reset) {
            h = 0.0;
        } else {
            grabHandle(handlePoint(hueAngle(), outerRadius() - 18.0));
        }
        break;
    case kMarker:
        if (reset) {
            h = 0.0;
            s = 0.0;
            b = 1.0;
        } else {
            const Point marker = markerPosition();
            grabHandle(PathPoint{marker.x - c.x, marker.y - c.y});
        }
        break;
    case kSaturationHandle:
    case kSaturationArc:
        if (reset) {
            s = 0.0;
        } else {
            grabPointer();
            if (activeRegion_ == kSaturationArc) {
                // Moves atan2's negative half to 180 to 360, where the arc is one unbroken range:
                // theta 180 gives (231.3 - 180) / 102.6 = 0.5.
                const double turned = theta < 0.0 ? theta + 360.0 : theta;
                s = std::clamp((kSaturationHandleStart - turned) / kSaturationHandleSpan, 0.0, 1.0);
            }
        }
        break;
    case kValueHandle:
    case kValueArc:
        if (reset) {
            b = 1.0;
        } else {
            grabPointer();
            if (activeRegion_ == kValueArc) {
                b = std::clamp((theta - kValueHandleStart) / kValueHandleSpan, 0.0, 1.0);
            }
        }
        break;
    case kDisc:
        grabPointer();
        h = hueOf(px, py);
        s = std::min(1.0, std::sqrt(px * px + py * py) / discRadius());
        break;
    case kHueBand:
        grabPointer();
        h = hueOf(px, py);
        break;
    default:
        break;
    }
    if (reset && activeRegion_ != kOutside && activeRegion_ != kDisc && activeRegion_ != kHueBand) {
        // A double click resets and ends the press: no drag, no release.
        endTracking();
        // Otherwise mouseUp would warp the pointer and show a cursor that no grab has hidden.
        activeRegion_ = kOutside;
    }
    commit(h, s, b);
}

// Works in two modes. Without Ctrl the movement times fineFactor is added to the handle's
// position, kept as floats so that fractions add up, and the pointer is warped to match. With Ctrl
// the hue, marker and disc regions follow the pointer itself. The arcs use the movement in either
// mode.
void ColorWheel::mouseDragged(WindowContext* ctx, Point local)
{
    if (skipNextMove_) {
        skipNextMove_ = false; // the move the wheel's own pointer warp caused
        return;
    }
    float dx = 0.0f;
    float dy = 0.0f;
    if (TopControlPane* const root = topPane()) {
        root->getLastMouseDelta(dx, dy);
    }
    if (dx == 0.0f && dy == 0.0f) {
        return;
    }
    const PathPoint c = centre();
    const bool follow = ctrlIsDown();
    double h = hue_;
    double s = saturationPosition_;
    double b = brightness_;
    // Up and right increase the arcs, whichever direction dominates.
    const double m = std::fabs(dx) > std::fabs(dy) ? dx : -dy;
    switch (activeRegion_) {
    case kHueHandle:
    case kHueBand:
        if (follow) {
            h = hueOf(local.x - grab_.x - c.x, local.y - grab_.y - c.y);
        } else {
            h = hueOf(handleX_ + dx * fineFactor, handleY_ + dy * fineFactor);
            // Back onto the band at the new hue.
            const PathPoint handle =
                handlePoint(kHueZeroDegrees + h * 360.0, outerRadius() - 18.0);
            handleX_ = static_cast<float>(handle.x);
            handleY_ = static_cast<float>(handle.y);
            skipNextMove_ = true;
            warpCursor(ctx, static_cast<double>(handleX_) + grab_.x, static_cast<double>(handleY_) + grab_.y);
        }
        break;
    case kMarker:
    case kDisc: {
        double x = local.x - grab_.x - c.x;
        double y = local.y - grab_.y - c.y;
        if (!follow) {
            handleX_ = static_cast<float>(handleX_ + dx * fineFactor);
            handleY_ = static_cast<float>(handleY_ + dy * fineFactor);
            x = handleX_;
            y = handleY_;
            skipNextMove_ = true;
            warpCursor(ctx, static_cast<double>(handleX_) + grab_.x, static_cast<double>(handleY_) + grab_.y);
        }
        h = hueOf(x, y);
        s = std::min(1.0, std::sqrt(x * x + y * y) / discRadius());
        break;
    }
    case kSaturationHandle:
    case kSaturationArc:
        // With dx 10 and dy 3, m is 10 and adds 0.01; with dx 2 and dy -20 it is 20 and adds 0.02.
        // commit clamps the sum.
        s += m * kArcStep;
        skipNextMove_ = true;
        // handleX_ and handleY_ still hold the press point, so the pointer is pinned there and the
        // drag does not run out at the screen's edge.
        warpCursor(ctx, handleX_, handleY_);
        break;
    case kValueHandle:
    case kValueArc:
        b += m * kArcStep;
        skipNextMove_ = true;
        warpCursor(ctx, handleX_, handleY_);
        break;
    default:
        return;
    }
    commit(h, s, b);
}

void ColorWheel::mouseUp(WindowContext* ctx, Point)
{
    // Any region but kOutside means that mouseDown hid the cursor, so hiding and showing stay
    // paired.
    if (activeRegion_ != kOutside) {
        const PathPoint handle = regionHandle();
        const bool grabbed = activeRegion_ == kHueHandle || activeRegion_ == kMarker || activeRegion_ == kDisc ||
                             activeRegion_ == kHueBand;
        // An arc's handle has moved while the pointer stayed pinned, so the pointer is put onto
        // the handle; the other regions add the offset kept since the press.
        warpCursor(ctx, handle.x + (grabbed ? grab_.x : 0), handle.y + (grabbed ? grab_.y : 0));
        showDragCursor();
    }
    activeRegion_ = kOutside;
    skipNextMove_ = false;
    setNeedsRedraw(true);
    redrawNow();
}

void ColorWheel::applyToParameters()
{
    const double s = std::pow(static_cast<double>(saturationPosition_), kSaturationExponent);
    const float v = brightness_;
    const std::uint32_t rgb = (v > 0.0f ? packColor(hsvToRgb(hue_, static_cast<float>(s), v)) : kBlack) & 0x00FFFFFFu;
    // Set before setColor, so that the notification this write causes finds an equal colour in
    // onParamChanged. Otherwise the wheel would be reloaded from a colour rounded to bytes, which
    // can shift hue and position.
    lastColour_ = rgb;
    if (colorParam == nullptr) {
        return;
    }
    const PaneRef<ColorWheel> self(this);
    // The colour goes first: when a channel's change then comes back, its byte already matches the
    // colour and nothing more is written. In the other order a channel's change would write a mix
    // of old and new bytes.
    colorParam->setColor(rgb);
    NumericParamImpl<std::int16_t>* const channels[3] = {red, green, blue};
    for (int i = 0; i < 3 && self.alive(); ++i) {
        if (channels[i] != nullptr) {
            channels[i]->setValue(static_cast<double>((rgb >> (16 - 8 * i)) & 0xFFu));
        }
    }
}

// Loads the channels and the wheel from the colour. True means that the wheel's own values
// changed; false covers a missing parameter, equal values and a wheel destroyed while a channel
// was set.
bool ColorWheel::syncFromParameters()
{
    if (colorParam == nullptr) {
        return false;
    }
    const PaneRef<ColorWheel> self(this);
    const std::uint32_t colour = colorParam->getColor();
    NumericParamImpl<std::int16_t>* const channels[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        if (channels[i] != nullptr) {
            channels[i]->setValue(static_cast<double>((colour >> (16 - 8 * i)) & 0xFFu));
            if (!self.alive()) {
                return false;
            }
        }
    }
    const ColorTriple hsv = rgbToHsv(static_cast<float>((colour >> 16) & 0xFFu) / 255.0f,
                                     static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
                                     static_cast<float>(colour & 0xFFu) / 255.0f);
    // The inverse of the saturation position's 2.7th power.
    auto position = static_cast<float>(std::pow(static_cast<double>(hsv.b), 10.0 / 27.0));
    if (position < 0.01f) {
        position = 0.0f;
    }
    if (hsv.a == hue_ && position == saturationPosition_ && hsv.c == brightness_) {
        return false;
    }
    hue_ = hsv.a;
    saturationPosition_ = position;
    brightness_ = hsv.c;
    if (topPane() != nullptr) {
        setNeedsRedraw(true);
        redrawNow();
    }
    return true;
}

void ColorWheel::onNotification(Notification& notification)
{
    notification.accept(*this);
}

void ColorWheel::visit(ParamChangedNotification& notification)
{
    onParamChanged(notification);
}

void ColorWheel::onParamChanged(ParamChangedNotification& notification)
{
    const Param* const changed = notification.param();
    if (colorParam == nullptr || changed == nullptr) {
        return;
    }
    // Exact keys: another picker's channels end with the same words.
    if (std::strcmp(changed->id(), colorParam->id()) == 0) {
        const std::uint32_t colour = colorParam->getColor();
        if (colour != lastColour_) {
            lastColour_ = colour;
            syncFromParameters();
        }
        return;
    }
    NumericParamImpl<std::int16_t>* const channels[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        if (channels[i] == nullptr || std::strcmp(changed->id(), channels[i]->id()) != 0) {
            continue;
        }
        const int shift = 16 - 8 * i;
        const std::uint32_t colour = colorParam->getColor();
        const auto value = static_cast<std::uint32_t>(std::clamp<int>(channels[i]->value(), 0, 255));
        if (value != ((colour >> shift) & 0xFFu)) {
            // Replaces one byte and keeps the other two: green 255 in 0x102030 gives 0x10FF30. The
            // colour's own notification then reloads the wheel, since lastColour_ differs.
            colorParam->setColor((colour & ~(0xFFu << shift)) | value << shift);
        }
        return;
    }
}

} // namespace VY
