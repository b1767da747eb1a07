#pragma once

#include "host/abstraction/PluginHost_API.h"
#include "host/api/HostRecords.h"
#include "host/api/HostSuites.h"

#include <cstdint>

/// True from host API version 12.12 on, where worlds report their pixel
/// format through the world suite.
bool hasWorldSuite(const hostapi::InData& in) noexcept;

/// The host layer over the effect API for one command: made on the stack
/// over the command's records and destroyed before the command returns.
/// From API 12.12 on it holds the world and colour-parameter suites for its
/// lifetime; failing to get either only leaves a message.
class PluginHost_AE_Impl final : public PluginHost_API {
public:
    PluginHost_AE_Impl(hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                       hostapi::World* output) noexcept;
    PluginHost_AE_Impl(const PluginHost_AE_Impl&) = delete;
    PluginHost_AE_Impl& operator=(const PluginHost_AE_Impl&) = delete;
    ~PluginHost_AE_Impl() override;

    std::int32_t width() const noexcept override;
    std::int32_t height() const noexcept override;
    PluginHost_AE_Impl& aeRecords() noexcept override { return *this; }

    hostapi::InData& inData() const noexcept { return in_; }
    hostapi::OutData& outData() const noexcept { return out_; }
    hostapi::ParamDef** params() const noexcept { return params_; }
    hostapi::World* output() const noexcept { return output_; }
    /// The world suite, or null (older hosts, or not to be had).
    const hostapi::WorldSuite2* worldSuite() const noexcept { return worldSuite_; }

private:
    hostapi::InData& in_;
    hostapi::OutData& out_;
    hostapi::ParamDef** params_;
    hostapi::World* output_;
    const hostapi::WorldSuite2* worldSuite_ = nullptr;
    const hostapi::ColorParamSuite1* colorParamSuite_ = nullptr;
};
