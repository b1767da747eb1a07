#include "host/frame/FrameRender.h"

#include "host/abstraction/HostDepth16.h"
#include "host/abstraction/HostHandle.h"
#include "host/abstraction/HostSuites.h"
#include "host/abstraction/ParamArrayView.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/frame/CameraProjection.h"
#include "host/frame/EngineProgress.h"
#include "host/frame/FrameTiming.h"
#include "host/frame/GpuChoice.h"
#include "host/frame/LayerBuffer.h"
#include "host/frame/LightPass.h"
#include "host/frame/LocationLayer.h"
#include "host/frame/ObscurationSample.h"
#include "host/frame/RenderAtLights.h"
#include "host/params/EffectParams.h"
#include "host/state/EffectGlobals.h"
#include "host/state/SequenceData.h"
#include "render/HostProgress.h"
#include "render/QFPassWorkers.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/gl/QFRendererGpu.h"
#include "render/pixels/QFImageConvert.h"
#include "render/radial/QFProfileBlock.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr const char* kNoSequenceData = "Flare invoked without globals";

/// Passes after the first that may run on the GPU before the last CPU pass.
constexpr int kGpuRetries = 3;

struct EngineFree {
    void operator()(std::uint8_t* block) const noexcept { engineFree(block); }
};
using ProfileBlock = std::unique_ptr<std::uint8_t, EngineFree>;

/// What a frame holds for its passes besides the context: the profile
/// block and the locked global tables, released by finishRender.
struct FrameResources {
    ProfileBlock profiles;
    std::optional<HandleLock> globalTables;
};

/// The renderer must not keep the address of a context that lived on the
/// stack of a finished command.
class ScopedRenderContext {
public:
    ScopedRenderContext(QFRenderer& renderer, QFRenderContext& context) noexcept : renderer_(renderer)
    {
        setRenderContext(renderer_, &context);
    }
    ScopedRenderContext(const ScopedRenderContext&) = delete;
    ScopedRenderContext& operator=(const ScopedRenderContext&) = delete;
    ~ScopedRenderContext() { setRenderContext(renderer_, nullptr); }

private:
    QFRenderer& renderer_;
};

hostapi::Rect offsetRect(const hostapi::Rect& rect, std::int32_t dx, std::int32_t dy) noexcept
{
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

const hostapi::World* inputWorld(const RenderTarget& target) noexcept
{
    const hostapi::ParamDef* input = ParamArrayView(target.in, target.params).at(kParamInput);
    return input != nullptr ? &input->u.layer.world : nullptr;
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

std::int16_t asInt16(std::int32_t value) noexcept
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, 0, 0x7FFF));
}

/// The flare's scale before any camera: "Scale", at least 1 %.
float locationScale(const RenderSettings& settings) noexcept
{
    return std::max(static_cast<float>(settings.scale), 0.01f);
}

/// The "Color" parameter as the colour setters take it.
struct UserColour {
    std::uint8_t bytes[4];
};

UserColour userColour(const RenderSettings& settings) noexcept
{
    return {{255, colourByte(settings.red), colourByte(settings.green), colourByte(settings.blue)}};
}

/// The light at the location of effect time `time` (the current frame's
/// or the next's): its place, and the colour and brightness the
/// obscuration layer leaves there. Returns a host checkout error or 0.
hostapi::Error placeAtLocation(const RenderTarget& target, const RenderSettings& settings, bool nextFrame,
                               QFRenderContext& context)
{
    const std::int32_t time = nextFrame ? nextFrameTime(target.in) : target.in.currentTime;
    LightLocation location{};
    if (const hostapi::Error error = locationFromLayer(target.in, target.params, target.depth, nextFrame, location);
        error != hostapi::kErrNone) {
        return error;
    }
    ObscurationSample sample{};
    std::int16_t mode = 0;
    bool found = false;
    if (const hostapi::Error error = obscurationAtLocation(target.host, target.in, time, settings, settings.sourceSize,
                                                           location.x, location.y, sample, mode, found);
        error != hostapi::kErrNone) {
        return error;
    }
    const UserColour colour = userColour(settings);
    setLightColour(context, target.depth, colour.bytes, found ? &sample : nullptr, mode,
                   static_cast<float>(settings.brightness / 100.0));
    context.lightX = static_cast<float>(location.x);
    context.lightY = static_cast<float>(location.y);
    return hostapi::kErrNone;
}

/// Fills the context for a pass over the whole output. Returns 0, a host
/// checkout error, or 4 without a profile block.
hostapi::Error prepareRenderContext(QFRenderContext& context, const RenderTarget& target, bool withAngle,
                                    bool noLocation, const RenderSettings& settings, FrameResources& resources)
{
    QFRenderer& renderer = effectGlobals().effectRenderer;
    const hostapi::World& output = target.output;
    const std::int32_t pixelBytes = bytesPerPixel(target.depth);
    setUploadRowLength(renderer, asInt16(output.rowBytes / pixelBytes));
    setReadbackRowLength(renderer, asInt16(output.rowBytes / pixelBytes));

    context = QFRenderContext{};
    setRenderContext(renderer, &context);
    if (!noLocation) {
        if (const hostapi::Error error = placeAtLocation(target, settings, false, context);
            error != hostapi::kErrNone) {
            return error;
        }
    }
    context.pixels = output.data;
    context.rowBytes = output.rowBytes;
    context.width = asInt16(output.width);
    context.height = asInt16(output.height);
    context.bytesPerPixel = static_cast<std::int16_t>(pixelBytes);
    context.clipTop = 0;
    context.clipBottom = context.height;
    context.clipLeft = 0;
    context.clipRight = context.width;
    context.bitDepth = bitDepth(target.depth);
    context.scale = locationScale(settings);

    // At the composition's lights with "Use Depth Scale" each pass draws at
    // its light's depth factor in place of Scale: the profiles then reach as
    // far as the larger of the two asks.
    const float blockScale = settings.useLights != 0 && settings.useDepthScale != 0
                                 ? std::max(context.scale, static_cast<float>(kMostDepthFactor))
                                 : context.scale;
    const std::int32_t entries = profileBlockEntries(output.width, blockScale);
    resources.profiles.reset(static_cast<std::uint8_t*>(engineAlloc(profileBlockBytes(entries))));
    if (resources.profiles == nullptr) {
        return hostapi::kErrOutOfMemory;
    }
    carveProfileBlock(context, resources.profiles.get(), entries);
    context.angle = withAngle ? static_cast<float>(settings.angle / 24.0) : 0.0f;

    resources.globalTables.emplace(target.in, target.in.globalData);
    if (resources.globalTables->size() >= kGlobalTablesBytes) {
        context.globalTables = resources.globalTables->data();
    }
    return hostapi::kErrNone;
}

/// The 2D location as a 3D point through the camera, when Z is not 0: the
/// projected point becomes the light and its depth scales the flare.
void projectThroughCamera(const RenderTarget& target, QFRenderContext& context, const RenderSettings& settings,
                          std::int32_t time)
{
    const hostapi::InData& in = target.in;
    const double dsx = downsampleFactor(in.downsampleX);
    const double dsy = downsampleFactor(in.downsampleY);
    const double point[3] = {context.lightX / dsx, context.lightY / dsy, settings.z};
    AegpSuites suites(in);
    ProjectedPoint projected{};
    if (projectLocation(in, suites, time, point, projected) != hostapi::kErrNone) {
        return;
    }
    context.lightX = static_cast<float>(projected.x);
    context.lightY = static_cast<float>(projected.y);
    context.scale = static_cast<float>(std::max(0.0, context.scale * projected.scale / dsx));
}

/// The light at the next frame for a motion-blurred pass at the location:
/// placed, obscured and projected as the current frame's was.
hostapi::Error locationAtNextFrame(const RenderTarget& target, const RenderSettings& settings, QFRenderContext& end)
{
    if (const hostapi::Error error = placeAtLocation(target, settings, true, end); error != hostapi::kErrNone) {
        return error;
    }
    end.scale = locationScale(settings);
    if (settings.z != 0.0) {
        projectThroughCamera(target, end, settings, nextFrameTime(target.in));
    }
    return hostapi::kErrNone;
}

/// 16-bit output back in the host's range; the profile block and the
/// global tables are released.
void finishRender(const RenderTarget& target, FrameResources& resources) noexcept
{
    if (target.depth == FrameDepth::Bits16) {
        narrowToHost16(target.output, target.extent);
    }
    resources.profiles.reset();
    resources.globalTables.reset();
}

hostapi::Error unMultiplyOutput(const RenderTarget& target, QFRenderContext& context)
{
    context.pixels = target.output.data;
    context.rowBytes = target.output.rowBytes;
    context.width = asInt16(target.output.width);
    context.height = asInt16(target.output.height);
    const HandleLock tables(target.in, target.in.globalData);
    const std::uint8_t* divideTable = tables.size() >= kGlobalTablesBytes ? tables.data() + kDivideTableOffset : nullptr;
    if (!unMultiply(context, divideTable, static_cast<int>(target.depth))) {
        return hostapi::kErrInternalDamage;
    }
    return hostapi::kErrNone;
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

/// Hands the instance's flare to the engine; the input goes into the
/// output when the render first needs it there. 512 when the instance has
/// no live sequence data.
hostapi::Error loadSequenceFlare(const RenderTarget& target, SequenceFlareData* live)
{
    EffectGlobals& globals = effectGlobals();
    if (isGpuEnabled()) {
        disableGpu(globals.effectRenderer);
        disableGpu(globals.spareRenderer);
    }
    if (live == nullptr) {
        setErrorMessage(target.in, target.out, kNoSequenceData);
        return hostapi::kErrInternalDamage;
    }
    attachSequenceData(globals.effectRenderer, live);
    return hostapi::kErrNone;
}

hostapi::Error renderFrame(const RenderTarget& target, const RenderSettings& settings, SequenceFlareData* live)
{
    if (const hostapi::Error error = loadSequenceFlare(target, live); error != hostapi::kErrNone) {
        return error;
    }
    QFRenderContext context{};
    const ScopedRenderContext scopedContext(effectGlobals().effectRenderer, context);
    FrameResources resources;
    hostapi::Error error = hostapi::kErrNone;
    try {
        error = prepareRenderContext(context, target, true, false, settings, resources);
        if (error == hostapi::kErrNone) {
            if (settings.useLights != 0) {
                error = renderAtLights(target, context, settings);
            } else {
                if (settings.z != 0.0) {
                    projectThroughCamera(target, context, settings, target.in.currentTime);
                }
                error = renderLight(target, context, settings, 0, 0, [&target, &settings](QFRenderContext& end) {
                    return locationAtNextFrame(target, settings, end);
                });
            }
        }
    } catch (...) {
        // A missing suite ends the command with its error; the output still
        // holds the input and goes back to the host's range first.
        fillOutputOnce(target);
        finishRender(target, resources);
        throw;
    }
    // A render that drew nothing (no light, a dark one, a stop before the
    // first element) hands back the input. Without the input in place the
    // flare would have been drawn over whatever the output held before: the
    // host's error from the fill ends the command instead.
    if (const hostapi::Error fillError = fillOutputOnce(target); error == hostapi::kErrNone) {
        error = fillError;
    }
    finishRender(target, resources);
    if (error == hostapi::kErrNone && settings.unmult != 0) {
        error = unMultiplyOutput(target, context);
    }
    return error;
}

} // namespace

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

hostapi::Error render(hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                      hostapi::World* output)
{
    const std::lock_guard<std::recursive_mutex> lock(renderLock());
    // The pass's threads start while the frame is made ready (the output
    // filled from the input, the flare read): a new thread can take
    // milliseconds to first run on a busy machine.
    startPassThreads(effectGlobals().effectRenderer);
    PluginHost_AE_Impl host(in, out, params, output);
    RenderSettings settings;
    readRenderSettings(host, settings);

    const HandleLock sequence(in, out.sequenceData);
    SequenceFlareData* live = liveSequenceData(sequence);
    if (output == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    if (hasWorldSuite(in) && host.worldSuite() == nullptr) {
        // Only that suite tells the output's pixel format; drawing at a
        // guessed depth would corrupt it. The host object wrote why.
        return hostapi::kErrBadCallbackParam;
    }
    const FrameDepth depth = outputDepthCode(outputPixelFormat(host, *output));
    if (!isUsableWorld(*output, depth)) {
        return hostapi::kErrBadCallbackParam;
    }
    OutputFill fill;
    const RenderTarget target{host, in, out, params, *output, depth, clippedExtent(*output), &fill};
    if (in.appId == hostapi::kAppPremierePro) {
        // Premiere Pro gives the dialog command no frame: the editor shows
        // the last one rendered. Taken from the input layer itself, before
        // the output is widened to the engine's 16-bit range.
        const hostapi::World* input = inputWorld(target);
        cacheHostFrame(host, input != nullptr ? *input : hostapi::World{});
    }
    return renderFrame(target, settings, live);
}
