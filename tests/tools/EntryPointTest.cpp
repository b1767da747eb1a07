// The module's property list, entry point and global commands.

#include "EffectFixture.h"

#include "host/api/HostFlags.h"
#include "host/api/PropertyList.h"

#include <dlfcn.h>

#include <cstring>

namespace effecttest {
namespace {

using hostapi::Command;

// Returns a view into the loaded module's own memory, not a copy. It stays valid because
// effectModule keeps the module loaded to the end of the program.
std::span<const std::uint8_t> propertyListBytes()
{
    effectModule(); // loaded, and kept loaded
    // RTLD_NOLOAD opens nothing new: it gives a handle only if the module is already loaded, so
    // the symbols come from the same image the other tests use.
    void* module = dlopen(standin::defaultModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(nullptr, module);
    const auto* bytes = static_cast<const std::uint8_t*>(dlsym(module, hostapi::kPropertyListSymbol));
    const auto* size = static_cast<const std::uint32_t*>(dlsym(module, hostapi::kPropertyListSizeSymbol));
    // This drops only the reference taken by dlopen above; the module stays mapped and both
    // pointers remain usable.
    dlclose(module);
    return {bytes, *size};
}

// Checks the parsed list, while the next test checks the raw bytes it is stored as. Neither needs
// a host session, so both are plain tests without the fixture.
TEST(PropertyList, DescribesTheEffect)
{
    const standin::PropertyList& list = effectModule().properties();
    EXPECT_EQ(12u, list.propertyCount);
    EXPECT_EQ(platform::fourCC("eFKT"), list.kind);
    EXPECT_EQ(" Orvane", list.name);
    EXPECT_EQ("Zarnel Orvane", list.category);
    EXPECT_EQ("EntryPointFunc", list.entryPoint);
    EXPECT_EQ("QVLT Custom Flare", list.matchName);
    EXPECT_EQ(0x180600u, list.version);
    EXPECT_EQ(0x2888032u, list.outFlags);
    EXPECT_EQ(0x140Eu, list.outFlags2);
}

TEST(PropertyList, BytesAreLittleEndianWithReversedCodes)
{
    const std::span<const std::uint8_t> bytes = propertyListBytes();
    // Version 1, a zero word, 12 properties; then the first property:
    // vendor "8BIM" and key "kind" stored reversed, id 0, length 4, 'eFKT'.
    const std::uint8_t expected[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 'M', 'I', 'B', '8',
                                     'd',  'n',  'i',  'k',  0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 'T',
                                     'K',  'F',  'e'};
    ASSERT_GE(bytes.size(), sizeof(expected));
    // Codes are stored as little-endian words, so 'eFKT' appears in memory as T, K, F, e.
    EXPECT_EQ(0, std::memcmp(expected, bytes.data(), sizeof(expected)));
    // The name follows: length 8, " Orvane" with its length byte, no padding.
    const std::uint8_t name[] = {'M', 'I', 'B', '8', 'e', 'm', 'a', 'n', 0, 0, 0, 0, 8, 0, 0, 0,
                                 7,   ' ', 'O', 'r', 'v', 'a', 'n', 'e'};
    // The name property starts right after the 30 bytes checked above. Its length 8 is one length
    // byte (7) plus seven characters, already a multiple of four.
    EXPECT_EQ(0, std::memcmp(name, bytes.data() + sizeof(expected), sizeof(name)));
}

// Each test starts with a fresh session that has received no command yet, and the inherited
// TearDown checks for leaked handles afterwards.
class EntryPointTest : public EffectTest {};

TEST_F(EntryPointTest, AboutNamesTheEffectAndVersion)
{
    std::string text;
    ASSERT_EQ(hostapi::kErrNone, session->about(text));
    // The 22 characters compared run up to and including the carriage return; the next check wants
    // some text after it.
    EXPECT_EQ(0, std::strncmp(session->out().returnMessage, "Zarnel Orvane, v3.0.0\r", 22));
    EXPECT_GT(std::strlen(session->out().returnMessage), 22u);
}

TEST_F(EntryPointTest, GlobalSetupDeclaresFlagsVersionAndRegisters)
{
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    // Only the masked bits are compared, so other flags may be set as well. The same bits are part
    // of the 0x2888032 in the property list.
    EXPECT_EQ(0x8030u, session->out().flags & 0x8030u);
    EXPECT_EQ(0x140Eu, session->out().flags2 & 0x140Eu);
    EXPECT_EQ(0u, session->out().flags2 & hostapi::kOut2NoSequenceDataClone);
    EXPECT_EQ(0x180600u, session->out().version);
    EXPECT_EQ("QVLT Custom Flare", session->registeredMatchName);
}

TEST_F(EntryPointTest, PremiereGetsNoRegistrationAndNoSequenceClone)
{
    // The host application is fixed when a session is made, so the default one from SetUp has to
    // be replaced before any command.
    startSession({hostapi::kAppPremierePro});
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    EXPECT_EQ("", session->registeredMatchName);
    EXPECT_NE(0u, session->out().flags2 & hostapi::kOut2NoSequenceDataClone);
}

TEST_F(EntryPointTest, GlobalTablesHoldTheScreenAndDivideTables)
{
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    const std::vector<std::uint8_t> tables = session->bytesOf(session->in().globalData);
    // Two tables of 0x10000 bytes lie back to back, one entry for each pair of byte values.
    ASSERT_EQ(0x20000u, tables.size());
    for (int b = 0; b < 256; ++b) {
        for (int a = 0; a < 256; ++a) {
            // Integer division rounds down: for a = b = 128, 127 * 127 / 255 is 63, so the entry
            // is 192.
            const int screen = 255 - (255 - a) * (255 - b) / 255;
            ASSERT_EQ(screen, tables[static_cast<std::size_t>(a + 256 * b)]) << a << ", " << b;
        }
    }
    for (int i = 0; i < 0xFFFF; ++i) {
        // The low byte is the numerator and the high byte the divisor; a zero divisor gives 0.
        // Index 0x8040 gives 64 * 256 / 128 = 128, and 0x40FF gives 1020, capped to 255.
        const int divide = i < 256 ? 0 : std::min(255, (i & 0xFF) * 256 / (i >> 8));
        ASSERT_EQ(divide, tables[static_cast<std::size_t>(0x10000 + i)]) << i;
    }
    // The loop stops one short of this last entry, where 255 * 256 / 255 = 256 is capped to 255.
    EXPECT_EQ(255, tables[0x1FFFF]);
}

TEST_F(EntryPointTest, SecondGlobalSetupKeepsTheTables)
{
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    const hostapi::Handle tables = session->in().globalData;
    const std::size_t handles = session->liveHandles();
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    // The same handle and an unchanged handle count together show that the tables were neither
    // replaced nor allocated a second time.
    EXPECT_EQ(tables, session->in().globalData);
    EXPECT_EQ(handles, session->liveHandles());
}

TEST_F(EntryPointTest, GlobalSetdownFreesTheTables)
{
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    ASSERT_EQ(hostapi::kErrNone, session->globalSetdown());
    EXPECT_EQ(nullptr, session->in().globalData);
    // With no instance set up, the tables are all the effect may hold, so the count must fall to
    // zero.
    EXPECT_EQ(0u, session->liveHandles());
}

TEST_F(EntryPointTest, UnhandledCommandsAnswerZeroAndChangeNothing)
{
    // A full instance gives the loop live handles and sequence data that a wrongly handled command
    // could disturb.
    setUpInstance();
    const std::size_t handles = session->liveHandles();
    const hostapi::Handle data = session->in().sequenceData;
    for (const std::int32_t command : {2, 10, 12, 16, 17, 18, 19, 20, 21, 25, 1000, -1}) {
        // Cleared before each command, so that flags left by an earlier one are not taken for its
        // answer.
        session->out().flags = 0;
        EXPECT_EQ(hostapi::kErrNone, session->send(static_cast<Command>(command))) << command;
        EXPECT_EQ(0u, session->out().flags) << command;
        EXPECT_EQ(handles, session->liveHandles()) << command;
        EXPECT_EQ(data, session->in().sequenceData) << command;
    }
}

TEST_F(EntryPointTest, CommandsWithoutTheirExtraRecordAreRefused)
{
    setUpInstance();
    // These commands are sent without the extra record they work on, and must return an error
    // instead of reading through a null pointer.
    for (const Command command : {Command::UserChangedParam, Command::Event, Command::ArbitraryCallback}) {
        EXPECT_EQ(hostapi::kErrBadCallbackParam, session->send(command)) << static_cast<int>(command);
    }
}

TEST_F(EntryPointTest, MissingRecordsAndSuitesBecomeErrorNumbers)
{
    const hostapi::EntryPointFunction entry = effectModule().entryPoint();
    // Calls the entry point directly, since the session would pass its own records.
    EXPECT_EQ(hostapi::kErrBadCallbackParam,
              entry(static_cast<std::int32_t>(Command::About), nullptr, nullptr, nullptr, nullptr, nullptr));
    // The registration suite is fetched through the composition services:
    // its absence is an exception inside the effect, 516 at the host.
    session->missingSuites.insert("AEGP Utility Suite");
    EXPECT_EQ(hostapi::kErrBadCallbackParam, session->globalSetup());
}

TEST_F(EntryPointTest, GlobalSetupWithoutMemoryReportsIt)
{
    // The hook refuses handles of every size and must be in place before global set-up, which
    // allocates the tables.
    session->refuseHandle = [](std::uint64_t) { return true; };
    EXPECT_EQ(hostapi::kErrOutOfMemory, session->globalSetup());
    // Global data stays null after the failure, so the host is not left with a half-made table.
    EXPECT_EQ(nullptr, session->in().globalData);
}

} // namespace
} // namespace effecttest
