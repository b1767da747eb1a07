#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace testing_support {

/// Drives `timeGetTime` by hand while it lives: it reads `start` until
/// advanced or set, and the steady clock is back once the object goes. One
/// at a time; the test must link orv_platform.
class FakeClock {
public:
    explicit FakeClock(std::uint32_t start = 0) noexcept
    {
        now().store(start);
        platform::setMillisecondSource(&read);
    }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    ~FakeClock() { platform::setMillisecondSource(nullptr); }

    void advance(std::uint32_t milliseconds) noexcept { now().fetch_add(milliseconds); }
    void set(std::uint32_t milliseconds) noexcept { now().store(milliseconds); }

private:
    static std::atomic<std::uint32_t>& now() noexcept
    {
        static std::atomic<std::uint32_t> value{0};
        return value;
    }
    static std::uint32_t read() noexcept { return now().load(); }
};

} // namespace testing_support
