#pragma once

#include "host/api/HostTypes.h"

#include <exception>

/// An exception that carries the host error number a command ends with
/// (kErrBadCallbackParam for a suite that cannot be had). The entry point
/// turns it into the command's result.
class HostError : public std::exception {
public:
    explicit HostError(hostapi::Error code) noexcept : code_(code) {}

    hostapi::Error code() const noexcept { return code_; }
    const char* what() const noexcept override { return "host error"; }

private:
    hostapi::Error code_;
};

/// Throws HostError(code) unless code is kErrNone.
inline void throwIfHostError(hostapi::Error code)
{
    if (code != hostapi::kErrNone) {
        throw HostError(code);
    }
}
