#include "render/gl/QFRendererGpu.h"

#include "render/QFRendererRecord.h"
#include "render/base/QFAllocHooks.h"
#include "render/base/QFRenderContext.h"
#include "render/gl/OGLContext.h"
#include "render/gl/OGLElementCache.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/OGLFrame.h"

#include <GL/gl.h>

#include <algorithm>
#include <limits>

namespace {

constexpr std::int32_t kScratchTexels = 2048;
constexpr std::size_t kScratchBytes = 0x3000;
constexpr std::size_t kHalfFloatScratchBytes = 0x6000;

void setFlag(std::int32_t code, bool on) noexcept
{
    if (on) {
        oglEnable(code);
    } else {
        oglDisable(code);
    }
}

/// The renderer's own hooks when it has both, else the process-wide ones,
/// so that a block always goes back to the allocator it came from.
void* scratchAlloc(const QFRenderer& renderer, std::size_t size) noexcept
{
    return renderer.zeroAllocHook != nullptr && renderer.freeHook != nullptr ? renderer.zeroAllocHook(size)
                                                                              : zeroAllocViaHook(size);
}

void scratchFree(const QFRenderer& renderer, void* block) noexcept
{
    if (renderer.zeroAllocHook != nullptr && renderer.freeHook != nullptr) {
        renderer.freeHook(block);
    } else {
        freeViaHook(block);
    }
}

std::int16_t rowLength16(std::int32_t pixels) noexcept
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(pixels, 0, std::numeric_limits<std::int16_t>::max()));
}

/// Hands the GL layer the frame `context` describes: its size, its corner
/// in world coordinates, the host buffer and its row stride in pixels.
bool describeFrame(QFRenderer& renderer, const QFRenderContext& context, std::int32_t width, std::int32_t height,
                   std::int32_t left, std::int32_t top)
{
    if (context.pixels == nullptr || width <= 0 || height <= 0 || context.bytesPerPixel <= 0 ||
        context.rowBytes % context.bytesPerPixel != 0 || context.rowBytes / context.bytesPerPixel < width) {
        oglNoteFailure("the frame has no pixels to draw on the GPU");
        return false;
    }
    if (context.bytesPerPixel != oglHostPixelBytes() || !oglLayoutSupported()) {
        oglNoteFailure("the host buffer's layout does not match the GL set-up");
        return false;
    }
    const std::int32_t rowPixels = context.rowBytes / context.bytesPerPixel;
    renderer.uploadRowLength = rowLength16(rowPixels);
    renderer.readbackRowLength = renderer.uploadRowLength;
    oglSetFrameWidth(width);
    oglSetFrameHeight(height);
    oglSetOffsetX(left);
    oglSetOffsetY(top);
    oglSetUploadRowLength(rowPixels);
    oglSetReadbackRowLength(rowPixels);
    oglSetFrameBuffer(context.pixels);
    return true;
}

} // namespace

bool isGpuEnabled() noexcept
{
    return oglIsEnabled(kOglGpu);
}

bool isSoftwareFallback() noexcept
{
    return oglIsEnabled(kOglSoftwareFallback);
}

void disableGpu(QFRenderer& renderer) noexcept
{
    renderer.gpuActive = 0;
    oglDisable(kOglGpu);
    oglEnable(kOglSoftwareFallback);
}

void resetGpu(QFRenderer& renderer) noexcept
{
    if (renderer.gpuActive != 0) {
        disableGpu(renderer);
    }
}

bool setupGpuForHost(QFRenderer& renderer, bool halfFloat)
{
    oglClearFailure();
    oglShutdown();
    oglDisable(kOglSoftwareFallback);
    oglEnable(kOglGpu);
    setFlag(kOglWindow, renderer.glWindowOption != 0);
    for (const std::int32_t on : {kOglPbuffer, kOglGlFourChannels, kOglHostFourChannels, kOglHostAlphaFirst}) {
        oglEnable(on);
    }
    setFlag(kOglHalfFloat, halfFloat);
    // 8-bit: packed words and B, G, R orders; half floats: R, G, B, A
    // reordered by the shaders.
    for (const std::int32_t code : {kOglUploadBgr, kOglReadBackBgr, kOglReverseReadBack, kOglPackedBgra8}) {
        setFlag(code, !halfFloat);
    }
    oglSetFrameWidth(oglMaxWidth());
    oglSetFrameHeight(oglMaxHeight());
    oglSetOffsetX(0);
    oglSetOffsetY(0);
    oglSetFrameBuffer(nullptr);
    return initOGL(false);
}

bool setupGpuForEditor(QFRenderer&)
{
    oglClearFailure();
    for (const std::int32_t on : {kOglGpu, kOglWindow, kOglPbuffer, kOglGlFourChannels, kOglUploadBgr,
                                  kOglReadBackBgr, kOglReverseReadBack}) {
        oglEnable(on);
    }
    for (const std::int32_t off : {kOglSoftwareFallback, kOglHostFourChannels, kOglHostAlphaFirst, kOglHalfFloat,
                                   kOglPackedBgra8}) {
        oglDisable(off);
    }
    oglShutdown();
    return initOGL(true);
}

void lockGL() noexcept
{
    oglLock();
}

void unlockGL() noexcept
{
    oglUnlock();
}

bool makeGLCurrent(QFRenderer&)
{
    return oglMakeCurrent();
}

bool releaseGLCurrent(QFRenderer&)
{
    return oglReleaseCurrent();
}

std::int32_t maxGpuFrameWidth() noexcept
{
    return oglMaxWidth();
}

std::int32_t maxGpuFrameHeight() noexcept
{
    return oglMaxHeight();
}

const char* gpuFrameRefusal(const QFRenderContext& context) noexcept
{
    if (context.width > oglMaxWidth()) {
        return "frame wider than 2048";
    }
    if (context.height > oglMaxHeight()) {
        return "frame taller than 2048";
    }
    if (context.bitDepth == 32) {
        return "32-bit float frames are not drawn on the GPU";
    }
    return nullptr;
}

std::string gpuDescription()
{
    return oglDescription();
}

std::string gpuFailure()
{
    return oglFailure();
}

void shutdownGpu() noexcept
{
    oglDisable(kOglGpu);
    oglEnable(kOglSoftwareFallback);
    oglShutdown();
}

bool allocGpuScratch(QFRenderer& renderer)
{
    if (!oglIsEnabled(kOglGpu) || renderer.context == nullptr) {
        return false;
    }
    releaseGpuScratch(renderer);
    QFRenderContext& context = *renderer.context;
    context.gpuProfileWidth = kScratchTexels;
    context.gpuScratch =
        scratchAlloc(renderer, oglIsEnabled(kOglHalfFloat) ? kHalfFloatScratchBytes : kScratchBytes);
    return context.gpuScratch != nullptr;
}

void releaseGpuScratch(QFRenderer& renderer) noexcept
{
    if (renderer.context == nullptr || renderer.context->gpuScratch == nullptr) {
        return;
    }
    scratchFree(renderer, renderer.context->gpuScratch);
    renderer.context->gpuScratch = nullptr;
}

bool beginFrame(QFRenderer& renderer, bool upload)
{
    if (!oglIsEnabled(kOglGpu)) {
        return true;
    }
    if (renderer.context == nullptr) {
        return false;
    }
    const QFRenderContext& context = *renderer.context;
    if (const char* refusal = gpuFrameRefusal(context)) {
        oglNoteFailure(refusal);
        return false;
    }
    if (!describeFrame(renderer, context, context.clipRight - context.clipLeft, context.clipBottom - context.clipTop,
                       context.clipLeft, context.clipTop)) {
        return false;
    }
    // Without a target the host set-up failed: the pass fails rather than
    // reading the host frame in another set-up's layout.
    if (oglCurrentContext() == nullptr) {
        oglNoteFailure("no GL context");
        return false;
    }
    if (!oglMakeCurrent() || !oglSetViewport()) {
        return false;
    }
    oglBeginFrameSync();
    if (upload && !oglBeforeGpuDraw()) {
        return false;
    }
    allocGpuScratch(renderer); // the GPU path draws without it when it cannot be had
    return true;
}

bool beginHostFrame(QFRenderer& renderer, bool upload)
{
    // The host layer goes up when the first GPU draw needs it (and with
    // `noUpload` never: the pass then clears the GL frame).
    return !oglIsEnabled(kOglGpu) || beginFrame(renderer, upload);
}

bool endHostFrame(QFRenderer& renderer)
{
    if (!oglIsEnabled(kOglGpu)) {
        return true;
    }
    bool ended = false;
    if (oglIsEnabled(kOglPbuffer)) {
        ended = oglEndFrameSync();
        ageElementCaches();
    } else {
        ended = oglSwapBuffers(nullptr);
    }
    releaseGpuScratch(renderer);
    return ended;
}

bool beginPreviewFrame(QFRenderer& renderer)
{
    if (!oglIsEnabled(kOglGpu)) {
        return true;
    }
    if (renderer.context == nullptr) {
        return false;
    }
    // Without a GL context nothing moves between the preview buffer and a
    // GL frame: the pass goes on, elements drawn on the CPU draw as ever and
    // a GPU draw fails by itself.
    if (oglCurrentContext() != nullptr) {
        // The preview buffer is moved in the layout of the set-up in force,
        // which stays as it is: a buffer whose pixels differ in size from it
        // is refused rather than read and written past its rows.
        const QFRenderContext& context = *renderer.context;
        if (!describeFrame(renderer, context, context.width, context.height, 0, 0)) {
            return false;
        }
        if (oglMakeCurrent()) {
            // Cleared before the frame opens, so that the frame still starts
            // from the preview buffer (it goes up with the first GPU draw,
            // like the host layer), not from the cleared GL frame.
            oglClear();
            oglSetViewport();
        }
    }
    oglBeginFrameSync();
    allocGpuScratch(renderer);
    return true;
}

bool endPreviewFrame(QFRenderer& renderer)
{
    if (!oglIsEnabled(kOglGpu)) {
        return true;
    }
    bool ended = true;
    if (oglCurrentContext() != nullptr) {
        glFinish();
        ended = oglIsEnabled(kOglPbuffer) ? oglEndFrameSync() : oglSwapBuffers(nullptr);
        ageElementCaches();
    }
    oglSetOffsetX(0);
    oglSetOffsetY(0);
    releaseGpuScratch(renderer);
    return ended;
}
