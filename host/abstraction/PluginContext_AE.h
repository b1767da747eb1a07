#pragma once

#include "host/abstraction/PluginContext.h"
#include "host/api/EffectEvents.h"
#include "host/api/HostRecords.h"

/// The context of one event of the host's effect API: the records of the
/// event command. Not owned; valid for that command only.
class PluginContext_AE : public PluginContext {
public:
    PluginContext_AE(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                     hostapi::World* output, hostapi::EventExtra& event) noexcept
        : in(in), out(out), params(params), output(output), event(event)
    {
    }

    /// 0.0: events carry no time.
    double eventTime() override;
    /// Nothing: the effect asks through the application suite itself.
    void invalidate() override;

    const hostapi::InData& in;
    hostapi::OutData& out;
    hostapi::ParamDef** params;
    hostapi::World* output;
    hostapi::EventExtra& event;
};
