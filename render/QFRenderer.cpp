#include "render/QFRenderer.h"

#include "render/QFPassWorkers.h"
#include "flare/DefaultFlareData.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/base/QFRenderContext.h"
#include "render/base/QFWorkerPool.h"
#include "render/elements/QFElementDispatch.h"
#include "render/elements/QFElementRenderers.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/OGLFrame.h"
#include "render/gl/QFRendererGpu.h"
#include "render/raster/QFLine.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <new>
#include <utility>

namespace {

/// The effect's sequence-data block: a 32-bit state word, then the
/// instance's flare at the record's alignment (0x4800 bytes in all).
struct SequenceBlock {
    std::uint32_t state;
    QFFlareRecord flare;
};
static_assert(offsetof(SequenceBlock, flare) == 8 && sizeof(SequenceBlock) == 0x4800);

// ---- Passes -------------------------------------------------------------------

/// The context's brightness and colour as the caller set them; a pass scales
/// them for its duration and puts them back however it ends.
class SavedLight {
public:
    explicit SavedLight(QFRenderContext& context) noexcept
        : context_(context), brightness_(context.brightness), red_(context.colorR), green_(context.colorG),
          blue_(context.colorB)
    {
    }
    SavedLight(const SavedLight&) = delete;
    SavedLight& operator=(const SavedLight&) = delete;
    ~SavedLight()
    {
        context_.brightness = brightness_;
        context_.colorR = red_;
        context_.colorG = green_;
        context_.colorB = blue_;
    }

private:
    QFRenderContext& context_;
    float brightness_;
    float red_;
    float green_;
    float blue_;
};

/// Scales the brightness by the edge reaction and derives the light colour
/// from it.
void applyEdgeReaction(QFRenderContext& context) noexcept
{
    context.brightness = context.brightness * edgeReactionFactor(context);
    context.colorR = context.baseR * context.brightness;
    context.colorG = context.baseG * context.brightness;
    context.colorB = context.baseB * context.brightness;
}

/// The edge band (when asked for) and the edge reaction. False when the
/// GL frame cannot be read back for the band, which is drawn on the CPU.
bool prepareLight(QFRenderContext& context, bool hostPass, bool gpu)
{
    if (context.edgeWidth > 0.0f && context.edgeVisualize != 0) {
        if (gpu && !oglBeforeCpuDraw()) {
            return false;
        }
        drawEdgeVisualization(context, hostPass);
    }
    applyEdgeReaction(context);
    return true;
}

/// While the GPU path is on, a frame's scratch and the GL frame's
/// bookkeeping live from the frame's start to its end. However the pass
/// leaves (a failing element, a host stop), both are released, unless a
/// pass that succeeded leaves its frame open for the next one to end.
class GpuFrameScope {
public:
    GpuFrameScope(QFRenderer& renderer, bool gpu) noexcept : renderer_(renderer), gpu_(gpu) {}
    GpuFrameScope(const GpuFrameScope&) = delete;
    GpuFrameScope& operator=(const GpuFrameScope&) = delete;
    ~GpuFrameScope()
    {
        if (gpu_ && !keepOpen_) {
            oglAbandonFrameSync();
            releaseGpuScratch(renderer_);
        }
    }
    /// The pass succeeded without ending its frame.
    void keepOpen() noexcept { keepOpen_ = true; }

private:
    QFRenderer& renderer_;
    bool gpu_;
    bool keepOpen_ = false;
};

/// The number of elements a pass walks: the flare's count, never beyond the
/// record's slots.
std::int16_t elementCount(const QFFlareRecord& flare) noexcept
{
    return static_cast<std::int16_t>(std::clamp(flare.count, 0, kMaxElements));
}

std::int16_t rowLengthInPixels(const QFRenderContext& context) noexcept
{
    if (context.bytesPerPixel <= 0) {
        return 0;
    }
    const std::int32_t pixels = context.rowBytes / context.bytesPerPixel;
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(pixels, 0, std::numeric_limits<std::int16_t>::max()));
}

/// The editor's guide cross after the preview's elements.
bool drawPreviewGuides(QFRenderContext& context)
{
    return drawGuideLines(context);
}

} // namespace

void applyPassLight(QFRenderContext& context) noexcept
{
    applyEdgeReaction(context);
}

// ---- Set-up -----------------------------------------------------------------------

void setFlare(QFRenderer& renderer, QFFlareRecord* flare) noexcept
{
    renderer.flare = flare;
}

void setRenderContext(QFRenderer& renderer, QFRenderContext* context) noexcept
{
    renderer.context = context;
}

void attachSequenceData(QFRenderer& renderer, void* block) noexcept
{
    renderer.sequenceData = block;
    renderer.flare = block != nullptr
        ? reinterpret_cast<QFFlareRecord*>(static_cast<std::byte*>(block) + offsetof(SequenceBlock, flare))
        : nullptr;
}

void setUploadRowLength(QFRenderer& renderer, std::int16_t pixels) noexcept
{
    renderer.uploadRowLength = pixels;
}

void setReadbackRowLength(QFRenderer& renderer, std::int16_t pixels) noexcept
{
    renderer.readbackRowLength = pixels;
}

bool loadDefaultFlare(QFRenderer& renderer) noexcept
{
    if (renderer.flare == nullptr) {
        return false;
    }
    QFFlareRecord& flare = *renderer.flare;
    if (renderer.singleElementMode == 1) {
        flare.count = 1;
        setElementDefaults(renderer.singleElementType, flare.elements[0]);
        return true;
    }
    const auto data = defaultFlareData();
    return readFlattenedFlare(flare, data.data(), data.size(), false);
}

void setGLWindowOption(QFRenderer& renderer, bool on) noexcept
{
    renderer.glWindowOption = on ? 1 : 0;
    if (on) {
        oglEnable(kOglZeroSizeWindow);
    } else {
        oglDisable(kOglZeroSizeWindow);
    }
}

bool glWindowOption(const QFRenderer& renderer) noexcept
{
    return renderer.glWindowOption != 0;
}

void disableDirectPbuffer(QFRenderer&) noexcept
{
    oglDisable(kOglDirectPbuffer);
}

void setLightColor8(QFRenderer& renderer, const std::uint8_t colour[4], const std::uint8_t sample[4],
                    std::int16_t mode, float brightness) noexcept
{
    if (renderer.context != nullptr) {
        setLightColor8(*renderer.context, colour, sample, mode, brightness);
    }
}

void setLightColor16(QFRenderer& renderer, const std::uint8_t colour[4], const std::uint16_t sample[4],
                     std::int16_t mode, float brightness) noexcept
{
    if (renderer.context != nullptr) {
        setLightColor16(*renderer.context, colour, sample, mode, brightness);
    }
}

void setLightColorFloat(QFRenderer& renderer, const std::uint8_t colour[4], const float sample[4],
                        std::int16_t mode, float brightness) noexcept
{
    if (renderer.context != nullptr) {
        setLightColorFloat(*renderer.context, colour, sample, mode, brightness);
    }
}

// ---- Passes ---------------------------------------------------------------------------

int passWorkerCount(const QFRenderer& renderer, std::int64_t framePixels) noexcept
{
    if (renderer.workers > 0) {
        return renderer.workers;
    }
    const std::int64_t frameThreads = std::max<std::int64_t>(1, framePixels / kPixelsPerPassThread);
    return static_cast<int>(std::min<std::int64_t>(machineWorkers(), frameThreads));
}

QFPassWorkers& passWorkers(QFRenderer& renderer)
{
    if (renderer.passWorkers == nullptr) {
        renderer.passWorkers = std::make_shared<QFPassWorkers>();
    }
    return *renderer.passWorkers;
}

void startPassThreads(QFRenderer& renderer, std::int64_t framePixels) noexcept
{
    const int threads = passWorkerCount(renderer, framePixels);
    if (threads <= 1) {
        return;
    }
    try {
        passWorkers(renderer).pool(threads);
    } catch (...) {
        // Out of memory or threads: the pass meets it again.
    }
}

bool prepareOutputOnce(QFRenderer& renderer)
{
    if (!renderer.beforeFirstWrite) {
        return true;
    }
    const std::function<bool()> prepare = std::exchange(renderer.beforeFirstWrite, nullptr);
    return prepare();
}

namespace {

/// However a host pass ends, the output has been prepared: a pass that
/// drew nothing (a host stop among the set-ups, no elements) leaves the
/// host's layer there, as one that drew does.
class PrepareOutputAtExit {
public:
    explicit PrepareOutputAtExit(QFRenderer& renderer) noexcept : renderer_(renderer) {}
    PrepareOutputAtExit(const PrepareOutputAtExit&) = delete;
    PrepareOutputAtExit& operator=(const PrepareOutputAtExit&) = delete;
    ~PrepareOutputAtExit()
    {
        try {
            prepareOutputOnce(renderer_);
        } catch (...) {
            // The preparing caller keeps its own error.
        }
    }

private:
    QFRenderer& renderer_;
};


/// The renderer's element drawing as a pass calls it.
class RendererElementDrawer final : public QFElementDrawer {
public:
    explicit RendererElementDrawer(QFRenderer& renderer) noexcept : renderer_(renderer) {}

    bool drawAt(std::int16_t index) override { return renderElementAt(renderer_, index); }
    bool drawInto(QFElementRecord& element, QFRenderContext& context) override
    {
        return renderElementInto(renderer_, element, context);
    }
    bool outputPending() const override { return static_cast<bool>(renderer_.beforeFirstWrite); }
    bool prepareOutput() override { return prepareOutputOnce(renderer_); }

private:
    QFRenderer& renderer_;
};

/// The renderer's elements drawn into `context` on its pass threads (see
/// drawPassElements); the renderer's `sharedSetups` is the pass's sharing
/// pass.
bool drawRendererPass(QFRenderer& renderer, QFRenderContext& context, HostProgress* progress, std::int16_t count)
{
    RendererElementDrawer drawer(renderer);
    const QFPassInput input{drawer,
                            passWorkers(renderer),
                            *renderer.flare,
                            renderer.textureCache,
                            renderer.sharedSetups,
                            passWorkerCount(renderer, std::int64_t{context.width} * context.height),
                            renderer.elementDispatch != nullptr};
    return drawPassElements(input, context, progress, count);
}
} // namespace

bool renderFlare(QFRenderer& renderer, bool beginFrame, bool endFrame)
{
    const PrepareOutputAtExit prepareAtExit(renderer);
    if (renderer.flare == nullptr || renderer.context == nullptr) {
        return false;
    }
    HostProgress* const progress = renderer.progress != nullptr ? renderer.progress : engineProgress;
    if (progress != nullptr) {
        progress->lastResult = 0;
    }
    // The GL frame brackets the pass while the GPU path is on: set up
    // before the first element (the host layer goes up when the first GPU
    // draw needs it), read back after the last.
    const bool gpu = oglIsEnabled(kOglGpu);
    // The GL frame starts from the output, and the edge band is drawn
    // before any element: both need it prepared first. A banded CPU pass
    // prepares it once its set-ups are made.
    const QFRenderContext& passContext = *renderer.context;
    const bool edgeBand = passContext.edgeWidth > 0.0f && passContext.edgeVisualize != 0;
    if ((gpu || edgeBand) && !prepareOutputOnce(renderer)) {
        return false;
    }
    GpuFrameScope frame(renderer, gpu);
    if (beginFrame && gpu && !beginHostFrame(renderer, false)) {
        return false;
    }
    if (renderer.noUpload != 0 && gpu) {
        oglClear();
    }
    {
        const SavedLight saved(*renderer.context);
        if (!prepareLight(*renderer.context, true, gpu)) {
            return false;
        }
        const std::int16_t count = elementCount(*renderer.flare);
        if (gpu) {
            // The GPU path draws into the one GL frame: element after
            // element on this thread.
            for (std::int16_t index = 0; index < count; ++index) {
                if (progress != nullptr) {
                    const std::int32_t answer = progress->report(index);
                    if (answer != 0) {
                        return answer == kHostUserCancel;
                    }
                }
                if (!renderElementAt(renderer, index)) {
                    return false;
                }
            }
        } else if (!drawRendererPass(renderer, *renderer.context, progress, count)) {
            return false;
        }
    }
    if (endFrame && gpu) {
        return endHostFrame(renderer);
    }
    frame.keepOpen();
    return true;
}

bool renderFlarePreview(QFRenderer& renderer)
{
    if (renderer.flare == nullptr || renderer.context == nullptr) {
        return false;
    }
    QFRenderContext& context = *renderer.context;
    renderer.uploadRowLength = rowLengthInPixels(context);
    renderer.readbackRowLength = renderer.uploadRowLength;
    const bool gpu = oglIsEnabled(kOglGpu);
    GpuFrameScope frame(renderer, gpu);
    if (gpu && !beginPreviewFrame(renderer)) {
        return false;
    }
    const SavedLight saved(context);
    if (!prepareLight(context, false, gpu)) {
        return false;
    }
    const std::int16_t count = elementCount(*renderer.flare);
    if (gpu) {
        RendererElementDrawer drawer(renderer);
        if (!drawOnOneThread(drawer, renderer.previewProgress, count)) {
            return false;
        }
    } else if (!drawRendererPass(renderer, context, renderer.previewProgress, count)) {
        return false;
    }
    if (context.showGuides != 0 && ((gpu && !oglBeforeCpuDraw()) || !drawPreviewGuides(context))) {
        return false;
    }
    return gpu ? endPreviewFrame(renderer) : true;
}

bool renderElementAt(QFRenderer& renderer, std::int16_t index)
{
    if (renderer.flare == nullptr || index < 0 || index >= elementCount(*renderer.flare)) {
        return false;
    }
    QFElementRecord& element = renderer.flare->elements[index];
    if (element.visible == 0) {
        return true;
    }
    return renderElement(renderer, element);
}

bool renderElement(QFRenderer& renderer, QFElementRecord& element)
{
    if (renderer.flare == nullptr || renderer.context == nullptr) {
        return false;
    }
    return renderElementInto(renderer, element, *renderer.context);
}

bool renderElementInto(QFRenderer& renderer, QFElementRecord& element, QFRenderContext& context)
{
    if (renderer.flare == nullptr) {
        return false;
    }
    updateFlareCentre(context, *renderer.flare);
    context.textureCache = renderer.textureCache;
    // Within a GL frame an element drawn on the CPU first takes in what the
    // GPU drew before it, so that the elements stack in flare order.
    const bool gpu = oglIsEnabled(kOglGpu);
    if (gpu && !drawsOnlyOnGpu(element) && !oglBeforeCpuDraw()) {
        return false;
    }
    bool drawn = true;
    if (hasElementRenderer(element.type)) {
        drawn = renderer.elementDispatch != nullptr ? renderer.elementDispatch(element, context)
                                                    : drawElementByType(element, context);
    }
    // On the GPU path a GL error raised by any element fails the pass, as
    // does an element that failed.
    return gpu ? oglResetTexEnv() && drawn : drawn;
}
