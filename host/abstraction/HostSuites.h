#pragma once

#include "host/abstraction/HostError.h"
#include "host/api/HostRecords.h"

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr const char* kAcquireSuiteFailed = "Not able to acquire AEFX Suite.";
inline constexpr const char* kReleaseSuiteFailed = "Not able to release AEFX Suite.";

/// Sets the output flag "display error message" and writes `text` (cut to
/// the record's size) into the return message.
void setErrorMessage(const hostapi::InData& in, hostapi::OutData& out, std::string_view text) noexcept;

/// Asks the basic suite for suite `name` in `version`: 0 with `*suite` set,
/// or 516 with the error message `message` written (and `*suite` null).
hostapi::Error acquireSuite(const hostapi::InData& in, hostapi::OutData& out, const char* name,
                            std::int32_t version, const void** suite,
                            const char* message = kAcquireSuiteFailed) noexcept;

/// Releases a suite: 0, or 516 with `message` written when the host offers
/// no basic suite.
hostapi::Error releaseSuite(const hostapi::InData& in, hostapi::OutData& out, const char* name,
                            std::int32_t version, const char* message = kReleaseSuiteFailed) noexcept;

/// One suite of the effect API held for a scope: acquired by the
/// constructor (its failure is kept in error(), with the message written),
/// released by the destructor.
template <class Suite>
class ScopedSuite {
public:
    ScopedSuite(const hostapi::InData& in, hostapi::OutData& out, const char* acquireMessage = kAcquireSuiteFailed,
                const char* releaseMessage = kReleaseSuiteFailed) noexcept
        : in_(in), out_(out), releaseMessage_(releaseMessage)
    {
        const void* suite = nullptr;
        error_ = acquireSuite(in, out, Suite::kName, Suite::kVersion, &suite, acquireMessage);
        suite_ = static_cast<const Suite*>(suite);
    }
    ScopedSuite(const ScopedSuite&) = delete;
    ScopedSuite& operator=(const ScopedSuite&) = delete;
    ~ScopedSuite()
    {
        if (suite_ != nullptr) {
            releaseSuite(in_, out_, Suite::kName, Suite::kVersion, releaseMessage_);
        }
    }

    hostapi::Error error() const noexcept { return error_; }
    explicit operator bool() const noexcept { return suite_ != nullptr; }
    const Suite* get() const noexcept { return suite_; }
    const Suite* operator->() const noexcept { return suite_; }

private:
    const hostapi::InData& in_;
    hostapi::OutData& out_;
    const char* releaseMessage_;
    const Suite* suite_ = nullptr;
    hostapi::Error error_ = hostapi::kErrNone;
};

/// The composition-service suites of one call: each is acquired on first
/// use and all are released when the set goes. A suite the host cannot give
/// throws HostError(kErrBadCallbackParam).
class AegpSuites {
public:
    explicit AegpSuites(const hostapi::InData& in) noexcept : basic_(in.basicSuite) {}
    AegpSuites(const AegpSuites&) = delete;
    AegpSuites& operator=(const AegpSuites&) = delete;
    ~AegpSuites();

    template <class Suite>
    const Suite& get()
    {
        return *static_cast<const Suite*>(acquire(Suite::kName, Suite::kVersion));
    }

private:
    struct Held {
        const char* name;
        std::int32_t version;
        const void* suite;
    };

    const void* acquire(const char* name, std::int32_t version);

    const hostapi::BasicSuite* basic_;
    std::array<Held, 16> held_{};
    std::size_t heldCount_ = 0;
};
