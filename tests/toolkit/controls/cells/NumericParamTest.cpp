/*
 * Pins the behaviour of numeric parameters over 16-bit, 32-bit, float and bool values: how input
 * is truncated, range-checked, stepped, printed, parsed, bound to outside storage and cloned. Most
 * tests build a parameter, give it a range through configure, change it and then compare the
 * value, its text or the changes a RecordingListener saw. A listener is created after the setup
 * calls wherever those would add changes of their own. Direct sets drop a value outside the range,
 * while nudges stop at the nearest limit. The last test covers dispatch to visitors, including
 * point and colour parameters.
 */
#include "toolkit/controls/cells/NumericParamImpl.h"

#include "toolkit/RecordingListener.h"
#include "toolkit/params/ColorParam.h"
#include "toolkit/params/ParamRegistry.h"
#include "toolkit/params/ParamVisitor.h"
#include "toolkit/params/PointParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::RecordingListener;
using testing_support::SeenChange;
using Short = VY::NumericParamImpl<std::int16_t>;
using Long = VY::NumericParamImpl<std::int32_t>;
using Float = VY::NumericParamImpl<float>;
using Bool = VY::NumericParamImpl<bool>;

// Starts from an empty string and hands it to toString, so a test can compare the text form in one
// expression.
std::string textOf(const VY::Param& param)
{
    std::string text;
    param.toString(text);
    return text;
}

// Setting the range of an integer parameter also derives its steps, so a test that wants its own
// steps must call setSteps after this. The default value is 0 even where the range excludes it, as
// with 10..20.
template <typename P>
void configure(P& param, double minimum, double maximum, double defaultValue = 0.0, int decimals = 0)
{
    param.setRange(ParamRange{minimum, maximum, defaultValue, decimals});
}

// A new parameter runs from 0 to 1 and is unbound. The float step is 1/320 = 0.003125 and the
// large one five times that, 0.015625; both are compared exactly.
TEST(NumericParam, ConstructionGivesTheStatedStepsAndRange)
{
    const Short s("S", "test.num.ctor.short");
    const Long l("L", "test.num.ctor.long");
    const Bool b("B", "test.num.ctor.bool");
    const Float f("F", "test.num.ctor.float");
    EXPECT_EQ(s.step(), 1);
    EXPECT_EQ(s.largeStep(), 10);
    EXPECT_EQ(l.step(), 1);
    EXPECT_EQ(l.largeStep(), 10);
    EXPECT_TRUE(b.step());
    EXPECT_TRUE(b.largeStep());
    EXPECT_EQ(f.step(), 0.003125f);
    EXPECT_EQ(f.largeStep(), 0.015625f);
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(s.minimum(), 0);
    EXPECT_EQ(s.maximum(), 1);
    EXPECT_FALSE(s.isBound());
}

TEST(NumericParam, SetValueTakesOnlyValuesInsideTheRangeAndTruncates)
{
    struct Case {
        double minimum;
        double maximum;
        double input;
        // Shared by the short and the long parameter, so each case must end the same way for both
        // widths.
        std::int32_t expected; // the value afterwards, starting from 5
        bool notified;
    };
    // The range check applies to the truncated number: -0.5 becomes 0 and is accepted, while -1.2
    // becomes -1 and is dropped. A result equal to the current 5 sends no notification.
    const Case cases[] = {
        {0, 255, 256, 5, false},
        {0, 255, 255, 255, true},
        {0, 255, 2.9, 2, true},
        {0, 255, -0.5, 0, true}, // truncation toward zero lands on 0
        {0, 255, -1.2, 5, false},
        {0, 255, 5.7, 5, false}, // truncates to the current value
        {0, 255, std::nan(""), 5, false},
        {0, 255, std::numeric_limits<double>::infinity(), 5, false},
        {-32768, 32767, 32770, 5, false}, // would wrap to -32766 if narrowed first
        {-32768, 32767, -1e300, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " in " << c.minimum << ".." << c.maximum);
        Short s("S", "test.num.set.short");
        Long l("L", "test.num.set.long");
        configure(s, c.minimum, c.maximum);
        configure(l, c.minimum, c.maximum);
        // Both start at 5 before the listener exists, so the changes it counts come from the
        // case's input alone.
        s.setValue(5);
        l.setValue(5);
        RecordingListener listener;
        s.setValue(c.input);
        l.setValue(c.input);
        EXPECT_EQ(s.value(), c.expected);
        EXPECT_EQ(l.value(), c.expected);
        // One change from each of the two parameters, or none at all when the input is dropped or
        // lands on 5.
        EXPECT_EQ(listener.changes.size(), c.notified ? 2u : 0u);
    }
}

// Out-of-range floats are dropped, not clamped: 1.5 leaves 0 and does not become 1. The inputs of
// 1e300 do not even fit a float, and NaN fails the range check as well.
TEST(NumericParam, FloatSetValueDropsWhatLiesOutsideTheRange)
{
    Float f("F", "test.num.set.float");
    configure(f, -1.0, 1.0, 0.0, 2);
    for (const double x : {1.5, -1.0001, 1e300, -1e300, std::nan("")}) {
        f.setValue(x);
        EXPECT_EQ(f.value(), 0.0f) << x;
    }
    // 0.25 has an exact binary form, so the float compares equal and prints without rounding.
    f.setValue(0.25);
    EXPECT_EQ(f.value(), 0.25f);
    EXPECT_EQ(textOf(f), "0.25");
}

TEST(NumericParam, NormalizedPositionMapsOntoTheRange)
{
    Short s("S", "test.num.norm.short");
    configure(s, 10, 20);
    // 10 + 0.55 * 10 = 15.5, which truncates to 15. Reading back gives (15 - 10) / 10 = 0.5, so
    // the position set is not the position returned.
    s.setNormalized(0.55);
    EXPECT_EQ(s.value(), 15);
    EXPECT_DOUBLE_EQ(s.getNormalized(), 0.5);
    s.setNormalized(1.5); // 25 lies outside: dropped
    EXPECT_EQ(s.value(), 15);

    // With equal limits the span is 0. The position must then read as 0 and not as the NaN that 0
    // / 0 would give.
    Float empty("F", "test.num.norm.empty");
    configure(empty, 3.0, 3.0, 3.0);
    empty.setValue(3.0);
    EXPECT_EQ(empty.getNormalized(), 0.0);
}

TEST(NumericParam, IntegerNudgeClampsAndNotifiesEvenAtTheLimit)
{
    Short s("S", "test.num.nudge.short");
    configure(s, 0, 2000);
    // Ordinary step 10, large step 100. This follows configure because setting the range replaces
    // the steps.
    s.setSteps(10, 100);
    s.setValue(1950);
    RecordingListener listener;
    // 1950 + 3 * 100 = 2250 is clamped to 2000, unlike setValue, which would drop it.
    s.nudge(3.0f, true);
    EXPECT_EQ(s.value(), 2000);
    s.nudge(1.0f, false); // held at the maximum, still a change request
    EXPECT_EQ(s.value(), 2000);
    EXPECT_EQ(listener.changes,
              (std::vector<SeenChange>{{"test.num.nudge.short", "2000"}, {"test.num.nudge.short", "2000"}}));
    // 0.05 * 10 = 0.5 truncates to 0. A move of zero is no request, so the count stays at two,
    // whereas a real move held at the limit does notify.
    s.nudge(0.05f, false); // truncates to no move
    EXPECT_EQ(listener.changes.size(), 2u);
}

TEST(NumericParam, IntegerNudgeSaturatesInsteadOfWrapping)
{
    Short s("S", "test.num.nudge.wrap");
    configure(s, -32768, 32767);
    s.setSteps(10, 1000);
    s.setValue(32000);
    // 32000 + 5 * 1000 = 37000 would wrap to -28536 in 16 bits, so the sum has to be clamped
    // before it is narrowed.
    s.nudge(5.0f, true); // 37000 does not fit a short
    EXPECT_EQ(s.value(), 32767);
    // A NaN distance leaves the value where it was.
    s.nudge(std::nanf(""), true);
    EXPECT_EQ(s.value(), 32767);

    Long l("L", "test.num.nudge.long");
    configure(l, -2147483648.0, 2147483647.0);
    l.setValue(-2147483000.0);
    // The step is 1 for this span, so the target lies about a billion below the start, beyond the
    // 32-bit minimum, and the value stops at that minimum.
    l.nudge(-1e9f, false);
    EXPECT_EQ(l.value(), std::numeric_limits<std::int32_t>::min());
}

// The move is the distance squared over 15000, with the sign kept: 10 gives 100 / 15000 = 1/150,
// and 20 gives four times as much. The same -10 is tried with the flag on and off to show it has
// no effect.
TEST(NumericParam, FloatNudgeGrowsWithTheSquareAndIgnoresTheLargeFlag)
{
    Float f("F", "test.num.nudge.float");
    configure(f, 0.0, 1.0, 0.0, 2);
    f.setValue(0.5);
    f.nudge(-10.0f, true);
    EXPECT_EQ(f.value(), static_cast<float>(0.5 - 1.0 / 150.0));
    f.setValue(0.5);
    f.nudge(-10.0f, false);
    EXPECT_EQ(f.value(), static_cast<float>(0.5 - 1.0 / 150.0));
    f.setValue(0.5);
    f.nudge(20.0f, false); // 4/150
    EXPECT_EQ(f.value(), static_cast<float>(0.5 + 4.0 / 150.0));
    // The squared distance would move the value far past the range, so it is clamped to 1.
    f.nudge(1000.0f, false);
    EXPECT_EQ(f.value(), 1.0f);
}

TEST(NumericParam, BoolNudgeTurnsOnForAnyNonZeroSum)
{
    Bool b("B", "test.num.nudge.bool");
    RecordingListener listener;
    // The bool is added up as a number and then tested against zero, so a downward nudge from
    // false switches it on.
    b.nudge(-1.0f, false); // -1 + 0 is not 0
    EXPECT_TRUE(b.value());
    EXPECT_EQ(listener.changes.size(), 1u);
}

TEST(NumericParam, IntegerStepRuleFollowsTheSpan)
{
    struct Case {
        double minimum;
        double maximum;
        std::int32_t step;
        std::int32_t large;
    };
    // In these cases a span of 0 gives step 0, a span of 2 gives 2, and spans of 1, 3 and more
    // give 1. The large step is ten times the step. The last span is 4294967295, so it must be
    // computed in a wider type.
    const Case cases[] = {
        {0, 255, 1, 10}, {0, 3, 1, 10},  {0, 2, 2, 20},  {5, 6, 1, 10}, {4, 4, 0, 0},
        {-2147483648.0, 2147483647.0, 1, 10}, // the span does not fit 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum);
        Long l("L", "test.num.steps.long");
        configure(l, c.minimum, c.maximum);
        EXPECT_EQ(l.step(), c.step);
        EXPECT_EQ(l.largeStep(), c.large);
        // Replaces the derived steps so that the next call has something to restore.
        l.setSteps(7, 7);
        // Mode 1 brings back the steps derived from the range and reports success; mode 2 is
        // refused and changes nothing.
        EXPECT_TRUE(l.setStepMode(1, nullptr));
        EXPECT_EQ(l.step(), c.step);
        EXPECT_FALSE(l.setStepMode(2, nullptr));
        EXPECT_EQ(l.step(), c.step);
    }
}

TEST(NumericParam, FloatStepRuleFollowsRangeDecimalsAndCount)
{
    struct Case {
        float minimum;
        float maximum;
        int decimals;
        // Null means that no count is given.
        const int* count;
        int steps;
        float step;
        float large;
    };
    static const int five = 5;
    static const int fifty = 50;
    // The step is the span over the number of steps: 2 / 320 = 0.00625, or 100 / 99 for 0..100. A
    // count of 5 leaves the 320 steps alone, while a count of 50 gives 49, one fewer than the
    // count. Large steps are multiplied as doubles and then narrowed, so the exact comparison sees
    // the same rounding.
    const Case cases[] = {
        {0.0f, 1.0f, 2, nullptr, 320, 0.003125f, 0.015625f},
        {0.0f, 2.0f, 2, nullptr, 320, 0.00625f, 0.03125f},
        {0.0f, 10.0f, 2, nullptr, 9, 10.0f / 9.0f, static_cast<float>(static_cast<double>(10.0f / 9.0f) * 5.0)},
        {0.0f, 100.0f, 0, nullptr, 99, 100.0f / 99.0f, static_cast<float>(static_cast<double>(100.0f / 99.0f) * 5.0)},
        {0.0f, 1.0f, 2, &five, 320, 0.003125f, 0.015625f},
        {0.0f, 1.0f, 2, &fifty, 49, 1.0f / 49.0f, static_cast<float>(static_cast<double>(1.0f / 49.0f) * 5.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.decimals);
        Float f("F", "test.num.steps.float");
        // The call takes over the limits as well as the steps, which the checks on minimum and
        // maximum confirm.
        EXPECT_EQ(f.updateSteps(&c.minimum, &c.maximum, c.count, c.decimals), c.steps);
        EXPECT_EQ(f.step(), c.step);
        EXPECT_EQ(f.largeStep(), c.large);
        EXPECT_EQ(f.minimum(), c.minimum);
        EXPECT_EQ(f.maximum(), c.maximum);
    }
}

TEST(NumericParam, FloatStepsSurviveEmptyInvertedAndHugeRanges)
{
    const float nan = std::nanf("");
    const float big = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    // Empty, inverted, NaN, a finite pair whose span overflows to infinity, and an infinite limit.
    // For each, updateSteps returns 0 and leaves the constructed step in place.
    const float ranges[][2] = {{1.0f, 1.0f}, {1.0f, 0.0f}, {nan, 1.0f}, {-big, big}, {0.0f, inf}};
    for (const auto& range : ranges) {
        Float f("F", "test.num.steps.guard");
        EXPECT_EQ(f.updateSteps(&range[0], &range[1], nullptr, 2), 0);
        EXPECT_EQ(f.step(), 0.003125f); // kept
    }
    // A finite span that the decimals push beyond the float range still ends.
    Float f("F", "test.num.steps.decimals");
    const float lo = 0.0f;
    const float hi = 1.0f;
    // Forty decimals scale the span of 1 to 1e40, above the largest float of about 3.4e38. The
    // step count is capped just below the int maximum, and the step stays above zero.
    EXPECT_EQ(f.updateSteps(&lo, &hi, nullptr, 40), std::numeric_limits<int>::max() - 1);
    EXPECT_GT(f.step(), 0.0f);
    configure(f, 0.0, 1e300, 0.0, 2); // saturates the maximum to infinity: steps kept
    EXPECT_TRUE(std::isinf(f.maximum()));
}

TEST(NumericParam, BoolRangeKeepsFalseToTrue)
{
    Bool b("B", "test.num.range.bool");
    // The limits 5 and 9 would both convert to true, leaving no way to reach false, so the bool
    // keeps false..true. The default is still taken, and 2 becomes true.
    configure(b, 5, 9, 2);
    EXPECT_TRUE(b.defaultValue());
    EXPECT_FALSE(b.minimum());
    EXPECT_TRUE(b.maximum());
    b.resetToDefault();
    EXPECT_TRUE(b.isDefault());
    EXPECT_EQ(textOf(b), "1");
}

TEST(NumericParam, TextForms)
{
    Float f("F", "test.num.text.float");
    configure(f, 0.0, 1.0, 0.0, 2);
    std::string lo;
    std::string hi;
    // Range text shows three decimals although the range was configured with two; value text drops
    // trailing zeros, so 1 prints as "1".
    f.rangeText(lo, hi);
    EXPECT_EQ(lo, "0.000");
    EXPECT_EQ(hi, "1.000");
    f.setValue(1.0 / 3.0);
    EXPECT_EQ(textOf(f), "0.333333");
    f.setValue(1.0);
    EXPECT_EQ(textOf(f), "1");

    Short s("S", "test.num.text.short");
    configure(s, -5, 255);
    // Reuses the filled strings, so rangeText must replace their contents and not append.
    s.rangeText(lo, hi);
    EXPECT_EQ(lo, "-5");
    EXPECT_EQ(hi, "255");
    s.setValue(-3);
    EXPECT_EQ(textOf(s), "-3");
}

TEST(NumericParam, ParseAppliesOnlyNumbersInsideTheRange)
{
    struct Case {
        const char* text;
        std::int16_t expected;
    };
    // An expected 1 means the text was ignored. "abc" and "" must not count as 0, which lies
    // inside 0..5. Leading blanks and trailing letters are tolerated, so " 4xyz" gives 4, and
    // 99999 must not wrap into the range.
    const Case cases[] = {{"7", 1}, {"abc", 1}, {"", 1}, {"3", 3}, {" 4xyz", 4}, {"99999", 1}, {"-1", 1}};
    for (const Case& c : cases) {
        Short s("S", "test.num.parse");
        configure(s, 0, 5);
        s.setValue(1);
        RecordingListener listener;
        s.parse(c.text);
        EXPECT_EQ(s.value(), c.expected) << c.text;
        EXPECT_EQ(listener.changes.size(), c.expected != 1 ? 1u : 0u) << c.text;
    }
    Bool b("B", "test.num.parse.bool");
    // Parsed text goes through the range check, so 2 is dropped here, although a bound byte of 2
    // reads as true.
    b.parse("2");
    EXPECT_FALSE(b.value());
    b.parse("1");
    EXPECT_TRUE(b.value());
}

TEST(NumericParam, BoundStorageIsReadAndWrittenThroughByClones)
{
    float field = 0.5f;
    Float f("F", "test.num.bound");
    configure(f, 0.0, 1.0, 0.0, 2);
    RecordingListener listener;
    // Binding adopts the field's value and does not overwrite the field with the parameter's own.
    f.bindStorage(&field);
    EXPECT_EQ(listener.changes.size(), 1u); // 0 became 0.5
    f.setValue(0.75);
    EXPECT_EQ(field, 0.75f);

    // A clone of a bound parameter shares the field, so a write through either one is seen by the
    // other.
    const std::unique_ptr<VY::Param> clone = f.clone();
    clone->setValue(0.25);
    EXPECT_EQ(field, 0.25f);
    EXPECT_EQ(f.value(), 0.25f);

    // After detaching, the parameter has its own storage again: the field keeps 0.25, and a clone
    // taken now is independent of both.
    f.detachStorage();
    f.setValue(0.125);
    EXPECT_EQ(field, 0.25f);
    const std::unique_ptr<VY::Param> unbound = f.clone();
    unbound->setValue(0.5);
    EXPECT_EQ(f.value(), 0.125f);
    EXPECT_EQ(field, 0.25f);
}

TEST(NumericParam, BindingAFieldWithTheSameValueSendsNothing)
{
    std::int16_t field = 0;
    Short s("S", "test.num.bind.same");
    RecordingListener listener;
    s.bindStorage(&field);
    // Null is ignored and does not unbind; detachStorage is the call for that.
    s.bindStorage(nullptr);
    EXPECT_TRUE(listener.changes.empty());
    EXPECT_EQ(s.storage(), &field);
}

TEST(NumericParam, BoolBoundToAFlagByteReadsAnyNonZeroByteAsTrueAndWritesZeroOrOne)
{
    // A flag byte from a file or a host record may hold any value.
    std::uint8_t flag = 2;
    Bool b("B", "test.num.bind.flag");
    RecordingListener listener;
    b.bindStorage(&flag);
    EXPECT_EQ(listener.changes.size(), 1u); // false became true
    EXPECT_TRUE(b.value());
    EXPECT_FALSE(b.isDefault());
    EXPECT_EQ(textOf(b), "1");

    b.setValue(1.0); // already true: the byte is left as it is
    EXPECT_EQ(flag, 2);
    b.setValue(0.0);
    EXPECT_EQ(flag, 0);
    b.setValue(1.0);
    EXPECT_EQ(flag, 1);

    // Changed behind the parameter's back: a bound parameter and its clones read the byte afresh.
    flag = 0x80;
    const std::unique_ptr<VY::Param> clone = b.clone();
    EXPECT_EQ(textOf(*clone), "1");
    b.detachStorage();
    // Detaching carries over the truth value as 1, not the raw 0x80. The reset that follows then
    // touches the private copy, and the flag byte stays as it is.
    EXPECT_EQ(*b.storage(), 1);
    b.resetToDefault();
    EXPECT_EQ(flag, 0x80);
    EXPECT_FALSE(b.value());
}

TEST(NumericParam, ClonesDoNotTakeTheOriginalsRegistryEntry)
{
    Short s("S", "test.num.registry");
    {
        // The clone has the same id and is destroyed at the end of this block. Neither its
        // creation nor its destruction may replace or remove the entry of the original.
        const std::unique_ptr<VY::Param> clone = s.clone();
        EXPECT_EQ(std::string(clone->id()), "test.num.registry");
    }
    EXPECT_EQ(ParamRegistry::instance().lookup("test.num.registry"), &s);
}

TEST(NumericParam, EqualsComparesTextFormsAndVisitorsSeeTheType)
{
    Short a("A", "test.num.eq.a");
    Short b("B", "test.num.eq.b");
    // Equal although the ids and names differ: both print "0".
    EXPECT_TRUE(a.equals(&b));
    b.setValue(1);
    EXPECT_FALSE(a.equals(&b));

    // Each overload writes its place in the visitor's interface; every kind
    // of parameter lands in its own, none in the 8-bit or double ones.
    struct Visitor : VY::ParamVisitor {
        void visit(VY::Param&, void* out) override { *static_cast<int*>(out) = 0; }
        void visit(VY::PointParam&, void* out) override { *static_cast<int*>(out) = 1; }
        void visit(VY::ColorParam&, void* out) override { *static_cast<int*>(out) = 2; }
        void visit(VY::NumericParamImpl<std::uint8_t>&, void* out) override { *static_cast<int*>(out) = 3; }
        void visit(Bool&, void* out) override { *static_cast<int*>(out) = 4; }
        void visit(VY::NumericParamImpl<double>&, void* out) override { *static_cast<int*>(out) = 5; }
        void visit(Float&, void* out) override { *static_cast<int*>(out) = 6; }
        void visit(Long&, void* out) override { *static_cast<int*>(out) = 7; }
        void visit(Short&, void* out) override { *static_cast<int*>(out) = 8; }
    } visitor;
    VY::PointParam point("P", "test.num.visit.point");
    VY::ColorParam colour("C", "test.num.visit.colour");
    Bool flag("B", "test.num.visit.bool");
    Float f("F", "test.num.visit.float");
    Long l("L", "test.num.visit.long");
    const std::pair<VY::Param*, int> cases[] = {{&point, 1}, {&colour, 2}, {&flag, 4}, {&f, 6}, {&l, 7}, {&a, 8}};
    for (const auto& [param, place] : cases) {
        // No overload writes -1, so it would remain if accept reached none of them.
        int seen = -1;
        param->accept(visitor, &seen);
        EXPECT_EQ(seen, place) << param->id();
        // The base's accept is the plain parameter's overload.
        param->VY::Param::accept(visitor, &seen);
        EXPECT_EQ(seen, 0) << param->id();
    }

    // A visitor that overrides nothing leaves out as it was.
    struct Silent : VY::ParamVisitor {
    } silent;
    for (const auto& [param, place] : cases) {
        int seen = -1;
        param->accept(silent, &seen);
        EXPECT_EQ(seen, -1) << param->id();
    }
}

} // namespace
