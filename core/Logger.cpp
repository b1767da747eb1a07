#include "core/Logger.h"

#include <ctime>
#include <iostream>
#include <new>

namespace VY {

std::ostream& writeLogTimestamp(std::ostream& stream)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[100];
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
        auto channel = std::make_unique<LogChannel>(*this, std::string(name), std::cout);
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
