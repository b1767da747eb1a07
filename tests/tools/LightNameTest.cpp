// The "Light Source Naming" data and its arbitrary-data callbacks.

#include "EffectFixture.h"

#include <cstring>
#include <string>

namespace effecttest {
namespace {

using hostapi::ArbitraryExtra;
using hostapi::ArbitraryFunction;

// Stands as the refcon of a call unless a test passes another value. With 0xDEADBEEF in its place
// the session answers with an error, as ForeignRefconIsRefused shows.
constexpr std::uintptr_t kRefcon = 0xCAFEBABE;

// Each helper fills the part of an ArbitraryExtra that belongs to one callback and sends it
// through session->arbitrary. The blocks that come back are noted in made_, so a test can drop a
// handle without freeing it.
class LightNameTest : public EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        setUpWithoutData();
    }

    void TearDown() override
    {
        // The blocks are given back through session, so this has to come before the base class
        // ends its part.
        for (const hostapi::Handle handle : made_) {
            dispose(handle);
        }
        EffectTest::TearDown();
    }

    // Starts from a value-initialised extra, so a field that a test leaves alone is zero. The
    // caller still has to fill the member of u that matches the function.
    ArbitraryExtra call(ArbitraryFunction function, std::uintptr_t refcon = kRefcon) const
    {
        ArbitraryExtra extra{};
        extra.function = function;
        extra.id = 29;
        extra.refcon = reinterpret_cast<void*>(refcon);
        return extra;
    }

    /// A new block through the effect, freed when the test ends.
    hostapi::Handle newBlock()
    {
        // Starts null, so a callback that stores nothing gives a null handle, which keep leaves
        // out of made_.
        hostapi::Handle handle = nullptr;
        ArbitraryExtra extra = call(ArbitraryFunction::New);
        extra.u.newData.result = &handle;
        EXPECT_EQ(hostapi::kErrNone, session->arbitrary(extra));
        return keep(handle);
    }

    hostapi::Handle scan(const std::string& text)
    {
        hostapi::Handle handle = nullptr;
        ArbitraryExtra extra = call(ArbitraryFunction::Scan);
        // Text and length are passed apart, and the length leaves out the closing zero: "1\nKey
        // Light" goes in as 11 bytes.
        extra.u.scan = {text.data(), static_cast<std::uint32_t>(text.size()), &handle};
        EXPECT_EQ(hostapi::kErrNone, session->arbitrary(extra));
        return keep(handle);
    }

    // Returns the printed text up to its first zero byte. The default size of 864 is the one that
    // PrintSize reports for a block.
    std::string print(hostapi::Handle block, std::uint32_t size = 864)
    {
        // The effect is told of size bytes only, and the 16 behind them hold '#' as a guard. For a
        // size of 4 the buffer has 20 bytes and the loop checks 4 to 19.
        std::vector<char> buffer(size + 16, '#');
        ArbitraryExtra extra = call(ArbitraryFunction::Print);
        extra.u.print = {0, block, size, buffer.data()};
        EXPECT_EQ(hostapi::kErrNone, session->arbitrary(extra));
        // Nothing is written past the buffer the host gave.
        for (std::size_t i = size; i < buffer.size(); ++i) {
            EXPECT_EQ('#', buffer[i]) << "written at " << i;
        }
        return std::string(buffer.data());
    }

    std::int32_t compare(hostapi::Handle a, hostapi::Handle b)
    {
        std::int32_t result = -1;
        ArbitraryExtra extra = call(ArbitraryFunction::Compare);
        extra.u.compare = {a, b, &result};
        EXPECT_EQ(hostapi::kErrNone, session->arbitrary(extra));
        return result;
    }

    // Notes a handle for TearDown and passes it through. Call it once for a handle, or it is
    // disposed of twice; newBlock and scan have already done so for theirs, while results of Copy,
    // Interpolate and Unflatten need it from the test.
    hostapi::Handle keep(hostapi::Handle handle)
    {
        if (handle != nullptr) {
            made_.push_back(handle);
        }
        return handle;
    }

    // Leaves the handle in made_, so it is meant for the loop in TearDown; a kept block given to
    // it earlier would be disposed of again there.
    void dispose(hostapi::Handle handle)
    {
        ArbitraryExtra extra = call(ArbitraryFunction::Dispose);
        extra.u.dispose.data = handle;
        EXPECT_EQ(hostapi::kErrNone, session->arbitrary(extra));
    }

private:
    std::vector<hostapi::Handle> made_;
};

TEST_F(LightNameTest, DefaultBlockPrintsAndScansBack)
{
    const hostapi::Handle block = newBlock();
    const std::vector<std::uint8_t> bytes = session->bytesOf(block);
    // Stops the test on another size, because the next lines read at fixed places: the number at
    // byte 0 and the name from byte 4.
    ASSERT_EQ(72u, bytes.size());
    EXPECT_EQ(1, bytes[0]);
    EXPECT_STREQ("Light", reinterpret_cast<const char*>(bytes.data() + 4));

    const std::string text = print(block);
    EXPECT_EQ("1\nLight\n", text);
    // The round trip: the printed text, scanned into a second block, has to compare equal to the
    // first.
    EXPECT_EQ(hostapi::kCompareEqual, compare(block, scan(text)));
}

TEST_F(LightNameTest, ScanTakesTheFirstWordAfterTheLineBreak)
{
    EXPECT_EQ("1\nKey\n", print(scan("1\nKey Light")));
    // The number is still taken when no line break follows it, and the name is then the default
    // one.
    EXPECT_EQ("7\nLight\n", print(scan("7 without a line break")));
    const std::string longWord = "1\n" + std::string(100, 'x');
    // Of 100 letters 63 stay, which with the closing zero fill a name field of 64 bytes.
    EXPECT_EQ("1\n" + std::string(63, 'x') + "\n", print(scan(longWord)));
}

TEST_F(LightNameTest, CompareCountsCase)
{
    const hostapi::Handle light = newBlock();
    EXPECT_EQ(hostapi::kCompareEqual, compare(light, light));
    EXPECT_EQ(hostapi::kCompareNotEqual, compare(light, scan("1\nlight")));
    // The number counts as well as the name: here only the 1 and the 2 differ.
    EXPECT_EQ(hostapi::kCompareNotEqual, compare(light, scan("2\nLight")));
}

TEST_F(LightNameTest, PrintStaysInsideASmallBuffer)
{
    const hostapi::Handle block = newBlock();
    // Four bytes hold three characters and the closing zero; a single byte holds just the zero.
    EXPECT_EQ("1\nL", print(block, 4));
    EXPECT_EQ("", print(block, 1));
}

TEST_F(LightNameTest, ForeignRefconIsRefused)
{
    const hostapi::Handle block = newBlock();
    std::uint32_t size = 0;
    ArbitraryExtra printSize = call(ArbitraryFunction::PrintSize, 0xDEADBEEF);
    printSize.u.printSize = {block, &size};
    EXPECT_EQ(hostapi::kErrForeignData, session->arbitrary(printSize));

    char buffer[16] = {};
    ArbitraryExtra printCall = call(ArbitraryFunction::Print, 0xDEADBEEF);
    printCall.u.print = {0, block, sizeof(buffer), buffer};
    EXPECT_EQ(hostapi::kErrForeignData, session->arbitrary(printCall));

    hostapi::Handle result = nullptr;
    ArbitraryExtra copy = call(ArbitraryFunction::Copy, 0xDEADBEEF);
    copy.u.copy = {block, &result};
    EXPECT_EQ(hostapi::kErrForeignData, session->arbitrary(copy));
    ArbitraryExtra interpolate = call(ArbitraryFunction::Interpolate, 0xDEADBEEF);
    interpolate.u.interpolate = {block, block, 0.5, &result};
    EXPECT_EQ(hostapi::kErrForeignData, session->arbitrary(interpolate));
    // Neither refused call stored a handle, so there is nothing to keep.
    EXPECT_EQ(nullptr, result);

    ArbitraryExtra newCall = call(ArbitraryFunction::New, 0xDEADBEEF);
    newCall.u.newData.result = &result;
    // New answers a foreign refcon with another error than the calls that are handed an existing
    // block.
    EXPECT_EQ(hostapi::kErrInternalDamage, session->arbitrary(newCall));

    // The same question with the usual refcon succeeds, so the refusals above come from the refcon
    // and not from the block.
    ArbitraryExtra ownPrintSize = call(ArbitraryFunction::PrintSize);
    ownPrintSize.u.printSize = {block, &size};
    EXPECT_EQ(hostapi::kErrNone, session->arbitrary(ownPrintSize));
    EXPECT_EQ(864u, size);
}

TEST_F(LightNameTest, CopyAndInterpolateTakeTheSource)
{
    const hostapi::Handle key = scan("1\nKey");
    hostapi::Handle copied = nullptr;
    ArbitraryExtra copy = call(ArbitraryFunction::Copy);
    copy.u.copy = {key, &copied};
    ASSERT_EQ(hostapi::kErrNone, session->arbitrary(copy));
    keep(copied);
    EXPECT_EQ("1\nKey\n", print(copied));

    hostapi::Handle between = nullptr;
    ArbitraryExtra interpolate = call(ArbitraryFunction::Interpolate);
    // Halfway between "Key" and the default "Light" the result is still the first block's name;
    // names are not mixed.
    interpolate.u.interpolate = {key, newBlock(), 0.5, &between};
    ASSERT_EQ(hostapi::kErrNone, session->arbitrary(interpolate));
    keep(between);
    EXPECT_EQ("1\nKey\n", print(between));
}

TEST_F(LightNameTest, FlattenAndUnflattenTakeOnlyTheirOwnSize)
{
    const hostapi::Handle key = scan("1\nKey");
    std::uint32_t size = 0;
    ArbitraryExtra flatSize = call(ArbitraryFunction::FlatSize);
    flatSize.u.flatSize = {key, &size};
    ASSERT_EQ(hostapi::kErrNone, session->arbitrary(flatSize));
    ASSERT_EQ(72u, size);

    std::uint8_t flat[80];
    std::memset(flat, 0xEE, sizeof(flat));
    ArbitraryExtra flatten = call(ArbitraryFunction::Flatten);
    // One byte less than the 72 needed. The call reports no error but writes nothing, so the 0xEE
    // put there beforehand remains.
    flatten.u.flatten = {key, 71, flat};
    ASSERT_EQ(hostapi::kErrNone, session->arbitrary(flatten));
    EXPECT_EQ(0xEE, flat[0]);
    flatten.u.flatten.bufferSize = 72;
    ASSERT_EQ(hostapi::kErrNone, session->arbitrary(flatten));
    EXPECT_EQ(session->bytesOf(key), std::vector<std::uint8_t>(flat, flat + 72));

    hostapi::Handle unflattened = nullptr;
    ArbitraryExtra unflatten = call(ArbitraryFunction::Unflatten);
    // One byte more than a block has: again no error, and the result stays null.
    unflatten.u.unflatten = {73, flat, &unflattened};
    ASSERT_EQ(hostapi::kErrNone, session->arbitrary(unflatten));
    EXPECT_EQ(nullptr, unflattened);

    // A block whose name fills its field without an end is cut at 63.
    std::memset(flat + 4, 'n', 64);
    // The extra still points at flat and unflattened, so only the size has to change for the
    // second try.
    unflatten.u.unflatten.bufferSize = 72;
    ASSERT_EQ(hostapi::kErrNone, session->arbitrary(unflatten));
    keep(unflattened);
    EXPECT_EQ("1\n" + std::string(63, 'n') + "\n", print(unflattened));
}

TEST_F(LightNameTest, NewBlockWithoutMemoryReportsIt)
{
    // Set after SetUp has run, so it refuses only the handles asked for from here on, whatever
    // their size.
    session->refuseHandle = [](std::uint64_t) { return true; };
    hostapi::Handle handle = nullptr;
    ArbitraryExtra extra = call(ArbitraryFunction::New);
    extra.u.newData.result = &handle;
    EXPECT_EQ(hostapi::kErrOutOfMemory, session->arbitrary(extra));
    EXPECT_EQ(nullptr, handle);
}

} // namespace
} // namespace effecttest
