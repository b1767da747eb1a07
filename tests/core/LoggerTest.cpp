/*
 * Tests the logger by the text and addresses it hands out: a test swaps the buffer of std::cout
 * for a string, writes a line and checks its stamp, tag, channel name and message, or compares
 * channel and stream addresses. Logger::instance() is one object for the whole process, so a
 * channel made in one test is still there in the next. Tests therefore use channel names of their
 * own, and the one that needs a new channel for each case removes it after the case.
 */
#include "core/Logger.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <ctime>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

/// Redirects std::cout into a string for its lifetime.
class CoutCapture {
public:
    CoutCapture() : previous_(std::cout.rdbuf(captured_.rdbuf())) {}
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    ~CoutCapture() { std::cout.rdbuf(previous_); }

    std::string text() const { return captured_.str(); }

private:
    // Declared before previous_, because the constructor hands this stream's buffer to std::cout
    // while it initialises previous_. The destructor body puts the old buffer back before this
    // member dies, so std::cout is not left on a dead buffer.
    std::ostringstream captured_;
    std::streambuf* previous_;
};

/// True when `text` is "yy-mm-dd HH:MM:SS " (digits where the pattern has
/// letters).
bool isTimestamp(std::string_view text)
{
    // Eighteen characters, with the closing space. Only the shape is checked, not the ranges, so
    // "99-99-99 99:99:99 " passes too.
    constexpr std::string_view kPattern = "00-00-00 00:00:00 ";
    if (text.size() != kPattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool ok = kPattern[i] == '0' ? (text[i] >= '0' && text[i] <= '9') : text[i] == kPattern[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string localStamp(std::time_t when)
{
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%y-%m-%d %H:%M:%S ", &local);
    return text;
}

TEST(Logger, LevelWritersProduceTimestampedTaggedLines)
{
    using Writer = std::ostream& (VY::LogChannel::*)();
    const struct {
        Writer writer;
        const char* tag;
    } levels[] = {
        {&VY::LogChannel::info, "[INF] "},
        {&VY::LogChannel::warning, "[WRN] "},
        {&VY::LogChannel::error, "[ERR] "},
        {&VY::LogChannel::critical, "[CRT] "},
    };
    VY::LogChannel& channel = VY::Logger::instance().getChannel("App");
    for (const auto& level : levels) {
        SCOPED_TRACE(level.tag);
        CoutCapture capture;
        // The clock is read on both sides of the write because a second may tick over in between:
        // with 10:00:00 before and 10:00:01 after, either stamp is right.
        const std::time_t before = std::time(nullptr);
        (channel.*level.writer)() << "message " << 42 << std::endl;
        const std::time_t after = std::time(nullptr);

        const std::string line = capture.text();
        // An assertion that ends the test, since substr(18) below throws on a line shorter than 18
        // characters.
        ASSERT_GE(line.size(), 18u) << line;
        const std::string stamp = line.substr(0, 18);
        EXPECT_TRUE(isTimestamp(stamp)) << line;
        // The stamp is the local time at which the line was written.
        EXPECT_TRUE(stamp == localStamp(before) || stamp == localStamp(after)) << stamp;
        EXPECT_EQ(line.substr(18), std::string(level.tag) + "App: message 42\n");
    }
}

TEST(Logger, WriteLogTimestampReturnsTheStream)
{
    std::ostringstream out;
    VY::writeLogTimestamp(out) << "x";
    const std::string text = out.str();
    EXPECT_TRUE(isTimestamp(std::string_view(text).substr(0, text.size() - 1))) << text;
    EXPECT_EQ(text.back(), 'x');
}

TEST(Logger, ChannelsAreKeptPerNameUntilRemoved)
{
    VY::Logger& logger = VY::Logger::instance();
    EXPECT_EQ(&logger, &VY::Logger::instance());

    VY::LogChannel& presets = logger.getChannel("Presets");
    EXPECT_EQ(&presets, &logger.getChannel("Presets"));
    EXPECT_NE(&presets, &logger.getChannel("Preview"));
    EXPECT_EQ(presets.name(), "Presets");
    EXPECT_EQ(&presets.stream(), &std::cout);

    EXPECT_TRUE(logger.removeChannel("Presets"));
    EXPECT_FALSE(logger.removeChannel("Presets"));
    EXPECT_FALSE(logger.removeChannel("Never made"));
    // Compared by name and not by address: a channel made after the removal could land where the
    // old one was, so its address would prove nothing.
    EXPECT_EQ(logger.getChannel("Presets").name(), "Presets");
}

TEST(Logger, ChannelsGoToStandardErrorOnlyWhenTheEnvironmentSaysSo)
{
    // A program that keeps standard output for its results sets ORVANE_LOG
    // before the first line; any other value leaves the lines where they go.
    const struct {
        std::optional<std::string> value;
        const std::ostream* stream;
    } cases[] = {
        {"stderr", &std::cerr},
        {std::nullopt, &std::cout},
        {"", &std::cout},
        {"STDERR", &std::cout},
        {"/tmp/log", &std::cout},
    };
    VY::Logger& logger = VY::Logger::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        const testing_support::ScopedEnv choice("ORVANE_LOG", c.value);
        EXPECT_EQ(&logger.getChannel("Chosen").stream(), c.stream);
        // Without the removal the next case would get this same channel back, still bound to the
        // stream chosen under the earlier value.
        logger.removeChannel("Chosen");
    }
}

TEST(Logger, ConcurrentCallersShareOneChannel)
{
    constexpr int kThreads = 8;
    // Sized before the threads start, so each one writes its own element without a lock and
    // nothing reallocates. The elements are read only after the joins.
    std::vector<VY::LogChannel*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&seen, i] { seen[static_cast<std::size_t>(i)] = &VY::Logger::instance().getChannel("Shared"); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (VY::LogChannel* channel : seen) {
        EXPECT_EQ(channel, seen.front());
    }
}

} // namespace
