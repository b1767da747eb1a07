/*
 * Saves the variable's earlier value on construction and applies it again on destruction; an empty
 * optional stands for unset.
 */
#include "support/ScopedEnv.h"

#include <stdlib.h>
#include <utility>

namespace testing_support {

namespace {

void apply(const std::string& name, const std::optional<std::string>& value)
{
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

} // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
{
    if (const char* old = ::getenv(name_.c_str())) {
        // Copied before apply(), because setenv may invalidate the pointer from getenv.
        previous_ = old;
    }
    apply(name_, value);
}

ScopedEnv::~ScopedEnv()
{
    apply(name_, previous_);
}

} // namespace testing_support
