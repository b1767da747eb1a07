/*
 * Checks stored preferences from both sides: values go in and out through PrefManager, while the
 * files behind them are read or planted as raw bytes. Each test has its own temporary folder as
 * XDG_CONFIG_HOME, where a value is one file named after its key, in a folder named after the
 * application. Integers and floats follow different rules when nothing is stored: a missing
 * integer returns false but still fills in the default, while a missing float returns true if a
 * default is registered and otherwise leaves the output alone.
 */
#include "core/PrefManager.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class PrefManagerTest : public ::testing::Test {
protected:
    PrefManagerTest() : config_("XDG_CONFIG_HOME", root_.string()) { prefs_.appName = "Vantorel3"; }

    // Joins the names as they stand, so it finds only values whose names are stored unescaped; an
    // application called ".." is kept under another name, as a later test shows.
    fs::path valuePath(const char* app, const char* key) const { return root_ / "Quillane/ORV3" / app / key; }

    // A file that cannot be opened gives an empty vector, the same as an empty file.
    Bytes fileBytes(const fs::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void writeFile(const fs::path& path, const Bytes& bytes) const
    {
        // Lets a test plant a value before anything has been stored through PrefManager. The
        // temporary stream below closes at the end of its statement, so the bytes are in the file
        // when the caller reads it.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    // The order of these members matters: config_ is initialised from the path of root_, and
    // destruction runs backwards, so the environment variable is let go before the folder.
    testing_support::TempDir root_;
    testing_support::ScopedEnv config_;
    VY::PrefManager prefs_;
};

TEST_F(PrefManagerTest, StartsAsUnknownApp)
{
    const VY::PrefManager fresh;
    EXPECT_EQ(fresh.appName, "UnknownApp");
    EXPECT_TRUE(fresh.intDefaults.empty());
    EXPECT_TRUE(fresh.floatDefaults.empty());
    EXPECT_EQ(&VY::PrefManager::instance(), &VY::PrefManager::instance());
}

TEST_F(PrefManagerTest, IntegersRoundTripAsFourLittleEndianBytes)
{
    prefs_.setInt("Count", -2);
    // -2 is 0xFFFFFFFE in two's complement, so the low byte 0xFE comes first.
    EXPECT_EQ(fileBytes(valuePath("Vantorel3", "Count")), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    prefs_.setInt("Count", 0x12345678);
    EXPECT_EQ(fileBytes(valuePath("Vantorel3", "Count")), (Bytes{0x78, 0x56, 0x34, 0x12}));

    std::int32_t out = 0;
    EXPECT_TRUE(prefs_.getInt("Count", out));
    EXPECT_EQ(out, 0x12345678);
}

TEST_F(PrefManagerTest, MissingIntegersGiveFalseWithTheDefault)
{
    // 99 is neither the default nor zero, so the checks can tell an output that was written from
    // one left untouched.
    std::int32_t out = 99;
    EXPECT_FALSE(prefs_.getInt("Unregistered", out));
    EXPECT_EQ(out, 0);

    prefs_.intDefaults["Registered"] = 7;
    out = 99;
    EXPECT_FALSE(prefs_.getInt("Registered", out));
    EXPECT_EQ(out, 7);
    // Reading does not register anything.
    EXPECT_EQ(prefs_.intDefaults.count("Unregistered"), 0u);
}

TEST_F(PrefManagerTest, IntegersOfAnotherSizeGiveTheDefault)
{
    prefs_.intDefaults["Odd"] = 5;
    for (const Bytes& stored : {Bytes{1, 2, 3}, Bytes{1, 2, 3, 4, 5}, Bytes{}}) {
        writeFile(valuePath("Vantorel3", "Odd"), stored);
        std::int32_t out = 99;
        EXPECT_FALSE(prefs_.getInt("Odd", out)) << stored.size() << " bytes";
        EXPECT_EQ(out, 5);
    }
}

TEST_F(PrefManagerTest, FloatsRoundTripTheirExactBits)
{
    // Values that a detour through text or arithmetic could change. They are compared as bits
    // because == would miss a lost sign (-0.0f equals 0.0f) and would reject a NaN even when it is
    // intact.
    const float values[] = {1.1f, -0.0f, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(), std::bit_cast<float>(0x7FC12345u)};
    for (const float value : values) {
        prefs_.setFloat("Zoom", value);
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
        EXPECT_EQ(fileBytes(valuePath("Vantorel3", "Zoom")),
                  (Bytes{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                         static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}));
        float out = 0.0f;
        EXPECT_TRUE(prefs_.getFloat("Zoom", out));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(out), bits);
    }
}

TEST_F(PrefManagerTest, MissingFloatsUseARegisteredDefaultAsSuccess)
{
    float out = 3.5f;
    // Unlike getInt, which writes 0 for an unregistered key, getFloat leaves the caller's value in
    // place.
    EXPECT_FALSE(prefs_.getFloat("Unregistered", out));
    EXPECT_EQ(out, 3.5f);

    prefs_.floatDefaults["Registered"] = 0.25f;
    EXPECT_TRUE(prefs_.getFloat("Registered", out));
    EXPECT_EQ(out, 0.25f);

    // A stored value of the wrong size is refused, default or not.
    writeFile(valuePath("Vantorel3", "Registered"), Bytes{1, 2, 3});
    out = 3.5f;
    EXPECT_FALSE(prefs_.getFloat("Registered", out));
    EXPECT_EQ(out, 3.5f);
}

TEST_F(PrefManagerTest, FloatsOfAnyOtherSizeAreRefusedOnBothSides)
{
    // Only exactly four bytes are a float: one byte short or one over is
    // refused alike, with or without a registered default.
    prefs_.floatDefaults["Registered"] = 0.25f;
    for (const char* key : {"Registered", "Unregistered"}) {
        // The first two are the bytes of 1.0f (0x3F800000) cut short and with one added, so a lax
        // reader could still produce a number from them. Bytes(8, 0) is eight zero bytes; with
        // braces it would be the two bytes 8 and 0.
        for (const Bytes& stored : {Bytes{0, 0, 128}, Bytes{0, 0, 128, 63, 0}, Bytes{}, Bytes(8, 0)}) {
            writeFile(valuePath("Vantorel3", key), stored);
            float out = 3.5f;
            EXPECT_FALSE(prefs_.getFloat(key, out)) << key << ", " << stored.size() << " bytes";
            EXPECT_EQ(out, 3.5f) << key << ", " << stored.size() << " bytes";
        }
        // The same key with exactly four bytes reads as 1.0f, which shows that the refusals above
        // came from the size and not from the key.
        writeFile(valuePath("Vantorel3", key), Bytes{0, 0, 128, 63});
        float out = 3.5f;
        EXPECT_TRUE(prefs_.getFloat(key, out)) << key;
        EXPECT_EQ(out, 1.0f) << key;
    }
}

TEST_F(PrefManagerTest, ApplicationsKeepSeparateValues)
{
    // Both managers use the same folder from the environment, so only appName keeps their values
    // apart.
    VY::PrefManager other;
    other.appName = "OtherApp";
    prefs_.setInt("Shared", 1);
    other.setInt("Shared", 2);
    prefs_.setFloat("Level", 0.5f);

    std::int32_t mine = 0;
    std::int32_t theirs = 0;
    EXPECT_TRUE(prefs_.getInt("Shared", mine));
    EXPECT_TRUE(other.getInt("Shared", theirs));
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(theirs, 2);
    float level = 9.0f;
    EXPECT_FALSE(other.getFloat("Level", level));
    EXPECT_EQ(level, 9.0f);
    EXPECT_TRUE(fs::is_regular_file(valuePath("OtherApp", "Shared")));
}

TEST_F(PrefManagerTest, KeyNamesCannotLeaveTheApplicationFolder)
{
    // Joined to the path unchanged, these names would land beside the application's folder, name
    // its parent, and ask for a subfolder.
    prefs_.setInt("../Escaped", 1);
    prefs_.setInt("..", 2);
    prefs_.setInt("a/b", 3);
    std::int32_t out = 0;
    EXPECT_TRUE(prefs_.getInt("..", out));
    EXPECT_EQ(out, 2);
    EXPECT_TRUE(prefs_.getInt("a/b", out));
    EXPECT_EQ(out, 3);
    EXPECT_FALSE(fs::exists(root_ / "Quillane/ORV3/Escaped"));
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
        if (entry.is_regular_file()) {
            ++files;
            EXPECT_EQ(entry.path().parent_path(), root_ / "Quillane/ORV3/Vantorel3");
        }
    }
    // Three keys must give three files, so no two names were mapped to the same one. The count is
    // taken before the second manager below adds a file of its own.
    EXPECT_EQ(files, 3);

    // An application name cannot climb out of the maker's key either.
    VY::PrefManager climber;
    climber.appName = "..";
    climber.setInt("Key", 4);
    EXPECT_TRUE(fs::is_regular_file(root_ / "Quillane/ORV3/%2E%2E/Key"));
}

TEST_F(PrefManagerTest, AnUnusableStoreReadsFalseAndWritesNothing)
{
    // A plain file where the maker's folder belongs keeps any folder from being made beneath it,
    // without relying on permissions, which a privileged user would bypass.
    std::ofstream(root_ / "Quillane") << "not a folder";
    prefs_.intDefaults["Count"] = 7;
    prefs_.floatDefaults["Zoom"] = 2.0f;
    prefs_.setInt("Count", 1);

    std::int32_t count = 99;
    EXPECT_FALSE(prefs_.getInt("Count", count));
    EXPECT_EQ(count, 99); // the key could not be opened: out unchanged
    std::int32_t direct = 99;
    EXPECT_FALSE(VY::readRegistryValue("Vantorel3", "Count", 7, direct));
    EXPECT_EQ(direct, 99);
    float zoom = 0.0f;
    // The registered float default counts as success even when the store cannot be opened, while
    // the integer above got false and no default.
    EXPECT_TRUE(prefs_.getFloat("Zoom", zoom));
    EXPECT_EQ(zoom, 2.0f);
    EXPECT_FALSE(VY::openMakerKey());
}

} // namespace
