#pragma once

#include "host/api/HostRecords.h"

#include <cstdint>

/// A parameter value checked out of the host at a time, checked in again
/// when the object goes.
class CheckedOutParam {
public:
    CheckedOutParam(const hostapi::InData& in, std::int32_t index, std::int32_t time, std::int32_t step,
                    std::uint32_t scale) noexcept;
    CheckedOutParam(const CheckedOutParam&) = delete;
    CheckedOutParam& operator=(const CheckedOutParam&) = delete;
    ~CheckedOutParam();

    /// The host's answer to the checkout; the value is valid only at 0.
    hostapi::Error error() const noexcept { return error_; }
    const hostapi::ParamDef& def() const noexcept { return def_; }
    hostapi::ParamDef& def() noexcept { return def_; }

private:
    const hostapi::InData& in_;
    hostapi::ParamDef def_{};
    hostapi::Error error_;
};
