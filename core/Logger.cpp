/*
 * Hands out log channels by name from one process-wide registry and writes the prefix that begins
 * a line. A channel is made on its first request, with the stream chosen at that moment, and is
 * found again on later ones. The registry's lock covers lookup, creation and removal, but not the
 * writing of lines.
 */
#include "core/Logger.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <string_view>

namespace VY {

namespace {

/// Where new channels write: standard output, or standard error when
/// $ORVANE_LOG is "stderr" (a program that keeps standard output for its
/// own results, as the stand-in host does, sets it).
std::ostream& channelStream()
{
    // Read again for each new channel, so a later change leaves existing channels alone. The null
    // test comes first because a string_view cannot be made from a null pointer.
    const char* const choice = std::getenv("ORVANE_LOG");
    return choice != nullptr && std::string_view(choice) == "stderr" ? std::cerr : std::cout;
}

} // namespace

std::ostream& writeLogTimestamp(std::ostream& stream)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[100];
    // localtime_r fills the caller's own struct, so threads can stamp lines at once. If it fails,
    // the line simply goes on without a time.
    if (::localtime_r(&now, &local) != nullptr) {
        const std::size_t length = std::strftime(text, sizeof text, "%y-%m-%d %H:%M:%S ", &local);
        stream.write(text, static_cast<std::streamsize>(length));
    }
    return stream;
}

std::ostream& LogChannel::writePrefix(std::string_view tag)
{
    writeLogTimestamp(stream_) << tag << name_ << ": ";
    return stream_;
}

Logger& Logger::instance()
{
    // The static is initialised once even when threads race here. A throw leaves it uninitialised,
    // so the next call tries again.
    static Logger* const logger = [] {
        auto* made = new (std::nothrow) Logger;
        if (made == nullptr) {
            throw "Could not construct logger";
        }
        return made;
    }();
    return *logger;
}

LogChannel& Logger::getChannel(std::string_view name)
{
    const std::lock_guard guard(lock_);
    auto found = channels_.find(name);
    if (found == channels_.end()) {
        auto channel = std::make_unique<LogChannel>(*this, std::string(name), channelStream());
        found = channels_.emplace(std::string(name), std::move(channel)).first;
    }
    return *found->second;
}

bool Logger::removeChannel(std::string_view name)
{
    const std::lock_guard guard(lock_);
    const auto found = channels_.find(name);
    if (found == channels_.end()) {
        return false;
    }
    channels_.erase(found);
    return true;
}

} // namespace VY
