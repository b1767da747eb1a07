#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/library/FlareElement.h"
#include "flare/QFFlareRecord.h"
#include "render/HostProgress.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/radial/QFProfileBlock.h"
#include "toolkit/base/Rect.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class ImageBuffer;

namespace VY {
class Thread;
class ThreadParam;
} // namespace VY

namespace ORV {

/// The editor's bridge to the render engine: draws an element list into
/// an image buffer, either at once on the calling thread (thumbnails, list
/// rows) or on a worker thread of its own (the live preview), where the
/// newest request replaces one still waiting and a listener hears of each
/// finished image. Each renderer has an engine of its own with its own
/// texture cache, drawing on the CPU; the passes of all renderers take the
/// engine's process-wide GL lock. A renderer is used either synchronously
/// or asynchronously, never both.
///
/// Output images are in the toolkit's byte order (B, G, R, A): the engine
/// draws A, R, G, B and every render is reversed pixel by pixel at its end,
/// a background going in reversed, so that it comes out as it was.
class FlareRenderer {
public:
    /// Called on the worker thread with the renderer after each finished
    /// request.
    using DoneListener = SharedRef<VY::ActionType<FlareRenderer>>;

    /// Threads a pass may draw on: list items and thumbnails draw alone (a
    /// pool per item would multiply the threads by the items); the live
    /// preview, one per editor, passes `AllCores`.
    enum class PassThreads { One, AllCores };

    explicit FlareRenderer(PassThreads threads = PassThreads::One);
    FlareRenderer(const FlareRenderer&) = delete;
    FlareRenderer& operator=(const FlareRenderer&) = delete;
    /// Stops the worker, giving up a render in progress between two of its
    /// elements (its image dropped, its listener not called), then frees
    /// everything: closing the editor never waits for a costly flare.
    ~FlareRenderer();

    // ---- Set by the owner before rendering ----------------------------------

    /// The elements to draw (not owned); null until the owner sets it.
    ElementList* input = nullptr;
    /// Output of a synchronous render (not owned).
    ImageBuffer* target = nullptr;
    /// Size of the image a request is to produce.
    std::int32_t outputWidth = 0;
    std::int32_t outputHeight = 0;

    /// The context the owner fills for the next render (light, scale,
    /// brightness, colour). After requestRender it is a fresh one.
    QFRenderContext& renderContext() noexcept { return *renderContext_; }
    /// Gives the render context the engine's defaults again.
    void resetRenderContext() noexcept;
    /// The listener of finished requests; set it before the first request.
    void setDoneListener(const DoneListener& listener);

    // ---- Rendering ------------------------------------------------------------

    /// Points `context` at `output`: its pixels, size and clip, 8-bit,
    /// the screen table, no edge reaction, and profile arrays sized for
    /// the output's width and the context's scale. False when the output is
    /// too large for the engine or the profile arrays cannot be had ("flareInfo->redlt is
    /// invalid" on "FlareRender"); the context then has no profile arrays.
    bool prepareRenderBuffers(ImageBuffer* output, QFRenderContext* context);

    /// Draws `input` into `target` over `background` (or opaque black).
    /// False without target or input (logged on "FlareRender") or when the
    /// engine fails.
    bool renderNow(const ImageBuffer* background);

    /// Queues a render of `input` at outputWidth x outputHeight with the
    /// current render context over a copy of `background`; the first
    /// request starts the worker. False (logged) only without input.
    bool requestRender(const ImageBuffer* background);

    /// Copies the newest finished image into `destination`: re-allocated
    /// when it is smaller, centred on transparent black when it is larger.
    /// False while there is none.
    bool copyRenderResult(ImageBuffer& destination);
    /// Hands the newest finished image over to the caller; null while
    /// there is none.
    std::unique_ptr<ImageBuffer> takeRenderResult();
    /// Size of the newest finished image (0 x 0 while there is none).
    Point renderedSize();
    /// Whether a request waits for the worker.
    bool isRequestPending();

    /// Ends the worker and waits for it (a render in progress and its
    /// listener call included); a later request starts a new one.
    void stop();

private:
    struct Request;

    /// The common render step: opaque black, the background, the flare;
    /// then the byte order reversed. Runs under the engine lock.
    bool renderLocked(const ImageBuffer* background, ImageBuffer& output, QFFlareRecord& flare,
                      QFRenderContext& context);
    /// The worker thread's loop.
    void workerLoop(VY::ThreadParam* param);
    /// Draws one taken request into the worker output and tells the
    /// listener; any exception drops the request.
    void renderRequest(Request& request, const DoneListener& listener);

    std::unique_ptr<std::uint8_t[]> screenTable_;
    QFRenderer engine_{};
    std::unique_ptr<QFRenderContext> renderContext_;
    std::unique_ptr<QFFlareRecord> currentFlare_;
    QFProfileBlock profiles_;

    /// Guards the pending request, the quit flag, the listener and the
    /// current flare while a request is built; `wake_` waits on it.
    std::mutex requestLock_;
    std::condition_variable wake_;
    std::unique_ptr<Request> pending_;
    bool quit_ = false;
    DoneListener doneListener_;
    std::unique_ptr<VY::Thread> worker_;

    /// Set once the renderer is being destroyed: the engine's editor pass
    /// asks it before each element (through `stopCheck_`) and ends early.
    std::atomic<bool> stopping_{false};
    HostProgress stopCheck_;

    /// One render at a time on the engine, and the worker output.
    std::recursive_mutex engineLock_;
    std::unique_ptr<ImageBuffer> workerOutput_;
};

} // namespace ORV
