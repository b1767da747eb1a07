#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace testing_support {

/// Redirects std::cout (where the log channels write) into a string for its
/// lifetime.
class CoutCapture {
public:
    CoutCapture() : previous_(std::cout.rdbuf(captured_.rdbuf())) {}
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    ~CoutCapture() { std::cout.rdbuf(previous_); }

    std::string text() const { return captured_.str(); }

private:
    std::ostringstream captured_;
    std::streambuf* previous_;
};

} // namespace testing_support
