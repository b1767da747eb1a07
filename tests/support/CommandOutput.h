#pragma once

#include <string>

namespace testing_support {

/// What a shell command writes to its standard output (the caller bounds
/// its time, with `timeout` inside it).
std::string commandOutput(const std::string& command);

} // namespace testing_support
