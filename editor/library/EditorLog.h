#pragma once

#include "core/Logger.h"

#include <ostream>
#include <string_view>

namespace ORV {

/// The editor's log channel `name` (made on first use).
inline VY::LogChannel& editorLog(std::string_view name)
{
    return VY::Logger::instance().getChannel(name);
}

/// Starts a debug line on `channel`: the logger has writers for the other
/// levels only, so the line is composed here the same way.
inline std::ostream& logDebug(VY::LogChannel& channel)
{
    return VY::writeLogTimestamp(channel.stream()) << VY::kLogTagDebug << channel.name() << ": ";
}

} // namespace ORV
