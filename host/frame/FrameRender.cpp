#include "host/frame/FrameRender.h"

#include "host/abstraction/HostDepth16.h"
#include "host/abstraction/HostHandle.h"
#include "host/abstraction/HostSuites.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/frame/CameraProjection.h"
#include "host/frame/FrameTiming.h"
#include "host/frame/LayerBuffer.h"
#include "host/frame/LightPass.h"
#include "host/frame/LocationLayer.h"
#include "host/frame/ObscurationSample.h"
#include "host/frame/RenderTarget.h"
#include "host/frame/RenderAtLights.h"
#include "host/params/EffectParams.h"
#include "host/state/EffectGlobals.h"
#include "host/state/SequenceData.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/gl/QFRendererGpu.h"
#include "render/pixels/QFImageConvert.h"
#include "render/radial/QFProfileBlock.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr const char* kNoSequenceData = "Flare invoked without globals";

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

hostapi::Error render(hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                      hostapi::World* output)
{
    const std::lock_guard<std::recursive_mutex> lock(renderLock());
    // The pass's threads start while the frame is made ready (the output
    // filled from the input, the flare read): a new thread can take
    // milliseconds to first run on a busy machine.
    if (output != nullptr) {
        startPassThreads(effectGlobals().effectRenderer, std::int64_t{output->width} * output->height);
    }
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
