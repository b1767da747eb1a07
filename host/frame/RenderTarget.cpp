#include "host/frame/RenderTarget.h"

#include "flare/QFFlareRecord.h"
#include "host/abstraction/HostDepth16.h"
#include "host/abstraction/ParamArrayView.h"
#include "host/frame/EngineProgress.h"
#include "host/frame/GpuChoice.h"
#include "host/params/EffectParams.h"
#include "host/state/EffectGlobals.h"
#include "render/HostProgress.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/gl/QFRendererGpu.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace {

/// Passes after the first that may run on the GPU before the last CPU pass.
constexpr int kGpuRetries = 3;

hostapi::Rect offsetRect(const hostapi::Rect& rect, std::int32_t dx, std::int32_t dy) noexcept
{
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

/// The part of the output's extent that the input layer covers.
hostapi::Rect inputCoverage(const RenderTarget& target, const hostapi::World* input) noexcept
{
    if (input == nullptr || input->data == nullptr) {
        return {};
    }
    // The far edges in 64 bits: the host may place the layer anywhere.
    const auto farEdge = [](std::int32_t origin, std::int32_t size) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{origin} + size,
                                                                  std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    const hostapi::Rect placed{target.in.outputOriginX, target.in.outputOriginY,
                               farEdge(target.in.outputOriginX, input->width),
                               farEdge(target.in.outputOriginY, input->height)};
    return intersect(placed, target.extent);
}

/// Unbinds the GL context from the calling thread when the scope ends,
/// however a pass ended: a context left bound to this thread could not be
/// bound by the next thread the host renders on.
class UnbindGlAtExit {
public:
    explicit UnbindGlAtExit(QFRenderer& renderer) noexcept : renderer_(renderer) {}
    UnbindGlAtExit(const UnbindGlAtExit&) = delete;
    UnbindGlAtExit& operator=(const UnbindGlAtExit&) = delete;
    ~UnbindGlAtExit() { releaseGLCurrent(renderer_); }

private:
    QFRenderer& renderer_;
};

/// The renderer never keeps a caller's output preparation past the pass
/// it was set for: it refers to that caller's locals.
class ClearBeforeFirstWrite {
public:
    explicit ClearBeforeFirstWrite(QFRenderer& renderer) noexcept : renderer_(renderer) {}
    ClearBeforeFirstWrite(const ClearBeforeFirstWrite&) = delete;
    ClearBeforeFirstWrite& operator=(const ClearBeforeFirstWrite&) = delete;
    ~ClearBeforeFirstWrite() { renderer_.beforeFirstWrite = nullptr; }

private:
    QFRenderer& renderer_;
};

/// One GPU attempt: the GL layer made for this output, the pass, and the
/// context unbound afterwards. `path` records what drew or why the attempt
/// failed.
bool renderOnGpu(QFRenderer& renderer, QFRenderContext& context, FramePath& path)
{
    const UnbindGlAtExit unbind(renderer);
    if (!setupGpuForHost(renderer, context.bytesPerPixel == 8)) {
        path.why = "OpenGL set-up failed: " + gpuFailure();
        return false;
    }
    if (renderFlare(renderer, true, true)) {
        path.gpu = true;
        path.why = gpuDescription();
        return true;
    }
    const std::string failure = gpuFailure();
    path.why = failure.empty() ? "the pass on the GPU failed" : "the pass on the GPU failed: " + failure;
    return false;
}

} // namespace

const hostapi::World* inputWorld(const RenderTarget& target) noexcept
{
    const hostapi::ParamDef* input = ParamArrayView(target.in, target.params).at(kParamInput);
    return input != nullptr ? &input->u.layer.world : nullptr;
}


hostapi::Error OutputFill::ensure(const RenderTarget& target)
{
    if (!done_) {
        done_ = true;
        error_ = restoreOutputFromInput(target);
    }
    return error_;
}

hostapi::Error fillOutputOnce(const RenderTarget& target)
{
    return target.fill != nullptr ? target.fill->ensure(target) : hostapi::kErrNone;
}

hostapi::Error restoreOutputFromInput(const RenderTarget& target)
{
    if (isEmpty(target.extent)) {
        return hostapi::kErrNone;
    }
    const hostapi::UtilityCallbacks* utils = target.in.utils;
    const hostapi::World* input = inputWorld(target);
    const hostapi::Rect covered = inputCoverage(target, input);
    if (covered.left != target.extent.left || covered.top != target.extent.top ||
        covered.right != target.extent.right || covered.bottom != target.extent.bottom) {
        const hostapi::Pixel8 transparent{0, 0, 0, 0};
        if (utils != nullptr && utils->fill != nullptr) {
            if (const hostapi::Error error =
                    utils->fill(target.in.effectRef, &transparent, &target.extent, &target.output);
                error != hostapi::kErrNone) {
                return error;
            }
        }
    }
    if (!isEmpty(covered) && utils != nullptr && utils->copy != nullptr) {
        // The source is the covered part of the input itself, so a layer that
        // reaches past the frame is cropped, never squeezed into it.
        const hostapi::Rect source = offsetRect(covered, -target.in.outputOriginX, -target.in.outputOriginY);
        if (const hostapi::Error error = utils->copy(target.in.effectRef, input, &target.output, &source, &covered);
            error != hostapi::kErrNone) {
            return error;
        }
    }
    if (target.depth == FrameDepth::Bits16) {
        widenToEngine16(target.output, target.extent);
    }
    return hostapi::kErrNone;
}

hostapi::Error renderWithRetry(QFFlareRecord& flare, QFRenderContext& context, const hostapi::InData& in,
                               const std::function<void()>& restoreOutput,
                               const std::function<hostapi::Error()>& prepareOutput)
{
    QFRenderer& renderer = effectGlobals().effectRenderer;
    HostProgress progress = hostProgress(in, 0, std::clamp(flare.count, 0, kMaxElements));
    const ScopedEngineProgress scopedProgress(progress);
    setFlare(renderer, &flare);
    setRenderContext(renderer, &context);
    motionBlurPassFlag = 0;
    renderer.noUpload = 0;
    hostapi::Error prepareError = hostapi::kErrNone;
    const ClearBeforeFirstWrite clearAtExit(renderer);
    if (prepareOutput) {
        renderer.beforeFirstWrite = [&prepareOutput, &prepareError] {
            prepareError = prepareOutput();
            return prepareError == hostapi::kErrNone;
        };
    }

    const GpuRequest request = gpuRequestFromEnvironment();
    FramePath path;
    bool done = false;
    bool drawn = false;
    if (request.choice != GpuChoice::on) {
        // A retry for an earlier light of this frame leaves the GPU path on,
        // and then this pass draws there too.
        const bool onGpu = isGpuEnabled();
        {
            std::optional<UnbindGlAtExit> unbind;
            if (onGpu) {
                unbind.emplace(renderer);
            }
            done = renderFlare(renderer, true, true);
        }
        if (prepareError != hostapi::kErrNone) {
            return prepareError;
        }
        drawn = true;
        path.gpu = onGpu && done;
        path.why = path.gpu                               ? gpuDescription()
                   : request.choice == GpuChoice::off ? "the GPU path is switched off"
                                                      : "the first pass succeeded";
    }
    if (!done) {
        // The GPU takes frames up to 2048 × 2048 in 8 and 16 bits; a frame
        // it cannot take goes straight to the last pass on the CPU.
        const char* refusal = gpuFrameRefusal(context);
        path.why = request.choice == GpuChoice::off ? "the GPU path is switched off"
                   : refusal != nullptr             ? refusal
                                                    : "";
        const bool tryGpu = request.choice != GpuChoice::off && refusal == nullptr;
        for (int attempt = 1; !done && tryGpu && attempt <= kGpuRetries; ++attempt) {
            if (drawn) {
                restoreOutput();
            }
            drawn = true;
            done = renderOnGpu(renderer, context, path);
            if (prepareError != hostapi::kErrNone) {
                return prepareError;
            }
        }
        if (!done) {
            if (drawn) {
                restoreOutput();
            }
            disableGpu(renderer);
            renderFlare(renderer, true, true);
            if (prepareError != hostapi::kErrNone) {
                return prepareError;
            }
            path.gpu = false;
        }
    }
    if (request.report) {
        std::fprintf(stderr, "%s\n", framePathLine(path).c_str());
    }
    return progress.lastResult;
}
