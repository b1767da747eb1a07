/*
 * Exercises a store of keys and values kept on disk, where a key is a folder, a value is one file
 * with exactly its bytes, and names are percent-escaped into file names. The fixture points
 * XDG_CONFIG_HOME at a temporary folder before a key is made, so its tests can compare what a key
 * reports with what lies in that folder. The checks run from plain round trips through awkward
 * names to refused operations, a named pipe and a config path that is not a folder.
 */
#include "platform/RegistryKey.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class RegistryKeyTest : public ::testing::Test {
protected:
    RegistryKeyTest() : config_("XDG_CONFIG_HOME", root_.string()) {}

    // Looks up the user's root at call time, when config_ has already redirected it, and creates
    // the two levels one after the other.
    platform::RegistryKey makeKey() const
    {
        auto maker = platform::RegistryKey::currentUser().createSubKey("Quillane");
        EXPECT_TRUE(maker);
        auto key = maker->createSubKey("Tests");
        EXPECT_TRUE(key);
        return *key;
    }

    /// Every name in a folder, sorted.
    static std::set<std::string> entries(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Declared before config_, because members are built in declaration order and config_ is given
    // this folder's path.
    testing_support::TempDir root_;
    testing_support::ScopedEnv config_;
};

TEST_F(RegistryKeyTest, KeysAreFoldersUnderTheConfigFolder)
{
    const platform::RegistryKey key = makeKey();
    EXPECT_EQ(key.folder(), (root_ / "Quillane/Tests").string());
    EXPECT_TRUE(fs::is_directory(root_ / "Quillane/Tests"));
}

TEST_F(RegistryKeyTest, ValuesRoundTripTheirExactBytes)
{
    const platform::RegistryKey key = makeKey();
    EXPECT_FALSE(key.readValue("Missing"));

    // Covers no bytes at all, a lone zero, zeros in the middle and at the end, and a longer run;
    // each case overwrites the one before it.
    const Bytes cases[] = {{}, {0x00}, {0x01, 0x02, 0x03}, {0xFF, 0x00, 0x80, 0x7F, 0x00}, Bytes(5000, 0xA5)};
    for (const Bytes& bytes : cases) {
        ASSERT_TRUE(key.writeValue("Value", bytes));
        const auto read = key.readValue("Value");
        // An empty value still counts as present: the first case must give a result holding zero
        // bytes, unlike the lookup of Missing above.
        ASSERT_TRUE(read) << "present with " << bytes.size() << " bytes";
        EXPECT_EQ(*read, bytes);
        // The file holds the bytes and nothing else.
        EXPECT_EQ(fs::file_size(root_ / "Quillane/Tests/Value"), bytes.size());
    }
    // Overwriting leaves no temporary file behind.
    EXPECT_EQ(entries(key.folder()), std::set<std::string>{"Value"});
}

TEST_F(RegistryKeyTest, NamesEscapeIntoDistinctFilesInsideTheKey)
{
    EXPECT_EQ(platform::escapeRegistryName("WindowPlacement"), "WindowPlacement");
    EXPECT_EQ(platform::escapeRegistryName("a/b"), "a%2Fb");
    EXPECT_EQ(platform::escapeRegistryName("a\\b"), "a%5Cb");
    EXPECT_EQ(platform::escapeRegistryName("100%"), "100%25");
    EXPECT_EQ(platform::escapeRegistryName("."), "%2E");
    EXPECT_EQ(platform::escapeRegistryName(".."), "%2E%2E");
    // Only one dot and two dots have a meaning as path components, so three dots need no escape.
    EXPECT_EQ(platform::escapeRegistryName("..."), "...");
    EXPECT_EQ(platform::escapeRegistryName(std::string("\x01\x1F\x7F", 3)), "%01%1F%7F");
    // The explicit length keeps the zero byte; without it the string would end after the first
    // letter.
    EXPECT_EQ(platform::escapeRegistryName(std::string("a\0b", 3)), "a%00b");
    EXPECT_EQ(platform::escapeRegistryName("caf\xC3\xA9"), "caf\xC3\xA9");

    const platform::RegistryKey key = makeKey();
    // Several names collide unless the percent sign is escaped too: a/b is stored as a%2Fb, so the
    // literal name a%2Fb has to become a%252Fb, and the same holds for the single dot and %2E.
    const std::string names[] = {"/", "..", ".", "../../escape", "a/b", "a%2Fb", "%2E", "\\", "%tmp.abcdef", "\n"};
    // All names are written, with tags 1 to 10, before the first is read back, so two names
    // sharing a file would show the later tag under the earlier name.
    std::uint8_t tag = 1;
    for (const std::string& name : names) {
        ASSERT_TRUE(key.writeValue(name, Bytes{tag++})) << name;
    }
    tag = 1;
    for (const std::string& name : names) {
        EXPECT_EQ(key.readValue(name), Bytes{tag++}) << name;
    }
    // One file per name, all inside the key's folder, nothing above it.
    EXPECT_EQ(entries(key.folder()).size(), std::size(names));
    EXPECT_EQ(entries(root_.path()), std::set<std::string>{"Quillane"});
    EXPECT_EQ(entries(root_ / "Quillane"), std::set<std::string>{"Tests"});
}

TEST_F(RegistryKeyTest, FailuresAreReportedAndChangeNothing)
{
    const platform::RegistryKey key = makeKey();
    EXPECT_FALSE(key.writeValue("", Bytes{1}));
    EXPECT_FALSE(key.readValue(""));
    EXPECT_FALSE(key.createSubKey(""));
    EXPECT_FALSE(key.writeValue("Big", Bytes(platform::RegistryKey::kMaxValueBytes + 1)));

    // A value file grown past the limit outside the program reads as missing.
    {
        std::ofstream big(root_ / "Quillane/Tests/Huge", std::ios::binary);
        // Seeking to the limit and putting one byte there gives a file of kMaxValueBytes + 1
        // bytes.
        big.seekp(static_cast<std::streamoff>(platform::RegistryKey::kMaxValueBytes));
        big.put('x');
    }
    EXPECT_FALSE(key.readValue("Huge"));

    // A sub-key is not a value, and a value cannot become a sub-key.
    ASSERT_TRUE(key.createSubKey("Child"));
    EXPECT_FALSE(key.readValue("Child"));
    EXPECT_FALSE(key.writeValue("Child", Bytes{1}));
    ASSERT_TRUE(key.writeValue("Leaf", Bytes{7}));
    EXPECT_FALSE(key.createSubKey("Leaf"));
    // The refused sub-key must leave the value of the same name intact.
    EXPECT_EQ(key.readValue("Leaf"), Bytes{7});
    EXPECT_EQ(entries(key.folder()), (std::set<std::string>{"Child", "Huge", "Leaf"}));

    // A key whose folder has gone cannot take values.
    fs::remove_all(key.folder());
    EXPECT_FALSE(key.writeValue("Value", Bytes{1}));
    EXPECT_FALSE(key.readValue("Value"));
}

TEST_F(RegistryKeyTest, AValueThatIsAPipeReadsAsMissingWithoutWaiting)
{
    const platform::RegistryKey key = makeKey();
    const std::string pipe = (root_ / "Quillane/Tests/Pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Reads on another thread so that a blocked open shows as a timeout; the future is waited on
    // in any case, so a stuck reader has to be released below before get().
    auto read = std::async(std::launch::async, [&key] { return key.readValue("Pipe"); });
    const bool returned = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned) {
        // Opening the other end releases a reader that waits for a writer.
        ::close(::open(pipe.c_str(), O_WRONLY));
    }
    EXPECT_TRUE(returned);
    EXPECT_FALSE(read.get());
}

TEST(RegistryKey, ConfigFolderBlockedByAFileGivesNoKey)
{
    const testing_support::TempDir root;
    std::ofstream(root / "file") << "x";
    // The config path names an ordinary file, beneath which no folder can be created.
    const testing_support::ScopedEnv config("XDG_CONFIG_HOME", (root / "file").string());
    EXPECT_FALSE(platform::RegistryKey::currentUser().createSubKey("Quillane"));
}

} // namespace
