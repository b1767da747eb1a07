/*
 * Tests the list of parameters an owner holds and the calls it forwards to them by index. Tests
 * move mock parameters into the owner and keep plain pointers to them, on which they program
 * answers and expected calls; these pointers are valid only while the list still holds the mocks.
 * Reads pass to the parameter at the index, or give a neutral answer if there is none. Most writes
 * set the value first and then raise the changed flag, which notifyChanges() and commitChanges()
 * ask for later.
 */
#include "toolkit/params/ParameterOwner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrictMock;

/// Mocks every operation of a parameter of kind `Kind`.
template <typename Kind>
class MockParameter : public Kind {
public:
    // Reporting the destructor as a mocked call lets a test expect the deletion. It works because
    // the body runs before the mock's members and bases are destroyed.
    ~MockParameter() override { destroyed(); }

    MOCK_METHOD(void, destroyed, ());
    // The override in these declarations makes the build fail if a signature drifts from the
    // virtual method it stands for.
    MOCK_METHOD(void, attach, (ParameterOwner*, std::int32_t, std::int32_t), (override));
    MOCK_METHOD(bool, isActive, (), (const, override));
    MOCK_METHOD(void, setIndex, (int), (override));
    MOCK_METHOD(void, getText, (std::string&), (const, override));
    MOCK_METHOD(bool, matches, (std::string_view), (const, override));
    MOCK_METHOD(const char*, labelFor, (double), (const, override));
    MOCK_METHOD(void, setChanged, (bool), (override));
    MOCK_METHOD(void, commitChange, (), (override));
    MOCK_METHOD(bool, isChanged, (), (const, override));
    MOCK_METHOD(void, acceptValue, (double), (override));
    MOCK_METHOD(double, valueAtStep, (unsigned), (const, override));
    MOCK_METHOD(double, getValue, (), (const, override));
    MOCK_METHOD(void, setValue, (double), (override));
    MOCK_METHOD(int, intQueryA, (), (const, override));
    MOCK_METHOD(double, doubleQuery, (), (const, override));
    MOCK_METHOD(int, intQueryB, (), (const, override));
    MOCK_METHOD(void, setStep, (unsigned), (override));
    MOCK_METHOD(void, format, (double, std::string&), (const, override));
    MOCK_METHOD(double, parse, (const std::string&), (const, override));
    MOCK_METHOD(void, formatStep, (unsigned, std::string&), (const, override));
    MOCK_METHOD(void, resetToDefault, (), (override));
};

/// Adds the typed value of one of the three known kinds.
template <typename Kind, typename Value>
class MockTypedParameter : public MockParameter<Kind> {
public:
    // Value must be exactly the type the kind uses (double, std::int32_t or bool), otherwise the
    // override does not match.
    MOCK_METHOD(Value, getTyped, (), (const, override));
    MOCK_METHOD(void, setTyped, (Value), (override));
};

using MockOther = NiceMock<MockParameter<Parameter>>;
using MockDouble = NiceMock<MockTypedParameter<DoubleParameter, double>>;
using MockInteger = NiceMock<MockTypedParameter<IntegerParameter, std::int32_t>>;
using MockBool = NiceMock<MockTypedParameter<BoolParameter, bool>>;

/// An owner that records the announced parameters and lets tests put
/// empty entries into its list.
class RecordingOwner : public ParameterOwner {
public:
    // Builds a mock, moves it into the list and returns a plain pointer for programming it.
    // addParameter() already calls attach() and setIndex() before the caller can set expectations;
    // the NiceMock aliases let those calls pass silently.
    template <typename Mock>
    Mock* add(std::int32_t tag = 0, std::int32_t flags = 0)
    {
        auto parameter = std::make_unique<Mock>();
        // Has to be taken before the move, which leaves the unique_ptr empty.
        Mock* const raw = parameter.get();
        addParameter(std::move(parameter), tag, flags);
        return raw;
    }
    // addParameter() drops a null pointer, so an empty entry can only be made by writing to the
    // list directly.
    void addEmptyEntry() { parameterList().push_back(nullptr); }

    // Stores index and pointer in the order of the calls, so tests can compare whole rounds of
    // notifyChanges().
    void parameterChanged(int index, Parameter* parameter) override { announced.emplace_back(index, parameter); }

    std::vector<std::pair<int, Parameter*>> announced;
};

TEST(ParameterOwner, AddAttachesIndexesAndOwns)
{
    auto owner = std::make_unique<ParameterOwner>();
    // A strict mock fails on a call that is not expected, so adding may do nothing beyond the
    // attach() and setIndex() listed below.
    auto first = std::make_unique<StrictMock<MockParameter<Parameter>>>();
    auto second = std::make_unique<StrictMock<MockParameter<Parameter>>>();
    auto* const firstRaw = first.get();
    auto* const secondRaw = second.get();
    {
        // Each parameter must be attached before it gets its index, and the first must be finished
        // before the second starts.
        InSequence order;
        EXPECT_CALL(*firstRaw, attach(owner.get(), 7, 9));
        EXPECT_CALL(*firstRaw, setIndex(0));
        EXPECT_CALL(*secondRaw, attach(owner.get(), -1, 2));
        EXPECT_CALL(*secondRaw, setIndex(1));
    }
    owner->addParameter(std::move(first), 7, 9);
    // The null pointer takes up no place: the next parameter still gets index 1 and the count ends
    // at 2.
    owner->addParameter(nullptr, 0, 0);
    owner->addParameter(std::move(second), -1, 2);
    EXPECT_EQ(owner->parameterCount(), 2);
    EXPECT_EQ(owner->parameterAt(0), firstRaw);
    EXPECT_EQ(owner->parameterAt(1), secondRaw);
    EXPECT_EQ(owner->indexOf(secondRaw), 1);
    // This list has no empty entry, so null is not found.
    EXPECT_EQ(owner->indexOf(nullptr), -1);

    // Expected only from here on, so a deletion before the owner goes would fail the strict mocks.
    EXPECT_CALL(*firstRaw, destroyed());
    EXPECT_CALL(*secondRaw, destroyed());
    owner.reset();
}

TEST(ParameterOwner, DeleteAllEmptiesTheList)
{
    RecordingOwner owner;
    auto* const parameter = owner.add<MockOther>();
    // Clearing must cope with an entry that has nothing to delete.
    owner.addEmptyEntry();
    EXPECT_CALL(*parameter, destroyed());
    owner.deleteAllParameters();
    EXPECT_EQ(owner.parameterCount(), 0);
    // Index 0 was valid before the call and must now be treated as out of range.
    EXPECT_EQ(owner.parameterAt(0), nullptr);
}

TEST(ParameterOwner, MissingParametersGiveNeutralAnswers)
{
    RecordingOwner owner;
    owner.add<MockOther>();
    owner.addEmptyEntry();
    // Entry 0 is real and entry 1 is empty, so the list has size 2. The indexes cover a negative
    // one, the empty entry, the first one past the end, and both int limits, where careless index
    // arithmetic would overflow.
    for (const int index : {-1, 1, 2, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(owner.parameterAt(index), nullptr);
        EXPECT_FALSE(owner.isChanged(index));
        // A missing parameter counts as active, whereas the other queries answer false, zero or
        // null.
        EXPECT_TRUE(owner.isActive(index));
        EXPECT_EQ(owner.getValue(index), 0.0);
        EXPECT_EQ(owner.parseValue(index, "5"), 0.0);
        EXPECT_EQ(owner.doubleQuery(index), 0.0);
        EXPECT_EQ(owner.intQueryA(index), 0);
        EXPECT_EQ(owner.intQueryB(index), 0);
        EXPECT_EQ(owner.getValueAsDouble(index), 0.0);

        // The outputs start with old text because they must be emptied even when there is no
        // parameter to fill them.
        std::string out = "stale";
        owner.getText(index, out);
        EXPECT_EQ(out, "");
        out = "stale";
        owner.getValueLabel(index, out);
        EXPECT_EQ(out, "");
        out = "stale";
        owner.formatValue(index, 1.0, out);
        EXPECT_EQ(out, "");
        out = "stale";
        owner.formatValueAtStep(index, 3, out);
        EXPECT_EQ(out, "");
        out = "stale";
        owner.formatStep(index, 3, out);
        EXPECT_EQ(out, "");
        out = "stale";
        owner.formatCurrentValue(index, out);
        EXPECT_EQ(out, "");

        // Writes to a missing parameter have no result to compare; they must simply return.
        owner.applyText(index, "1");
        owner.setValue(index, 1.0);
        owner.setStep(index, 1);
        owner.setValueAsDouble(index, 1.0);
        owner.setValueFromText(index, "1");
    }
}

TEST(ParameterOwner, EmptyEntriesAreSkippedByTheWholeListOperations)
{
    RecordingOwner owner;
    // The list becomes empty, parameter, empty, so the real parameter has index 1 and both ends
    // need the null check.
    owner.addEmptyEntry();
    auto* const parameter = owner.add<MockOther>();
    owner.addEmptyEntry();
    ON_CALL(*parameter, isChanged()).WillByDefault(Return(true));
    // For a different text the mock falls back to false, which makes the "other" lookups below
    // fail.
    ON_CALL(*parameter, matches(std::string_view("gain"))).WillByDefault(Return(true));

    EXPECT_CALL(*parameter, resetToDefault());
    owner.resetAllParameters();
    EXPECT_CALL(*parameter, commitChange());
    owner.commitChanges();
    owner.notifyChanges(true);
    // Empty entries are not announced, but they still count for the index, hence 1 and not 0.
    EXPECT_EQ(owner.announced, (std::vector<std::pair<int, Parameter*>>{{1, parameter}}));

    // One call comes from the single pointer and one from the list; the null in each form is
    // skipped. The flag raised by resetAllParameters() above came before this expectation and does
    // not count.
    EXPECT_CALL(*parameter, setChanged(true)).Times(2);
    owner.markChanged(nullptr);
    owner.markChanged(parameter);
    const std::vector<Parameter*> list{nullptr, parameter};
    owner.markChanged(list);

    EXPECT_EQ(owner.indexFor("gain"), 1);
    EXPECT_EQ(owner.parameterFor("gain"), parameter);
    EXPECT_EQ(owner.indexFor("other"), -1);
    EXPECT_EQ(owner.parameterFor("other"), nullptr);
    // Here null is found, as the first empty entry sits at index 0.
    EXPECT_EQ(owner.indexOf(nullptr), 0);
}

TEST(ParameterOwner, TextOperationsEmptyTheOutputThenForward)
{
    RecordingOwner owner;
    auto* const parameter = owner.add<MockOther>();
    ON_CALL(*parameter, getValue()).WillByDefault(Return(2.5));
    ON_CALL(*parameter, valueAtStep(4u)).WillByDefault(Return(8.0));
    ON_CALL(*parameter, labelFor(2.5)).WillByDefault(Return("High"));
    // The fake answers append with += on purpose: if the owner did not empty the output first, the
    // result would be "stale Gain".
    ON_CALL(*parameter, getText(_)).WillByDefault(Invoke([](std::string& out) { out += "Gain"; }));
    ON_CALL(*parameter, format(_, _)).WillByDefault(Invoke([](double value, std::string& out) {
        out += std::to_string(static_cast<int>(value * 10));
    }));
    ON_CALL(*parameter, formatStep(_, _)).WillByDefault(Invoke([](unsigned step, std::string& out) {
        out += "step " + std::to_string(step);
    }));

    std::string out = "stale ";
    owner.getText(0, out);
    EXPECT_EQ(out, "Gain");
    out = "stale ";
    owner.getValueLabel(0, out);
    // The label is looked up for the current value: getValue() gives 2.5 and labelFor(2.5) gives
    // "High".
    EXPECT_EQ(out, "High");
    out = "stale ";
    owner.formatValue(0, 1.5, out);
    EXPECT_EQ(out, "15");
    out = "stale ";
    owner.formatValueAtStep(0, 4, out);
    // Step 4 is first turned into its value, 8.0, and that value is formatted: 8.0 * 10 gives
    // "80".
    EXPECT_EQ(out, "80");
    out = "stale ";
    owner.formatStep(0, 4, out);
    // Unlike the call before, the step number itself goes to the parameter's formatStep(), with no
    // value in between.
    EXPECT_EQ(out, "step 4");
    out = "stale ";
    owner.formatCurrentValue(0, out);
    EXPECT_EQ(out, "25");

    // The newer ON_CALL takes precedence over the earlier one. A null label must leave the output
    // empty, since building a string from null is not allowed.
    ON_CALL(*parameter, labelFor(2.5)).WillByDefault(Return(nullptr));
    out = "stale ";
    owner.getValueLabel(0, out);
    EXPECT_EQ(out, "");
}

TEST(ParameterOwner, QueriesPassThrough)
{
    RecordingOwner owner;
    auto* const parameter = owner.add<MockOther>();
    // Each programmed answer differs from the one the owner gives for a missing parameter, so a
    // call that is not forwarded shows up.
    ON_CALL(*parameter, isActive()).WillByDefault(Return(false));
    ON_CALL(*parameter, isChanged()).WillByDefault(Return(true));
    ON_CALL(*parameter, getValue()).WillByDefault(Return(-3.25));
    ON_CALL(*parameter, doubleQuery()).WillByDefault(Return(0.125));
    ON_CALL(*parameter, intQueryA()).WillByDefault(Return(11));
    ON_CALL(*parameter, intQueryB()).WillByDefault(Return(-12));
    ON_CALL(*parameter, parse(std::string("4"))).WillByDefault(Return(4.0));

    EXPECT_FALSE(owner.isActive(0));
    EXPECT_TRUE(owner.isChanged(0));
    EXPECT_EQ(owner.getValue(0), -3.25);
    EXPECT_EQ(owner.doubleQuery(0), 0.125);
    EXPECT_EQ(owner.intQueryA(0), 11);
    EXPECT_EQ(owner.intQueryB(0), -12);
    EXPECT_EQ(owner.parseValue(0, "4"), 4.0);
}

TEST(ParameterOwner, WritesMarkTheParameterChanged)
{
    RecordingOwner owner;
    auto* const parameter = owner.add<MockOther>();
    // The expectations on parse() below name no action, so they use this default and return 6.0.
    ON_CALL(*parameter, parse(std::string("6"))).WillByDefault(Return(6.0));
    {
        // One sequence spans all five calls below. It allows the same expectation to appear
        // several times, as an earlier one retires once a later one is met.
        InSequence order;
        EXPECT_CALL(*parameter, setValue(1.5));
        EXPECT_CALL(*parameter, setChanged(true));
        EXPECT_CALL(*parameter, setStep(3u));
        EXPECT_CALL(*parameter, setChanged(true));
        // Setting from text is parse, then set, then flag: "6" becomes 6.0, which is written like
        // any other value.
        EXPECT_CALL(*parameter, parse(std::string("6")));
        EXPECT_CALL(*parameter, setValue(6.0));
        EXPECT_CALL(*parameter, setChanged(true));
        // Text the user typed is accepted, not set: no changed flag here.
        EXPECT_CALL(*parameter, parse(std::string("6")));
        EXPECT_CALL(*parameter, acceptValue(6.0));
        // A reset raises the changed flag too, after the default has been restored.
        EXPECT_CALL(*parameter, resetToDefault());
        EXPECT_CALL(*parameter, setChanged(true));
        // The owner is destroyed at the end of the test, so the deletion must come after all the
        // writes.
        EXPECT_CALL(*parameter, destroyed());
    }
    owner.setValue(0, 1.5);
    owner.setStep(0, 3);
    owner.setValueFromText(0, "6");
    owner.applyText(0, "6");
    owner.resetAllParameters();
}

TEST(ParameterOwner, TickAnnouncesAndCommitsOnlyChangedParameters)
{
    RecordingOwner owner;
    auto* const quiet = owner.add<MockOther>();
    auto* const changed = owner.add<MockOther>();
    ON_CALL(*quiet, isChanged()).WillByDefault(Return(false));
    ON_CALL(*changed, isChanged()).WillByDefault(Return(true));

    // With false only parameters whose isChanged() is true are announced; with true, below, the
    // unchanged one is announced as well.
    owner.notifyChanges(false);
    EXPECT_EQ(owner.announced, (std::vector<std::pair<int, Parameter*>>{{1, changed}}));
    // Emptied so that the next comparison sees the second round alone.
    owner.announced.clear();
    owner.notifyChanges(true);
    EXPECT_EQ(owner.announced, (std::vector<std::pair<int, Parameter*>>{{0, quiet}, {1, changed}}));

    // Committing has no such switch: a parameter that has not changed is left out.
    EXPECT_CALL(*quiet, commitChange()).Times(0);
    EXPECT_CALL(*changed, commitChange());
    owner.commitChanges();
}

TEST(ParameterOwner, ValueAsDoubleReadsTheTypedValue)
{
    RecordingOwner owner;
    auto* const real = owner.add<MockDouble>();
    auto* const integer = owner.add<MockInteger>();
    auto* const flag = owner.add<MockBool>();
    auto* const other = owner.add<MockOther>();
    ON_CALL(*real, getTyped()).WillByDefault(Return(2.75));
    ON_CALL(*integer, getTyped()).WillByDefault(Return(-7));
    ON_CALL(*flag, getTyped()).WillByDefault(Return(true));
    // A value the owner must not use: the kind without a typed value reads as 0.0 below, not as
    // 5.0.
    ON_CALL(*other, getValue()).WillByDefault(Return(5.0));

    EXPECT_EQ(owner.getValueAsDouble(0), 2.75);
    EXPECT_EQ(owner.getValueAsDouble(1), -7.0);
    // A bool is read as 1.0 for true and, further down, as 0.0 for false.
    EXPECT_EQ(owner.getValueAsDouble(2), 1.0);
    EXPECT_EQ(owner.getValueAsDouble(3), 0.0);
    ON_CALL(*flag, getTyped()).WillByDefault(Return(false));
    EXPECT_EQ(owner.getValueAsDouble(2), 0.0);
}

TEST(ParameterOwner, ValueAsDoubleWritesTheTypedValue)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::lowest();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();

    struct IntegerCase {
        double value;
        std::int32_t expected;
    };
    // Fractions are cut towards zero, so -2.9 gives -2 and not -3. Values beyond the 32-bit range,
    // infinities included, stop at the nearer limit, and NaN gives 0. A plain cast would be
    // undefined for these. 2147483647.9 still fits, because cutting the fraction gives exactly the
    // highest value.
    const IntegerCase integerCases[] = {
        {2.9, 2}, {-2.9, -2}, {-0.5, 0}, {2147483647.9, highest}, {-2147483648.9, lowest},
        {1e12, highest}, {-1e12, lowest}, {inf, highest}, {-inf, lowest}, {nan, 0},
    };
    for (const IntegerCase& c : integerCases) {
        SCOPED_TRACE(c.value);
        // A fresh owner and mock for each case keep the expectations of one case from matching
        // calls of the next.
        RecordingOwner owner;
        auto* const integer = owner.add<MockInteger>();
        InSequence order;
        EXPECT_CALL(*integer, setTyped(c.expected));
        EXPECT_CALL(*integer, setChanged(true));
        owner.setValueAsDouble(0, c.value);
    }

    struct BoolCase {
        double value;
        bool expected;
    };
    // Everything that does not compare equal to zero is true. Negative zero equals zero and gives
    // false; NaN equals nothing and gives true.
    const BoolCase boolCases[] = {{0.0, false}, {-0.0, false}, {0.1, true}, {-3.0, true}, {nan, true}};
    for (const BoolCase& c : boolCases) {
        SCOPED_TRACE(c.value);
        RecordingOwner owner;
        auto* const flag = owner.add<MockBool>();
        InSequence order;
        EXPECT_CALL(*flag, setTyped(c.expected));
        EXPECT_CALL(*flag, setChanged(true));
        owner.setValueAsDouble(0, c.value);
    }

    RecordingOwner owner;
    auto* const real = owner.add<MockDouble>();
    auto* const other = owner.add<MockOther>();
    {
        InSequence order;
        EXPECT_CALL(*real, setTyped(-1.25));
        EXPECT_CALL(*real, setChanged(true));
    }
    // A parameter of no known typed kind is left alone: the owner neither falls back to setValue()
    // nor raises the changed flag.
    EXPECT_CALL(*other, setValue(_)).Times(0);
    EXPECT_CALL(*other, setChanged(_)).Times(0);
    owner.setValueAsDouble(0, -1.25);
    owner.setValueAsDouble(1, 4.0);
}

} // namespace
