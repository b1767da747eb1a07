#include "toolkit/controls/ParamTestSupport.h"

#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/color/ColorPicker.h"
#include "toolkit/controls/color/ColorWheel.h"
#include "toolkit/controls/color/HsvColor.h"
#include "toolkit/controls/groups/ElementParamRow.h"
#include "toolkit/graphics/BlendTable.h"
#include "toolkit/params/ColorParam.h"

#include "toolkit/RecordingListener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using controls_testing::RootFixture;
using param_testing::HeldKeys;
using pane_testing::EventRecorder;

using Channel = VY::NumericParamImpl<std::int16_t>;

// Every wheel here is 100 x 100 (d 49, R 27, centre (50, 50)): the shared
// wheel image is built at the first wheel's size.

/// The local pixel at an angle (degrees) and radius around (50, 50).
Point polarPoint(double degrees, double radius)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return Point{static_cast<int>(std::lround(50.0 + std::cos(a) * radius)),
                 static_cast<int>(std::lround(50.0 - std::sin(a) * radius))};
}

std::uint32_t rgbOf(const VY::ColorTriple& c)
{
    return VY::packColor(c) & 0xFFFFFFu;
}

TEST(HsvColor, ConvertsBothWays)
{
    EXPECT_EQ(VY::rgbToHsv(1.0f, 0.0f, 0.0f), (VY::ColorTriple{0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(VY::rgbToHsv(0.0f, 0.0f, 1.0f), (VY::ColorTriple{4.0f / 6.0f, 1.0f, 1.0f}));
    EXPECT_EQ(VY::rgbToHsv(0.5f, 0.5f, 0.5f), (VY::ColorTriple{0.0f, 0.0f, 0.5f}));
    EXPECT_EQ(VY::rgbToHsv(0.0f, 0.0f, 0.0f), (VY::ColorTriple{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(VY::rgbToHsv(1.0f, 0.0f, 1.0f).a, 5.0f / 6.0f); // a negative sector turned positive
    EXPECT_EQ(rgbOf(VY::hsvToRgb(0.0f, 1.0f, 1.0f)), 0xFF0000u);
    EXPECT_EQ(rgbOf(VY::hsvToRgb(1.0f, 1.0f, 1.0f)), 0xFF0000u); // hue 1 is hue 0
    EXPECT_EQ(rgbOf(VY::hsvToRgb(0.5f, 0.0f, 0.5f)), 0x7F7F7Fu);
    // Every 17th byte triple survives the round trip.
    for (int r = 0; r < 256; r += 17) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 17) {
                const float fr = static_cast<float>(r);
                const float fg = static_cast<float>(g);
                const float fb = static_cast<float>(b);
                const VY::ColorTriple hsv = VY::rgbToHsv(fr / 255.0f, fg / 255.0f, fb / 255.0f);
                const VY::ColorTriple rgb = VY::hsvToRgb(hsv.a, hsv.b, hsv.c);
                EXPECT_NEAR(rgb.a * 255.0f, fr, 0.01f);
                EXPECT_NEAR(rgb.b * 255.0f, fg, 0.01f);
                EXPECT_NEAR(rgb.c * 255.0f, fb, 0.01f);
            }
        }
    }
}

/// A 100 x 100 wheel at window (20, 30) editing a colour with three
/// channels.
class ColorWheelTest : public ::testing::Test {
protected:
    ColorWheelTest()
    {
        fixture.root.addChild(wheel, false);
        colour.setDefaultColor(0xFFFFFF);
        wheel->colorParam = &colour;
        wheel->red = &red;
        wheel->green = &green;
        wheel->blue = &blue;
        for (Channel* c : {&red, &green, &blue}) {
            c->setLimits(0, 255);
        }
        setColour(0xFFFFFF);
    }

    void setColour(std::uint32_t rgb) { colour.setColor(rgb); }
    Point window(Point local) const { return Point{local.x + 20, local.y + 30}; }
    void pressAt(Point local, bool doubleClick = false)
    {
        fixture.tc.pointer.cursor = window(local);
        fixture.press(window(local), Modifiers{}, doubleClick);
    }
    /// A pointer move; the wheel swallows the one after each of its own
    /// pointer warps, so every move is followed by a harmless one.
    void move(float dx, float dy, Point local = Point{50, 50})
    {
        fixture.drag(window(local), dx, dy);
        fixture.drag(window(local), 1.0f, 1.0f);
    }
    std::uint32_t channels() const
    {
        return static_cast<std::uint32_t>(red.value()) << 16 | static_cast<std::uint32_t>(green.value()) << 8 |
               static_cast<std::uint32_t>(blue.value());
    }

    RootFixture fixture{Rect{0, 0, 300, 200}};
    VY::ColorParam colour{"Color", "t.wheel.color"};
    Channel red{"R", "t.wheel.color.u.clr.rgb.red"};
    Channel green{"G", "t.wheel.color.u.clr.rgb.green"};
    Channel blue{"B", "t.wheel.color.u.clr.rgb.blue"};
    VY::ColorWheel* wheel = new VY::ColorWheel(Rect{20, 30, 120, 130});
};

TEST_F(ColorWheelTest, FollowsTheColourAndFillsTheChannels)
{
    setColour(0xFF0000);
    EXPECT_EQ(wheel->hue(), 0.0f);
    EXPECT_EQ(wheel->saturationPosition(), 1.0f);
    EXPECT_EQ(wheel->brightness(), 1.0f);
    EXPECT_EQ(channels(), 0xFF0000u);
    setColour(0);
    EXPECT_EQ(wheel->hue(), 0.0f);
    EXPECT_EQ(wheel->brightness(), 0.0f);
    EXPECT_DOUBLE_EQ(wheel->brightnessAngle(), -116.1); // the black end
    EXPECT_EQ(channels(), 0u);
}

TEST_F(ColorWheelTest, APressOnAHandleOfPureRedHoldsItInsideTheLimits)
{
    setColour(0xFF0000);
    const Point handle = polarPoint(116.1, 40.5); // the brightness handle at 1
    ASSERT_EQ(wheel->hitTest(handle), VY::ColorWheel::kValueHandle);
    pressAt(handle);
    EXPECT_FALSE(cursorVisible);
    fixture.release(window(handle));
    EXPECT_TRUE(cursorVisible);
    EXPECT_EQ(wheel->saturationPosition(), 0.99f);
    EXPECT_EQ(wheel->brightness(), 0.999f);
    EXPECT_EQ(colour.getColor(), 0xFE0606u); // 254, 6, 6
    EXPECT_EQ(channels(), 0xFE0606u);
}

TEST_F(ColorWheelTest, ADoubleClickOnTheMarkerResetsToALightGrey)
{
    setColour(0x2080C0);
    pressAt(wheel->markerPosition(), true);
    EXPECT_EQ(wheel->hue(), 0.0f);
    EXPECT_EQ(wheel->saturationPosition(), 0.01f);
    EXPECT_EQ(wheel->brightness(), 0.999f);
    EXPECT_EQ(colour.getColor(), 0xFEFEFEu);
    EXPECT_EQ(wheel->getTrackingMode(), ControlPane::kNotTracking);
    EXPECT_TRUE(cursorVisible);
}

TEST_F(ColorWheelTest, HalfTheDiscsRadiusWritesTheSaturationHalfToThePowerTwoPointSeven)
{
    ASSERT_EQ(wheel->hitTest(Point{63, 50}), VY::ColorWheel::kDisc);
    pressAt(Point{63, 50});           // 13 pixels right of the centre
    fixture.drag(window(Point{68, 50}), 5.0f, 0.0f); // a fine move of half a pixel
    fixture.release(window(Point{68, 50}));
    EXPECT_EQ(wheel->saturationPosition(), 0.5f);
    EXPECT_NEAR(std::pow(0.5, 2.7), 0.154, 0.0005);
    const std::uint32_t rgb = colour.getColor();
    auto channel = [rgb](int shift) { return static_cast<float>((rgb >> shift) & 0xFFu) / 255.0f; };
    const VY::ColorTriple hsv = VY::rgbToHsv(channel(16), channel(8), channel(0));
    EXPECT_NEAR(hsv.b, 0.154, 0.005);
    EXPECT_NEAR(wheel->hue(), 1.0 - 103.0 / 360.0, 1e-6); // straight right of the centre
}

TEST_F(ColorWheelTest, ArcDragsMoveATenthPer100PixelsInTheDominantDirection)
{
    setColour(0x808080);
    const float start = wheel->brightness();
    const Point handle = polarPoint(wheel->brightnessAngle(), 40.5);
    ASSERT_EQ(wheel->hitTest(handle), VY::ColorWheel::kValueHandle);
    pressAt(handle);
    const struct {
        float dx;
        float dy;
        float change;
    } moves[] = {{100.0f, 20.0f, 0.1f}, {10.0f, -100.0f, 0.2f}, {-100.0f, 0.0f, 0.1f}, {0.0f, 100.0f, 0.0f}};
    for (const auto& m : moves) {
        move(m.dx, m.dy);
        EXPECT_NEAR(wheel->brightness(), start + m.change, 1e-5) << m.dx << ", " << m.dy;
        EXPECT_EQ(fixture.tc.pointer.cursor, window(handle)); // kept where the press was
    }
    fixture.release(window(handle));
    EXPECT_TRUE(cursorVisible);
}

TEST_F(ColorWheelTest, TheMarkerFollowsATenthOfThePointerOrThePointerWithCtrl)
{
    pressAt(Point{50, 50}); // the marker of white, at the centre
    ASSERT_EQ(wheel->activeRegion(), VY::ColorWheel::kMarker);
    fixture.drag(window(Point{60, 50}), 100.0f, 0.0f);
    EXPECT_EQ(wheel->markerPosition(), (Point{60, 50}));
    EXPECT_EQ(fixture.tc.pointer.cursor, window(Point{60, 50})); // the pointer put on the marker
    fixture.drag(window(Point{60, 50}), 0.0f, 0.0f);           // the warp's own move
    {
        const HeldKeys ctrl({platform::kVkControl});
        fixture.drag(window(Point{50, 70}), 3.0f, 3.0f);
    }
    EXPECT_EQ(wheel->markerPosition(), (Point{50, 70}));
    fixture.release(window(Point{50, 70}));
    EXPECT_EQ(fixture.tc.pointer.cursor, window(Point{50, 70}));
}

TEST_F(ColorWheelTest, RegionsAndCursorCodes)
{
    // White: hue 0 at 103 degrees, marker at the centre, brightness 0.999
    // at 115.9 degrees, saturation 0 at -128.7 degrees.
    const struct {
        Point at;
        int region;
        int cursor;
    } cases[] = {
        {Point{50, 50}, VY::ColorWheel::kMarker, 8},
        {Point{70, 50}, VY::ColorWheel::kDisc, 8},
        {polarPoint(103.0, 31.0), VY::ColorWheel::kHueHandle, 8},
        {polarPoint(0.0, 31.0), VY::ColorWheel::kHueBand, 8},
        {polarPoint(115.9, 40.0), VY::ColorWheel::kValueHandle, 17},
        {polarPoint(0.0, 40.0), VY::ColorWheel::kValueArc, 17},
        {polarPoint(-128.7, 40.0), VY::ColorWheel::kSaturationHandle, 17},
        {polarPoint(180.0, 40.0), VY::ColorWheel::kSaturationArc, 17},
        {polarPoint(122.0, 40.0), VY::ColorWheel::kOutside, 0}, // the gap between the arcs
        {polarPoint(0.0, 48.0), VY::ColorWheel::kOutside, 0},
        {Point{1, 1}, VY::ColorWheel::kOutside, 0},
    };
    pressAt(Point{50, 50}, true); // white reset into the limits
    for (const auto& c : cases) {
        EXPECT_EQ(wheel->hitTest(c.at), c.region) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(wheel->mouseHover(nullptr, c.at, Modifiers{}), c.cursor) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(wheel->containsPoint(c.at), c.region != 0);
    }
}

TEST_F(ColorWheelTest, AngleDifferencesWrapAcrossTheHalfTurn)
{
    // A hue at about 179 degrees (half saturated, so that the marker stays
    // off the band): the band just across the seam is near it.
    setColour(rgbOf(VY::hsvToRgb(76.0f / 360.0f, 0.5f, 1.0f)));
    ASSERT_NEAR(wheel->hueAngle(), 179.0, 0.3);
    EXPECT_EQ(wheel->hitTest(polarPoint(-178.0, 31.0)), VY::ColorWheel::kHueHandle);
    EXPECT_EQ(wheel->hitTest(polarPoint(-170.0, 31.0)), VY::ColorWheel::kHueHandle);
    EXPECT_EQ(wheel->hitTest(polarPoint(-160.0, 31.0)), VY::ColorWheel::kHueBand);

    // A saturation position near 0.5: its handle near 180 degrees.
    setColour(0xFFD7D7);
    ASSERT_NEAR(wheel->saturationAngle(), 179.6, 0.1);
    EXPECT_EQ(wheel->hitTest(polarPoint(-177.0, 40.0)), VY::ColorWheel::kSaturationHandle);
    EXPECT_EQ(wheel->hitTest(polarPoint(175.0, 40.0)), VY::ColorWheel::kSaturationHandle);
}

TEST_F(ColorWheelTest, TheSharedImageHoldsTheBodyTheArcAndTheDisc)
{
    const ImageBuffer& image = VY::ColorWheel::wheelImage();
    ASSERT_EQ(image.width(), 100);
    auto rgb = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(image.pixel(0, 0) >> 24, 0u);   // outside the round body
    EXPECT_EQ(rgb(50, 50), 0xFFFFFFu);         // no saturation at the centre
    EXPECT_EQ(rgb(50, 2), 0x262626u);          // the body above the arcs
    EXPECT_EQ(rgb(90, 50), 0x7F7F7Fu);         // the value arc halfway: grey
    // 20 pixels above the centre: hue (90 - 103) / 360 + 1, saturation
    // 20 / 27, value 1.
    EXPECT_EQ(rgb(50, 30), 0xFF426Bu);

    // A wheel of another size uses the first one's image.
    const VY::ColorWheel larger(Rect{0, 0, 150, 150});
    EXPECT_EQ(&VY::ColorWheel::wheelImage(), &image);
    EXPECT_EQ(VY::ColorWheel::wheelImage().width(), 100);
}

TEST_F(ColorWheelTest, DrawsTheDynamicHandlesOverTheImage)
{
    setColour(0xFF0000);
    fixture.paint();
    // The hue handle: pure red on the band at 103 degrees (outside the
    // marker, which sits on the disc's edge there).
    const Point hue = window(polarPoint(103.0, 33.0));
    EXPECT_EQ(fixture.rgbAt(hue.x, hue.y), 0xFF0000u);
    // The brightness handle at 1 is black.
    const Point value = window(polarPoint(116.1, 40.5));
    EXPECT_EQ(fixture.rgbAt(value.x, value.y), 0x000000u);

    // A light red: the saturation arc runs from full red (at +126 degrees)
    // to the grey of the value (white, at -126 degrees); its handle (at
    // about 152 degrees) is white.
    setColour(0xFF8080);
    fixture.paint();
    auto at = [&](double degrees) {
        const Point p = window(polarPoint(degrees, 40.5));
        return fixture.rgbAt(p.x, p.y);
    };
    EXPECT_GT(at(130.0) >> 16, 0xF0u);
    EXPECT_LT(at(130.0) & 0xFF, 0x20u);
    EXPECT_GT(at(-130.0) & 0xFF, 0xE0u);
    EXPECT_GT((at(-130.0) >> 8) & 0xFF, 0xE0u);
    const std::uint32_t handle = at(wheel->saturationAngle());
    EXPECT_GT(handle & 0xFF, 0xD0u);
    EXPECT_GT((handle >> 8) & 0xFF, 0xD0u);
}

/// A picker over a colour whose default is white, at (0, 0).
class ColorPickerTest : public ::testing::Test {
protected:
    ColorPickerTest()
    {
        ORV::ElementParamRow::labelCell.reset();
        colour.setDefaultColor(0xFFFFFF);
        colour.setColor(0xFFFFFF);
        fixture.root.addChild(picker, false);
        picker->setParam(&colour);
    }

    RootFixture fixture{Rect{0, 0, 400, 300}};
    VY::ColorParam colour{"Color", "flare.element.selected.color1"};
    ColorPicker* picker = new ColorPicker(Rect{0, 0, 200, 120});
};

TEST_F(ColorPickerTest, LaysOutTheWheelTheRowsAndTheButton)
{
    EXPECT_STREQ(picker->getClassId(), "vy.control.ext.clr");
    EXPECT_EQ(picker->wheel()->frame(), (Rect{10, 10, 110, 110}));
    // The rows' group is as high as its three rows (3 x 21).
    EXPECT_EQ(picker->group()->frame(), (Rect{120, 16, 180, 79}));
    EXPECT_EQ(picker->group()->rowCount(), 3);
    ASSERT_NE(picker->resetButton(), nullptr);
    EXPECT_EQ(picker->resetButton()->frame().left, 120);
    EXPECT_EQ(picker->resetButton()->frame().right, 180);
    EXPECT_EQ(picker->resetButton()->frame().bottom, 108);
    EXPECT_FALSE(picker->resetButton()->isEnabled());
    const char* keys[3] = {"flare.element.selected.color1.u.clr.rgb.red",
                           "flare.element.selected.color1.u.clr.rgb.green",
                           "flare.element.selected.color1.u.clr.rgb.blue"};
    const char* names[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(picker->channel(i)->id(), keys[i]);
        EXPECT_EQ(picker->channel(i)->name(), names[i]);
        EXPECT_EQ(picker->row(i)->param.get(), picker->channel(i));
        EXPECT_EQ(picker->channel(i)->value(), 255);
        EXPECT_EQ(picker->channel(i)->maximum(), 255);
    }
    fixture.paint();
    // 0x333436 at alpha 255 (weight 255 x 255 / 256) over the window's
    // 0x232A2C.
    std::uint8_t fill[4] = {0x2C, 0x2A, 0x23, 0xFF};
    blendPixel(0xFF333436u, fill, 254);
    EXPECT_EQ(fixture.rgbAt(5, 60), std::uint32_t{fill[2]} << 16 | std::uint32_t{fill[1]} << 8 | fill[0]);
}

TEST_F(ColorPickerTest, TypingIntoTheRedRowChangesOnlyTheRedByte)
{
    colour.setColor(0x204080);
    // The R row's value cell: group (120, 16), cell from row x 21.
    const Point red{160, 26};
    fixture.click(red);
    fixture.press(red, Modifiers{}, true);
    fixture.release(red);
    for (const char c : std::string("200")) {
        fixture.root.keyDown(c, Modifiers{});
    }
    fixture.root.keyDown(13, Modifiers{});
    EXPECT_EQ(colour.getColor(), 0xC84080u);
    EXPECT_EQ(picker->channel(0)->value(), 200);
    EXPECT_EQ(picker->channel(1)->value(), 0x40);
    EXPECT_EQ(picker->channel(2)->value(), 0x80);
    EXPECT_EQ(picker->wheel()->lastColour(), 0xC84080u);
    const VY::ColorTriple hsv = VY::rgbToHsv(200 / 255.0f, 64 / 255.0f, 128 / 255.0f);
    EXPECT_EQ(picker->wheel()->hue(), hsv.a);
}

TEST_F(ColorPickerTest, TheResetButtonFollowsTheDefault)
{
    colour.setColor(0x123456);
    EXPECT_TRUE(picker->resetButton()->isEnabled());
    const Rect button = picker->resetButton()->frame();
    fixture.click(Point{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    EXPECT_EQ(colour.getColor(), 0xFFFFFFu);
    EXPECT_TRUE(colour.isDefault());
    EXPECT_FALSE(picker->resetButton()->isEnabled());
}

TEST_F(ColorPickerTest, APressInTheGapBetweenTheArcsReachesThePicker)
{
    EventRecorder presses;
    picker->addEventAction(VY::kEventPressed, presses.action());
    const Point gap = polarPoint(122.0, 40.0);
    fixture.click(Point{gap.x + 10, gap.y + 10});
    EXPECT_EQ(presses.events, (std::vector<std::uint32_t>{VY::kEventPressed}));
    EXPECT_EQ(colour.getColor(), 0xFFFFFFu);
}

TEST_F(ColorPickerTest, ChannelsOfAnotherPickerAreToldApartByTheirWholeKey)
{
    // The other colour's key ends with this one's, and so do its channels'.
    VY::ColorParam other{"Color", "x.flare.element.selected.color1"};
    other.setColor(0x000000);
    auto* const second = new ColorPicker(Rect{0, 130, 200, 250});
    fixture.root.addChild(second, false);
    second->setParam(&other);
    second->channel(0)->setValue(10);
    EXPECT_EQ(other.getColor(), 0x0A0000u);
    EXPECT_EQ(colour.getColor(), 0xFFFFFFu);
    picker->channel(2)->setValue(0);
    EXPECT_EQ(colour.getColor(), 0xFFFF00u);
    EXPECT_EQ(other.getColor(), 0x0A0000u);
}

TEST_F(ColorPickerTest, APickerRemovedWhileANotificationIsDeliveredHearsNoMore)
{
    // Registered before the picker, so it hears every change first.
    testing_support::RecordingListener closer;
    fixture.root.deleteChild(picker);
    picker = new ColorPicker(Rect{0, 0, 200, 120});
    fixture.root.addChild(picker, false);
    picker->setParam(&colour);
    const PaneRef<ControlPane> alive(picker);
    closer.reaction = [&](VY::ParamChangedNotification&) {
        if (ControlPane* const p = alive.get()) {
            fixture.root.deleteChild(p);
        }
    };
    colour.setColor(0x336699);
    EXPECT_FALSE(alive.alive());
    EXPECT_EQ(colour.getColor(), 0x336699u);
}

} // namespace
