#pragma once

#include "host/abstraction/OutputFormat.h"
#include "host/api/HostRecords.h"
#include "host/params/RenderSettings.h"

#include <functional>

struct QFFlareRecord;
struct QFRenderContext;
class PluginHost_AE_Impl;

/// The records of one render command and the facts about its output that
/// every step needs.
struct RenderTarget {
    PluginHost_AE_Impl& host;
    hostapi::InData& in;
    hostapi::OutData& out;
    hostapi::ParamDef** params;
    hostapi::World& output;
    FrameDepth depth;
    hostapi::Rect extent; ///< the output's extent hint, clipped to the output
};

/// The render command: copies the input layer into the output and draws
/// the instance's flare over it at the light's location (projected
/// through the camera when "Light Source Z Location" is not 0), then
/// un-multiplies on request. Holds the render lock throughout. Returns 0,
/// the host's error (517 when the user cancelled), 4 or 512.
hostapi::Error render(hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                      hostapi::World* output);

/// Copies the input layer into the output's extent (transparent black
/// where the input does not reach) and takes 16-bit output to the engine's
/// range: the state of the output before anything is drawn. Returns the
/// host's error when its fill or copy failed, else 0.
hostapi::Error restoreOutputFromInput(const RenderTarget& target);

/// One engine pass over `flare` into `context`. A pass that fails is
/// retried on the GPU up to three times and then once more on the CPU,
/// each time after `restoreOutput` has undone what the failed pass drew;
/// a frame the GPU cannot take (wider or taller than 2048, float) goes
/// straight to the CPU. ORVANE_GPU can force the GPU first or keep it out
/// (GpuChoice.h). The GL context is unbound from the calling thread
/// afterwards. Returns what the host last answered to a progress report
/// (517 when the user cancelled); the passes' own outcome does not fail the
/// command.
hostapi::Error renderWithRetry(QFFlareRecord& flare, QFRenderContext& context, const hostapi::InData& in,
                               const std::function<void()>& restoreOutput);
