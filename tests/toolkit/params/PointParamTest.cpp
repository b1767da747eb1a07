/*
 * Tests a parameter that holds a point: its text form, its notifications, its limits and default,
 * and its copies. Most checks go through a RecordingListener, which notes the id and text of the
 * parameter at each change, so they also depend on the text form "x,y". A listener hears only what
 * happens after it is built, so its place in a test decides which changes are counted.
 */
#include "toolkit/params/PointParam.h"

#include "toolkit/RecordingListener.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::RecordingListener;
using testing_support::SeenChange;

std::string textOf(const VY::Param& param)
{
    std::string text;
    param.toString(text);
    return text;
}

TEST(PointParam, TextFormIsSignedXCommaY)
{
    struct Case {
        Point point;
        const char* text;
    };
    // The limits of the type are the longest texts, and the lowest value has no positive
    // counterpart, so code that negates it first would overflow.
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::lowest();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {{-12, 40}, "-12,40"},
        {{0, 0}, "0,0"},
        {{lowest, highest}, "-2147483648,2147483647"},
    };
    for (const Case& c : cases) {
        const VY::PointParam param("Center", "test.point.text", c.point);
        EXPECT_EQ(textOf(param), c.text);
    }
}

TEST(PointParam, SetPointNotifiesEvenWithoutAChange)
{
    VY::PointParam param("Center", "test.point.set", Point{3, 4});
    RecordingListener listener;
    // Writes the point the parameter already has; it must still be announced.
    param.setPoint(Point{3, 4});
    param.setPoint(Point{-5, 6});
    EXPECT_EQ(listener.changes,
        (std::vector<SeenChange>{{"test.point.set", "3,4"}, {"test.point.set", "-5,6"}}));
    EXPECT_EQ(param.getPoint(), (Point{-5, 6}));
}

TEST(PointParam, RangeIsOfferedButNeverClamps)
{
    VY::PointParam param("Center", "test.point.range");
    param.setLimits(Point{-1000, -1000}, Point{1000, 1000});
    // Both coordinates lie outside the limits, one above and one below, and must be stored
    // unchanged.
    param.setPoint(Point{5000, -7000});
    EXPECT_EQ(param.getPoint(), (Point{5000, -7000}));
    EXPECT_EQ(param.minimum(), (Point{-1000, -1000}));
    EXPECT_EQ(param.maximum(), (Point{1000, 1000}));
}

TEST(PointParam, DefaultComparesBothCoordinatesAndResetNotifies)
{
    VY::PointParam param("Center", "test.point.default", Point{10, 20});
    EXPECT_TRUE(param.isDefault());
    // One coordinate differs at a time, first y and then x, so a comparison that looks at only one
    // of them fails.
    param.setPoint(Point{10, 21});
    EXPECT_FALSE(param.isDefault());
    param.setPoint(Point{11, 20});
    EXPECT_FALSE(param.isDefault());

    // Built only now, so the two setPoint() calls above are not recorded.
    RecordingListener listener;
    // Changing the default leaves the point alone and sends nothing; only the reset below writes
    // 1,2 and notifies.
    param.setDefault(Point{1, 2});
    EXPECT_EQ(listener.notifications, 0);
    param.resetToDefault();
    EXPECT_EQ(param.getPoint(), (Point{1, 2}));
    EXPECT_TRUE(param.isDefault());
    EXPECT_EQ(listener.changes, (std::vector<SeenChange>{{"test.point.default", "1,2"}}));
}

TEST(PointParam, WritesThroughGetPointShowAfterANotification)
{
    VY::PointParam param("Center", "test.point.direct", Point{0, 0});
    RecordingListener listener;
    // getPoint() returns a reference to the stored point, so this write goes past the
    // notification. The caller has to send it with notifyParamChanged().
    param.getPoint().x = 42;
    EXPECT_EQ(listener.notifications, 0);
    param.notifyParamChanged();
    EXPECT_EQ(listener.changes, (std::vector<SeenChange>{{"test.point.direct", "42,0"}}));
}

TEST(PointParam, CloneCopiesValueDefaultAndRange)
{
    VY::PointParam param("Center", "test.point.clone", Point{1, 1});
    param.setLimits(Point{-3, -4}, Point{5, 6});
    param.setPoint(Point{7, 8});
    const std::unique_ptr<VY::Param> copy = param.clone();
    // A cast to a reference throws std::bad_cast if the copy has lost its type, which fails the
    // test.
    auto& point = dynamic_cast<VY::PointParam&>(*copy);
    EXPECT_EQ(point.name(), "Center");
    EXPECT_EQ(point.getPoint(), (Point{7, 8}));
    // The point given to the constructor also became the default, and setPoint() did not alter it.
    EXPECT_EQ(point.getDefault(), (Point{1, 1}));
    EXPECT_EQ(point.minimum(), (Point{-3, -4}));
    EXPECT_EQ(point.maximum(), (Point{5, 6}));
    EXPECT_TRUE(point.equals(&param));

    // The copy is independent of the original.
    point.getPoint() = Point{0, 0};
    EXPECT_EQ(param.getPoint(), (Point{7, 8}));
}

} // namespace
