#pragma once

#include "host/abstraction/OutputFormat.h"
#include "host/api/HostRecords.h"
#include "host/params/RenderSettings.h"

#include <functional>

struct QFFlareRecord;
struct QFRenderContext;
class PluginHost_AE_Impl;
class OutputFill;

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
    /// The output's first filling from the input while it is still to come;
    /// null when the output holds the input already.
    OutputFill* fill = nullptr;
};

/// The output's first filling from the input, put off until the render
/// first writes to the output: the first pass makes its set-ups before it
/// fills the output, so that their scratch memory is given back before a
/// fresh output's memory is taken. Filled once; its error stays.
class OutputFill {
public:
    /// Fills the output from the input (restoreOutputFromInput) unless that
    /// was done: the host's error from the fill, then and after, or 0.
    hostapi::Error ensure(const RenderTarget& target);

private:
    bool done_ = false;
    hostapi::Error error_ = hostapi::kErrNone;
};

/// Fills the output from the input when that is still to come: the fill's
/// error, or 0.
hostapi::Error fillOutputOnce(const RenderTarget& target);

/// Copies the input layer into the output's extent (transparent black
/// where the input does not reach) and takes 16-bit output to the engine's
/// range: the state of the output before anything is drawn. Returns the
/// host's error when its fill or copy failed, else 0.
hostapi::Error restoreOutputFromInput(const RenderTarget& target);

/// The input layer's world, or null when the host gave none.
const hostapi::World* inputWorld(const RenderTarget& target) noexcept;

/// One engine pass over `flare` into `context`. `prepareOutput`, when set,
/// puts the input into the output before the pass first writes to it (the
/// renderer's beforeFirstWrite); when it fails, the command ends with its
/// error and nothing more is drawn. A pass that fails is
/// retried on the GPU up to three times and then once more on the CPU,
/// each time after `restoreOutput` has undone what the failed pass drew;
/// a frame the GPU cannot take (wider or taller than 2048, float) goes
/// straight to the CPU. ORVANE_GPU can force the GPU first or keep it out
/// (GpuChoice.h). The GL context is unbound from the calling thread
/// afterwards. Returns what the host last answered to a progress report
/// (517 when the user cancelled); the passes' own outcome does not fail the
/// command.
hostapi::Error renderWithRetry(QFFlareRecord& flare, QFRenderContext& context, const hostapi::InData& in,
                               const std::function<void()>& restoreOutput,
                               const std::function<hostapi::Error()>& prepareOutput = {});
