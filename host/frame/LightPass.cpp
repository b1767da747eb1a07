#include "host/frame/LightPass.h"

#include "flare/QFFlareRecord.h"
#include "host/frame/EngineProgress.h"
#include "host/frame/FrameTiming.h"
#include "host/frame/LFO.h"
#include "host/state/EffectGlobals.h"
#include "render/QFMotionBlur.h"
#include "render/QFRenderer.h"
#include "render/base/QFFloatToInt.h"
#include "render/base/QFRenderContext.h"
#include "render/gl/QFRendererGpu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr std::int32_t kFewestSubFrames = 3;
constexpr std::int32_t kMostSubFrames = 8;
constexpr std::int32_t kFewestSubFramesHigh = 4;
constexpr std::int32_t kMostSubFramesHigh = 16;

std::int32_t saturated(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

void setEdgeReaction(QFRenderContext& context, const RenderSettings& settings) noexcept
{
    context.edgeWidth = static_cast<float>(settings.edgeWidth / 200.0);
    context.edgeFeather = static_cast<float>(settings.edgeFeather / 100.0);
    context.edgeReact = static_cast<float>(settings.edgeReact);
    context.edgeVisualize = settings.edgeVisualization;
}

/// Scales the brightness by the looping behaviour at effect time `time`
/// and the premultiplied colour with it.
void applyBehaviour(const hostapi::InData& in, const RenderSettings& settings, std::int32_t time,
                    std::int32_t lightIndex, std::int32_t lightCount, QFRenderContext& context)
{
    if (settings.looping == 0) {
        return;
    }
    const double factor = behaviourFactor(in, settings, time, lightIndex, lightCount);
    context.brightness = static_cast<float>(context.brightness * factor);
    context.colorR = context.baseR * context.brightness;
    context.colorG = context.baseG * context.brightness;
    context.colorB = context.baseB * context.brightness;
}

/// The output's extent as it was before a light's pass. A pass that fails
/// is retried from it: the input alone would lose the lights drawn
/// before, and drawing over the failed pass would draw its elements twice.
class OutputSnapshot {
public:
    explicit OutputSnapshot(const RenderTarget& target) : target_(target)
    {
        const hostapi::Rect& extent = target.extent;
        rowBytes_ = static_cast<std::size_t>(extent.right - extent.left) *
                    static_cast<std::size_t>(bytesPerPixel(target.depth));
        bytes_.resize(rowBytes_ * static_cast<std::size_t>(extent.bottom - extent.top));
        for (std::int32_t y = extent.top; y < extent.bottom; ++y) {
            std::memcpy(bytes_.data() + rowBytes_ * static_cast<std::size_t>(y - extent.top), rowStart(y), rowBytes_);
        }
    }

    void restore() const noexcept
    {
        const hostapi::Rect& extent = target_.extent;
        for (std::int32_t y = extent.top; y < extent.bottom; ++y) {
            std::memcpy(rowStart(y), bytes_.data() + rowBytes_ * static_cast<std::size_t>(y - extent.top), rowBytes_);
        }
    }

private:
    std::uint8_t* rowStart(std::int32_t y) const noexcept
    {
        return target_.output.data + std::ptrdiff_t{y} * target_.output.rowBytes +
               std::ptrdiff_t{target_.extent.left} * bytesPerPixel(target_.depth);
    }

    const RenderTarget& target_;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> bytes_;
};

/// Whether a pass in `context` has light to draw: a brightness of 0, below
/// or not a number has none.
bool isLit(const QFRenderContext& context) noexcept
{
    return context.brightness > 0.0f;
}

/// The pass without motion blur, with the GPU retries.
hostapi::Error renderDirect(const RenderTarget& target, QFRenderContext& context, QFFlareRecord& flare,
                            std::int32_t lightIndex)
{
    if (!isLit(context)) {
        return hostapi::kErrNone;
    }
    if (lightIndex == 0) {
        // Nothing has been drawn before the first pass: the input is the
        // state to go back to, and the pass puts it in place itself.
        return renderWithRetry(
            flare, context, target.in, [&target] { restoreOutputFromInput(target); },
            [&target] { return fillOutputOnce(target); });
    }
    // A dark first light drew nothing.
    if (const hostapi::Error error = fillOutputOnce(target); error != hostapi::kErrNone) {
        return error;
    }
    const OutputSnapshot before(target);
    return renderWithRetry(flare, context, target.in, [&before] { before.restore(); });
}

/// While sub-frames are drawn the engine is told so (the motion-blur pass
/// flag, no upload), and they are drawn on the CPU: a pass into a tile has
/// no GPU retry, and the GPU path may still be on from an earlier light's
/// retries. The renderer's context is the caller's again afterwards.
class SubFramePasses {
public:
    SubFramePasses(QFRenderer& renderer, QFRenderContext& context) noexcept : renderer_(renderer), context_(context)
    {
        if (isGpuEnabled()) {
            disableGpu(renderer_);
        }
        motionBlurPassFlag = 1;
        renderer_.noUpload = 1;
    }
    SubFramePasses(const SubFramePasses&) = delete;
    SubFramePasses& operator=(const SubFramePasses&) = delete;
    ~SubFramePasses()
    {
        motionBlurPassFlag = 0;
        renderer_.noUpload = 0;
        setRenderContext(renderer_, &context_);
    }

private:
    QFRenderer& renderer_;
    QFRenderContext& context_;
};

std::int32_t accumulatedPixelBytes(FrameDepth depth) noexcept
{
    switch (depth) {
    case FrameDepth::Float:
        return 12;
    case FrameDepth::Bits16:
        return 6;
    case FrameDepth::Bits8:
        break;
    }
    return 3;
}

double shutterAngleOf(const hostapi::InData& in) noexcept
{
    return in.shutterAngle / 65536.0;
}

/// The pass as sub-frames between `open` (this frame) and `close` (the
/// next frame), per tile: each tile sums its sub-frames, averages them and
/// screens the average over the output. The engine spreads the tiles over
/// its threads.
hostapi::Error renderSubFrames(const RenderTarget& target, QFRenderContext& context, const QFRenderContext& close,
                               QFFlareRecord& flare)
{
    QFRenderer& renderer = effectGlobals().effectRenderer;
    const QFMotionBlurTiles tiles = motionBlurTiling(context.height, context.width, accumulatedPixelBytes(target.depth));
    const double shutterAngle = shutterAngleOf(target.in);
    const double distance = std::hypot(static_cast<double>(close.lightX) - context.lightX,
                                       static_cast<double>(close.lightY) - context.lightY);
    const std::int32_t count = subFrameCount(distance, shutterAngle, target.in.quality != 0);
    std::vector<float> positions(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
        positions[static_cast<std::size_t>(k)] = subFramePosition(k, count, shutterAngle);
    }

    // The tile passes draw into three-channel tiles, which have no place
    // for the edge band.
    QFRenderContext open = context;
    open.edgeVisualize = 0;
    const std::int64_t elements = std::clamp(flare.count, 0, kMaxElements);
    HostProgress progress =
        hostProgress(target.in, 0, saturated(elements * tiles.columns * tiles.rows * count));
    const ScopedEngineProgress scopedProgress(progress);
    const SubFramePasses passes(renderer, context);
    setFlare(renderer, &flare);
    // The tiles screen their sub-frames over the output as they go.
    if (const hostapi::Error error = fillOutputOnce(target); error != hostapi::kErrNone) {
        return error;
    }
    const QFMotionBlurResult result = renderMotionBlurred(renderer, open, close, positions, &progress);
    if (!result.allocated) {
        return hostapi::kErrOutOfMemory;
    }
    return result.hostAnswer;
}

} // namespace

std::int32_t subFrameCount(double distance, double shutterAngle, bool highQuality) noexcept
{
    const double spread = distance * shutterAngle;
    if (highQuality) {
        return std::clamp(truncClamped<std::int32_t>(spread / 3.0), kFewestSubFramesHigh, kMostSubFramesHigh);
    }
    return std::clamp(truncClamped<std::int32_t>(spread * 0.125), kFewestSubFrames, kMostSubFrames);
}

float subFramePosition(std::int32_t k, std::int32_t count, double shutterAngle) noexcept
{
    if (count < 2) {
        return 0.0f;
    }
    const double open = std::clamp(shutterAngle / 360.0, 0.0, 1.0);
    return static_cast<float>(static_cast<double>(k) / (count - 1) * open);
}

hostapi::Error renderLight(const RenderTarget& target, QFRenderContext& context, const RenderSettings& settings,
                           std::int32_t lightIndex, std::int32_t lightCount, const EndStateBuilder& endState) noexcept
{
    try {
        QFRenderer& renderer = effectGlobals().effectRenderer;
        if (settings.scale == 0.0 || renderer.flare == nullptr) {
            return hostapi::kErrNone;
        }
        const hostapi::InData& in = target.in;
        // The next frame's state starts from this frame's before the
        // behaviour, which it gets for its own frame.
        const QFRenderContext beforeBehaviour = context;
        applyBehaviour(in, settings, in.currentTime, lightIndex, lightCount, context);
        setEdgeReaction(context, settings);
        if (in.appId == hostapi::kAppPremierePro || in.shutterAngle == 0) {
            return renderDirect(target, context, *renderer.flare, lightIndex);
        }
        QFRenderContext close = beforeBehaviour;
        if (const hostapi::Error error = endState(close); error != hostapi::kErrNone) {
            return error;
        }
        applyBehaviour(in, settings, nextFrameTime(in), lightIndex, lightCount, close);
        // Every sub-frame's brightness lies between the two ends: a light
        // dark at both draws nothing, as it does without motion blur. The
        // engine would still draw the elements that ignore the brightness.
        if (!isLit(context) && !isLit(close)) {
            return hostapi::kErrNone;
        }
        return renderSubFrames(target, context, close, *renderer.flare);
    } catch (...) {
        return hostapi::kErrInternalDamage;
    }
}
