#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace VY {

// Level tags of a log line. Debug lines have no writer of their own: the
// caller writes kLogTagDebug after the time stamp.
inline constexpr std::string_view kLogTagDebug = "[DBG] ";
inline constexpr std::string_view kLogTagInfo = "[INF] ";
inline constexpr std::string_view kLogTagWarning = "[WRN] ";
inline constexpr std::string_view kLogTagError = "[ERR] ";
inline constexpr std::string_view kLogTagCritical = "[CRT] ";

/// Writes the local time as "yy-mm-dd HH:MM:SS " (with the trailing blank)
/// and returns the stream.
std::ostream& writeLogTimestamp(std::ostream& stream);

class Logger;

/// One named channel of the logger, writing to the standard output stream
/// (or standard error, see Logger::getChannel).
/// A line is the level writer's prefix, then the message written to the
/// stream it returns, then a newline and a flush (std::endl) by the caller:
///     channel.info() << "Loaded " << count << " presets" << std::endl;
/// Lines are not locked: lines from several threads may interleave.
class LogChannel {
public:
    LogChannel(Logger& owner, std::string name, std::ostream& stream) noexcept
        : owner_(owner), name_(std::move(name)), stream_(stream)
    {
    }
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    // Each writes the time stamp, its level tag, the channel name and ": ",
    // and returns the stream for the message.
    std::ostream& info() { return writePrefix(kLogTagInfo); }
    std::ostream& warning() { return writePrefix(kLogTagWarning); }
    std::ostream& error() { return writePrefix(kLogTagError); }
    std::ostream& critical() { return writePrefix(kLogTagCritical); }

    const std::string& name() const noexcept { return name_; }
    Logger& owner() const noexcept { return owner_; }
    std::ostream& stream() const noexcept { return stream_; }

private:
    std::ostream& writePrefix(std::string_view tag);

    Logger& owner_;
    std::string name_;
    std::ostream& stream_;
};

/// The process's named log channels. Made on first use and never freed.
class Logger {
public:
    /// The one logger. Throws the C string "Could not construct logger" when
    /// it cannot be allocated.
    static Logger& instance();

    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    /// The channel `name`, made when missing on the standard output stream,
    /// or on standard error when $ORVANE_LOG is "stderr". The same object is
    /// returned for a name until it is removed.
    LogChannel& getChannel(std::string_view name);

    /// Deletes the channel `name`; true when it existed. References to it
    /// must not be used afterwards.
    bool removeChannel(std::string_view name);

private:
    std::recursive_mutex lock_;
    std::map<std::string, std::unique_ptr<LogChannel>, std::less<>> channels_;
};

} // namespace VY
