#pragma once

#include "toolkit/graphics/Bezier3.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/Control.h"
#include "toolkit/params/Notification.h"

#include <cstdint>

namespace VY {

class ColorParam;
template <typename T>
class NumericParamImpl;

/// The toolkit's colour control: a round control editing a colour
/// parameter as hue, saturation and brightness. A colour disc (hue by
/// angle, saturation by radius) with a marker; a hue band around it with a
/// hue handle; a brightness arc (black to white) on the right and a
/// saturation arc (full colour to grey) on the left, each with a handle.
///
/// Angles run counter-clockwise from the positive x axis with y pointing
/// up. The hue h lies at 103 degrees + h x 360 degrees. The marker's radius
/// is the saturation position p; the colour's HSV saturation is p^2.7.
///
/// Drags run with the pointer hidden: the marker and hue handle follow a
/// tenth of the pointer's movement (Ctrl: the pointer itself), the arcs
/// change by 0.001 per pixel in the dominant direction (right and up
/// increase). Double clicks reset.
///
/// The owner sets `colorParam` and the channels `red`, `green` and `blue`
/// (none owned), then calls syncFromParameters; wheel and parameters stay
/// in step through parameter-changed notifications, recognised by their
/// exact keys.
class ColorWheel : public Control, public NotificationVisitor, public NotificationListener {
public:
    static constexpr const char* kClassId = "com.vy.control.colorwheel";

    /// Hit-test regions.
    enum Region : int {
        kOutside = 0,
        kHueHandle = 1,
        kSaturationHandle = 2,
        kValueHandle = 3,
        kMarker = 4,
        kDisc = 5,
        kHueBand = 6,
        kValueArc = 7,
        kSaturationArc = 8,
    };

    /// Cursor codes answered by mouseHover.
    static constexpr int kArcCursor = 17;
    static constexpr int kMoveCursor = 8;

    /// Hue 0, saturation position 0.5, brightness 0.75; builds the shared
    /// wheel image at this wheel's size when it is empty; registers with the
    /// notification centre.
    explicit ColorWheel(const Rect& frame);
    /// Leaves the notification centre.
    ~ColorWheel() override;

    const char* getClassId() const override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// hitTest != 0: the square's corners and the gaps between the arcs let
    /// presses through to the parent.
    bool containsPoint(Point local) const override;
    void mouseDown(WindowContext* ctx, Point local) override;
    void mouseDragged(WindowContext* ctx, Point local) override;
    void mouseUp(WindowContext* ctx, Point local) override;
    /// 17 over the arcs and their handles, 8 over the disc, marker and hue
    /// band, 0 elsewhere.
    int mouseHover(WindowContext* ctx, Point local, const Modifiers& mods) override;
    /// Takes hue, saturation and brightness from the colour parameter and
    /// fills the channels; true when the wheel changed.
    bool syncFromParameters() override;

    void onNotification(Notification& notification) override;
    using NotificationVisitor::visit;
    void visit(ParamChangedNotification& notification) override;
    /// The colour parameter changed: the wheel follows. A channel changed:
    /// its byte of the colour is replaced.
    virtual void onParamChanged(ParamChangedNotification& notification);

    /// The region under a local point (see Region).
    int hitTest(Point local) const;
    /// The marker's pixel, local coordinates.
    Point markerPosition() const;
    /// Writes the wheel's colour into the colour parameter and the channels.
    void applyToParameters();

    /// The image every wheel composites first: disc, value arc, colour disc
    /// and hue ticks, built once at the first wheel's size.
    static const ImageBuffer& wheelImage();

    float hue() const noexcept { return hue_; }
    float saturationPosition() const noexcept { return saturationPosition_; }
    float brightness() const noexcept { return brightness_; }
    int activeRegion() const noexcept { return activeRegion_; }
    std::uint32_t lastColour() const noexcept { return lastColour_; }

    // Geometry of this wheel (pixels, local coordinates).

    /// The centre: (W / 2, H / 2).
    PathPoint centre() const;
    /// The outer radius d = W - 1 - W / 2.
    double outerRadius() const;
    /// The colour disc's radius R = d - 22.
    double discRadius() const;
    /// Angles (degrees) of the handles.
    double hueAngle() const;
    double brightnessAngle() const;
    double saturationAngle() const;

    /// Not owned; set by the owner.
    ColorParam* colorParam = nullptr;
    NumericParamImpl<std::int16_t>* red = nullptr;
    NumericParamImpl<std::int16_t>* green = nullptr;
    NumericParamImpl<std::int16_t>* blue = nullptr;
    std::uint32_t markerColour = 0xFFFFFFFFu;
    /// The scale of pointer movement in fine drags.
    double fineFactor = 0.1;

private:
    static void buildWheelImage(int width, int height);

    /// The handle's point relative to the centre for an angle (degrees) and
    /// radius (y down).
    PathPoint handlePoint(double angleDegrees, double radius) const;
    /// The final handle point of the active region, relative to the centre.
    PathPoint regionHandle() const;
    /// The hue of a direction (x right, y down) around the centre.
    double hueOf(double x, double y) const;
    /// Limits, stores and writes the parameters when anything changed, then
    /// redraws. False when the wheel was destroyed meanwhile.
    bool commit(double hue, double saturation, double brightness);
    /// Moves the system pointer to the anchor plus an offset.
    void warpCursor(WindowContext* ctx, double x, double y);

    float hue_ = 0.0f;
    float saturationPosition_ = 0.5f;
    float brightness_ = 0.75f;
    int activeRegion_ = kOutside;
    Point grab_;
    Point anchor_;
    float handleX_ = 0.0f;
    float handleY_ = 0.0f;
    bool skipNextMove_ = false;
    std::uint32_t lastColour_ = 0;
};

} // namespace VY
