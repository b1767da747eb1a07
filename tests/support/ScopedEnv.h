#pragma once

#include <optional>
#include <string>

namespace testing_support {

/// Sets (or, with no value, unsets) one environment variable for the life of
/// the object, then restores what was there before, unset included.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace testing_support
