#include "editor/library/FlareRenderer.h"

#include "editor/library/EditorLog.h"
#include "host/state/EffectGlobals.h"
#include "render/gl/QFRendererGpu.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFImageConvert.h"
#include "render/pixels/QFTextureCache.h"
#include "toolkit/base/Thread.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

namespace ORV {

namespace {

constexpr const char* kChannel = "FlareRender";

/// Opaque black in the engine's byte order (A, R, G, B).
constexpr std::uint32_t kEngineOpaqueBlack = 255;

/// The profile arrays hold width × 60 × scale entries, ten of which the
/// engine keeps in reserve: below 11 there is no usable entry left.
constexpr float kMinUsableProfileEntries = 11.0f;

/// One pass in the engine's process-wide GL section: the lock that every
/// renderer's passes share (the engine keeps process-wide state for them)
/// and the GL context bound to this thread for the pass.
class GLSection {
public:
    explicit GLSection(QFRenderer& engine) : engine_(engine)
    {
        lockGL();
        makeGLCurrent(engine_);
    }
    GLSection(const GLSection&) = delete;
    GLSection& operator=(const GLSection&) = delete;
    ~GLSection()
    {
        releaseGLCurrent(engine_);
        unlockGL();
    }

private:
    QFRenderer& engine_;
};

std::unique_ptr<QFRenderContext> newDefaultContext()
{
    auto context = std::make_unique<QFRenderContext>();
    initRenderContext(*context);
    return context;
}

bool fitsEngine(const ImageBuffer& output) noexcept
{
    constexpr int kMaxSide = std::numeric_limits<std::int16_t>::max();
    return output.width() <= kMaxSide && output.height() <= kMaxSide;
}

/// The editor pass's question before each element: 517 ("the user
/// cancelled") once the renderer is stopping, so that the pass ends there.
std::int32_t answerStop(void* stopping, std::int32_t, std::int32_t)
{
    return static_cast<const std::atomic<bool>*>(stopping)->load(std::memory_order_relaxed) ? kHostUserCancel : 0;
}

} // namespace

/// What one asynchronous request draws: private copies, so the owner can
/// go on changing its own at once.
struct FlareRenderer::Request {
    QFFlareRecord flare;
    std::unique_ptr<QFRenderContext> context;
    std::unique_ptr<ImageBuffer> background;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

FlareRenderer::FlareRenderer(PassThreads threads)
    : screenTable_(std::make_unique<std::uint8_t[]>(kScreenTableSize)),
      renderContext_(newDefaultContext()),
      currentFlare_(std::make_unique<QFFlareRecord>())
{
    engine_.singleElementMode = 0;
    // 0 lets the engine draw a pass in bands on one thread per processor.
    engine_.workers = threads == PassThreads::AllCores ? 0 : 1;
    setGLWindowOption(engine_, false);
    // The editor's previews draw on the CPU.
    engine_.gpuActive = 1;
    resetGpu(engine_);
    disableGpu(engine_);
    engine_.textureCache = createTextureCache();
    engine_.allocHook = &engineAlloc;
    engine_.zeroAllocHook = &zeroAllocHook;
    engine_.freeHook = &engineFree;
    stopCheck_.host = &stopping_;
    stopCheck_.callback = &answerStop;
    engine_.previewProgress = &stopCheck_;
    setAllocHook(&engineAlloc);
    setZeroAllocHook(&zeroAllocHook);
    setFreeHook(&engineFree);
    buildScreenTable(std::span<std::uint8_t, kScreenTableSize>(screenTable_.get(), kScreenTableSize));
}

FlareRenderer::~FlareRenderer()
{
    stopping_.store(true, std::memory_order_relaxed);
    stop();
    destroyTextureCache(engine_.textureCache);
}

void FlareRenderer::resetRenderContext() noexcept
{
    initRenderContext(*renderContext_);
}

void FlareRenderer::setDoneListener(const DoneListener& listener)
{
    const std::lock_guard guard(requestLock_);
    doneListener_ = listener;
}

bool FlareRenderer::prepareRenderBuffers(ImageBuffer* output, QFRenderContext* context)
{
    if (context == nullptr || output == nullptr) {
        return false;
    }
    const std::lock_guard engine(engineLock_);
    if (!fitsEngine(*output)) {
        return false;
    }
    context->rowBytes = output->rowBytes();
    context->height = static_cast<std::int16_t>(output->height());
    context->width = static_cast<std::int16_t>(output->width());
    context->pixels = output->pixels();
    context->bytesPerPixel = 4;
    context->bitDepth = 8;
    context->clipTop = 0;
    context->clipLeft = 0;
    context->clipBottom = context->height;
    context->clipRight = context->width;
    context->globalTables = screenTable_.get();
    context->edgeReact = 0.0f;
    if (!profiles_.attach(*context, output->width(), context->scale)) {
        editorLog(kChannel).error() << "flareInfo->redlt is invalid" << std::endl;
        for (int k = 0; k < 4; ++k) {
            context->profile8[k] = nullptr;
            context->profile16[k] = nullptr;
            context->profileF[k] = nullptr;
        }
        context->profileLength = 0;
        return false;
    }
    return true;
}

bool FlareRenderer::renderLocked(const ImageBuffer* background, ImageBuffer& output, QFFlareRecord& flare,
                                 QFRenderContext& context)
{
    output.fill(kEngineOpaqueBlack);
    if (background != nullptr && background->pixels() != nullptr && output.pixels() != nullptr) {
        // Reversed on the way in, so that the final reversal gives it back
        // exactly as it was.
        copySwapArgbBgra(std::min(background->width(), output.width()),
                         std::min(background->height(), output.height()), background->rowBytes(),
                         background->pixels(), output.rowBytes(), output.pixels());
    }
    context.showGuides = 0;

    const std::lock_guard engine(engineLock_);
    // The arrays are sized for the scale the owner set after preparing.
    bool result = prepareRenderBuffers(&output, &context);
    const float profileEntries = static_cast<float>(output.width()) * 60.0f * context.scale;
    const bool drawable = output.width() > 0 && output.height() > 0 && context.scale > 0.0f &&
                          profileEntries >= kMinUsableProfileEntries;
    if (result && drawable) {
        const GLSection gl(engine_);
        setFlare(engine_, &flare);
        setRenderContext(engine_, &context);
        result = renderFlarePreview(engine_);
        setRenderContext(engine_, nullptr);
        setFlare(engine_, nullptr);
    }
    // Reversed even after a failed pass: the buffer always holds the
    // toolkit's byte order.
    if (output.pixels() != nullptr) {
        swapArgbBgra(output.width(), output.height(), output.rowBytes(), output.pixels());
    }
    return result;
}

bool FlareRenderer::renderNow(const ImageBuffer* background)
{
    if (target == nullptr) {
        editorLog(kChannel).error() << "Imagebuffer has not been set. ignoring render request" << std::endl;
        return false;
    }
    if (input == nullptr) {
        editorLog(kChannel).error() << "Elements have not been set. ignoring render request" << std::endl;
        return false;
    }
    storeFrom(*currentFlare_, *input);
    return renderLocked(background, *target, *currentFlare_, *renderContext_);
}

bool FlareRenderer::requestRender(const ImageBuffer* background)
{
    if (input == nullptr) {
        editorLog(kChannel).error() << "Elements have not been set. ignoring render request" << std::endl;
        return false;
    }
    auto request = std::make_unique<Request>();
    if (background != nullptr) {
        request->background = std::make_unique<ImageBuffer>(*background);
    }
    request->width = outputWidth;
    request->height = outputHeight;
    auto freshContext = newDefaultContext();
    if (!worker_) {
        auto thread = std::make_unique<VY::Thread>();
        {
            const std::lock_guard guard(requestLock_);
            pending_.reset();
            quit_ = false;
        }
        if (thread->start(VY::makeAction<VY::ThreadParam>(this, &FlareRenderer::workerLoop)) != 0) {
            editorLog(kChannel).error() << "Could not start the render thread" << std::endl;
            return true;
        }
        worker_ = std::move(thread);
    }
    {
        const std::lock_guard guard(requestLock_);
        storeFrom(*currentFlare_, *input);
        request->flare = *currentFlare_;
        request->context = std::exchange(renderContext_, std::move(freshContext));
        pending_ = std::move(request);
    }
    wake_.notify_all();
    return true;
}

void FlareRenderer::workerLoop(VY::ThreadParam*)
{
    for (;;) {
        std::unique_ptr<Request> request;
        DoneListener listener;
        {
            std::unique_lock guard(requestLock_);
            wake_.wait(guard, [this] { return pending_ != nullptr || quit_; });
            if (quit_) {
                return;
            }
            request = std::move(pending_);
            listener = doneListener_;
        }
        renderRequest(*request, listener);
    }
}

void FlareRenderer::renderRequest(Request& request, const DoneListener& listener)
{
    try {
        {
            const std::lock_guard engine(engineLock_);
            if (workerOutput_) {
                workerOutput_->release();
            } else {
                workerOutput_ = std::make_unique<ImageBuffer>();
            }
            if (!request.context || request.width <= 0 || request.height <= 0) {
                return;
            }
            workerOutput_->allocate(request.width, request.height, false);
            // The request's flare is a private copy already: it is drawn as it is.
            renderLocked(request.background.get(), *workerOutput_, request.flare, *request.context);
            if (stopping_.load(std::memory_order_relaxed)) {
                // Given up part-way: nobody is to see a half-drawn picture.
                workerOutput_.reset();
                return;
            }
        }
        VY::invokeAction(listener, this);
    } catch (...) {
        // A failed render (an allocation, say) drops this request; the
        // worker goes on with the next.
    }
}

bool FlareRenderer::copyRenderResult(ImageBuffer& destination)
{
    const std::lock_guard engine(engineLock_);
    if (!workerOutput_) {
        return false;
    }
    const int width = workerOutput_->width();
    const int height = workerOutput_->height();
    int x = 0;
    int y = 0;
    if (destination.width() < width || destination.height() < height) {
        destination.release();
        destination.allocate(width, height, false);
    } else {
        destination.fill(0);
        x = (destination.width() - width) / 2;
        y = (destination.height() - height) / 2;
    }
    Rect whole = workerOutput_->bounds();
    workerOutput_->copyTo(whole, destination, x, y, 256, nullptr);
    return true;
}

std::unique_ptr<ImageBuffer> FlareRenderer::takeRenderResult()
{
    const std::lock_guard engine(engineLock_);
    return std::move(workerOutput_);
}

Point FlareRenderer::renderedSize()
{
    const std::lock_guard engine(engineLock_);
    if (!workerOutput_) {
        return Point{0, 0};
    }
    return Point{workerOutput_->width(), workerOutput_->height()};
}

bool FlareRenderer::isRequestPending()
{
    const std::lock_guard guard(requestLock_);
    return pending_ != nullptr;
}

void FlareRenderer::stop()
{
    if (!worker_) {
        return;
    }
    {
        const std::lock_guard guard(requestLock_);
        quit_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    worker_->join();
    worker_.reset();
}

} // namespace ORV
