/*
 * Tests the parameter base class and the notification that goes out when a parameter changes. A
 * change, or a direct call of notifyParamChanged(), clones the parameter once and carries that
 * copy inside a ParamChangedNotification to the RecordingListener alive in the test. The counters
 * TextParam::copiesMade and livingCopies and the NotificationCenter instance are shared between
 * tests, so a test must end with no copy alive and no listener registered. The visitor tests check
 * which overload accept() reaches for a parameter or notification type.
 */
#include "toolkit/params/Param.h"

#include "toolkit/params/ColorParam.h"
#include "toolkit/params/ParamChangedNotification.h"
#include "toolkit/params/ParamRange.h"
#include "toolkit/params/ParamVisitor.h"
#include "toolkit/params/PointParam.h"

#include "toolkit/RecordingListener.h"
#include "toolkit/TextParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::RecordingListener;
using testing_support::SeenChange;
using testing_support::TextParam;

/// A parameter that keeps every behaviour of the base.
class BareParam : public VY::Param {
public:
    using Param::Param;
    void resetToDefault() override {}
    // The copy constructor is private, so std::make_unique could not call it; the new expression
    // works because it stands inside the class.
    std::unique_ptr<VY::Param> clone() const override { return std::unique_ptr<VY::Param>(new BareParam(*this)); }

private:
    BareParam(const BareParam& other) = default;
};

/// Names the overload a parameter's accept reached, through `out`.
class NamingVisitor : public VY::ParamVisitor {
public:
    // accept() hands on the caller's out pointer, so an overload writes straight into the string
    // that visitedKind() owns.
    void visit(VY::Param&, void* out) override { name(out, "Param"); }
    void visit(VY::PointParam&, void* out) override { name(out, "PointParam"); }
    void visit(VY::ColorParam&, void* out) override { name(out, "ColorParam"); }

private:
    // The cast is unchecked: out must point to a living std::string.
    static void name(void* out, const char* kind) { *static_cast<std::string*>(out) = kind; }
};

std::string visitedKind(VY::Param& param)
{
    NamingVisitor visitor;
    // Stays "none" if accept() reaches no overload, which a failure message then tells apart from
    // a wrong overload.
    std::string kind = "none";
    param.accept(visitor, &kind);
    return kind;
}

TEST(Param, BaseOperationsHaveNeutralResults)
{
    BareParam param("Label", "test.param.base");
    EXPECT_EQ(param.name(), "Label");
    EXPECT_STREQ(param.id(), "test.param.base");

    // Preset so that a toString() that writes nothing can be told from one that clears the text.
    std::string text = "untouched";
    param.toString(text);
    EXPECT_EQ(text, "untouched");

    // Unlike toString(), rangeText() does write: both presets must come back empty.
    std::string minimum = "min";
    std::string maximum = "max";
    param.rangeText(minimum, maximum);
    EXPECT_EQ(minimum, "");
    EXPECT_EQ(maximum, "");

    const int decimals = 2;
    EXPECT_FALSE(param.setStepMode(1, &decimals));
    EXPECT_EQ(param.getNormalized(), 0.0);
    EXPECT_TRUE(param.isDefault());

    // The value operations do nothing and send nothing.
    RecordingListener listener;
    param.detachStorage();
    param.nudge(3.0f, true);
    param.setRange(ParamRange{0.0, 10.0, 5.0, 2});
    param.parse("7");
    param.setValue(4.0);
    param.setNormalized(0.5);
    EXPECT_EQ(listener.notifications, 0);
}

TEST(Param, EqualsComparesTextForms)
{
    // A BareParam writes no text, so these two compare as equal although their names and ids
    // differ.
    BareParam bareA("A", "test.param.eq.bareA");
    BareParam bareB("B", "test.param.eq.bareB");
    TextParam one("One", "test.param.eq.one", "1");
    TextParam otherOne("Other", "test.param.eq.otherOne", "1");
    TextParam two("Two", "test.param.eq.two", "2");

    EXPECT_TRUE(bareA.equals(&bareB)); // two empty texts
    EXPECT_TRUE(one.equals(&otherOne));
    EXPECT_FALSE(one.equals(&two));
    // The text "1" is compared with the empty text of a bare parameter.
    EXPECT_FALSE(one.equals(&bareA));
    EXPECT_FALSE(one.equals(nullptr));
    EXPECT_FALSE(bareA.equals(nullptr));
}

TEST(Param, AcceptReachesTheOverloadOfTheOwnType)
{
    BareParam bare("Bare", "test.param.accept.bare");
    VY::PointParam point("Point", "test.param.accept.point");
    VY::ColorParam color("Color", "test.param.accept.color");
    EXPECT_EQ(visitedKind(bare), "Param");
    EXPECT_EQ(visitedKind(point), "PointParam");
    EXPECT_EQ(visitedKind(color), "ColorParam");
    // Through a copy the type is kept.
    EXPECT_EQ(visitedKind(*point.clone()), "PointParam");
    EXPECT_EQ(visitedKind(*color.clone()), "ColorParam");

    // A visitor that answers nothing leaves out as the caller set it.
    struct Silent : VY::ParamVisitor {
    } silent;
    // Silent overrides no visit, so the inherited ones run; the preset text shows that they leave
    // out alone.
    std::string out = "kept";
    point.accept(silent, &out);
    EXPECT_EQ(out, "kept");
}

TEST(Param, CopiesKeepNameAndIdButNotTheHelpText)
{
    TextParam param("Center", "test.param.copy", "5");
    param.setHelpText("Drag to move");
    EXPECT_EQ(param.helpText(), "Drag to move");

    const std::unique_ptr<VY::Param> copy = param.clone();
    EXPECT_EQ(copy->name(), "Center");
    EXPECT_STREQ(copy->id(), "test.param.copy");
    // The help text is the one property checked here that a copy does not take over.
    EXPECT_EQ(copy->helpText(), "");
    EXPECT_TRUE(copy->equals(&param));
}

TEST(Param, ChangeWithoutListenersMakesAndFreesOneCopy)
{
    TextParam param("Name", "test.param.nolistener");
    // A registered listener would receive the change and could make copies of its own, so the test
    // stops if one is left over.
    ASSERT_EQ(NotificationCenter::instance().listenerCount(), 0u);
    // This counter keeps growing from test to test, so only the difference of one is compared,
    // while livingCopies must return to zero.
    const int copiesBefore = TextParam::copiesMade;
    param.setText("x");
    EXPECT_EQ(TextParam::copiesMade, copiesBefore + 1);
    EXPECT_EQ(TextParam::livingCopies, 0);
}

TEST(Param, NotificationCarriesACopyTakenAtTheChange)
{
    TextParam param("Name", "test.param.copy.carried", "before");
    RecordingListener listener;
    // No count of copies can be -1, so this value shows up if the reaction never ran.
    int livingDuringDelivery = -1;
    VY::Param* carried = nullptr;
    listener.reaction = [&](VY::ParamChangedNotification& notification) {
        livingDuringDelivery = TextParam::livingCopies;
        // Only the address is kept for the comparison below. The copy is destroyed before
        // setText() returns, so the pointer must not be followed afterwards.
        carried = notification.param();
    };

    param.setText("after");
    EXPECT_EQ(listener.changes, (std::vector<SeenChange>{{"test.param.copy.carried", "after"}}));
    EXPECT_EQ(livingDuringDelivery, 1);
    EXPECT_NE(carried, &param);
    EXPECT_EQ(TextParam::livingCopies, 0);
}

/// A parameter whose clone fails to produce an object.
class UncopyableParam : public BareParam {
public:
    using BareParam::BareParam;
    std::unique_ptr<VY::Param> clone() const override { return nullptr; }
};

TEST(ParamChangedNotification, NullCopyIsCarriedAndCloned)
{
    UncopyableParam param("Name", "test.param.nullclone");
    RecordingListener listener;
    std::unique_ptr<VY::Notification> copy;
    // The notification is only lent to the reaction by reference; a clone keeps its content for
    // the checks after delivery.
    listener.reaction = [&copy](VY::ParamChangedNotification& notification) { copy = notification.clone(); };

    param.notifyParamChanged();
    ASSERT_EQ(listener.changes.size(), 1u);
    // With no parameter to read from, the listener records an empty id.
    EXPECT_EQ(listener.changes.front().id, "");
    // Has to stop the test on null, because the next check dereferences the copy.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<VY::ParamChangedNotification&>(*copy).param(), nullptr);
}

TEST(ParamChangedNotification, CloneOwnsItsOwnCopyOfTheParameter)
{
    TextParam param("Name", "test.param.notification.clone", "v");
    std::unique_ptr<VY::Notification> copy;
    {
        // The inner block ends the original before its clone. The count goes from 2 to 1, not to
        // 0, which shows that the clone holds a parameter of its own.
        VY::ParamChangedNotification original(param.clone());
        copy = original.clone();
        EXPECT_EQ(TextParam::livingCopies, 2);
    }
    EXPECT_EQ(TextParam::livingCopies, 1);

    // A plain visitor hears the parameter-changed kind through accept.
    struct KindVisitor : VY::NotificationVisitor {
        using VY::NotificationVisitor::visit;
        // Keeps a plain pointer into the notification, so seen may be used only until copy.reset()
        // below.
        void visit(VY::ParamChangedNotification& notification) override { seen = notification.param(); }
        void visit(VY::Notification&) override { other = true; }
        VY::Param* seen = nullptr;
        bool other = false;
    } visitor;
    copy->accept(visitor);
    ASSERT_NE(visitor.seen, nullptr);
    EXPECT_FALSE(visitor.other);
    std::string text;
    visitor.seen->toString(text);
    EXPECT_EQ(text, "v");

    copy.reset();
    EXPECT_EQ(TextParam::livingCopies, 0);
}

TEST(Notification, OtherKindsReachTheGeneralVisit)
{
    // Ping has no accept() of its own, so the call below runs the inherited one, which must end in
    // the general overload.
    struct Ping : VY::Notification {
        std::unique_ptr<VY::Notification> clone() const override { return std::make_unique<Ping>(); }
    } ping;
    struct KindVisitor : VY::NotificationVisitor {
        using VY::NotificationVisitor::visit;
        void visit(VY::ParamChangedNotification&) override { paramChanged = true; }
        void visit(VY::Notification&) override { other = true; }
        bool paramChanged = false;
        bool other = false;
    } visitor;
    ping.accept(visitor);
    EXPECT_TRUE(visitor.other);
    EXPECT_FALSE(visitor.paramChanged);
}

} // namespace
