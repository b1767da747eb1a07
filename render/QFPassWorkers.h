#pragma once

#include <cstdint>
#include <memory>

struct HostProgress;
struct QFElementRecord;
struct QFFlareRecord;
struct QFPass;
struct QFRenderContext;
class QFSetupCache;
class QFTextureCache;
class QFWorkerPool;
struct QFPassInput;

/// What a renderer keeps between passes to draw on several threads: its
/// threads, a render context and profile block per thread, and the set-up
/// cache its elements share across bands, tiles and frames. Made on the
/// renderer's first pass; used by one pass at a time (the renderer's own
/// rule).
class QFPassWorkers {
public:
    QFPassWorkers();
    ~QFPassWorkers();
    QFPassWorkers(const QFPassWorkers&) = delete;
    QFPassWorkers& operator=(const QFPassWorkers&) = delete;

    /// The set-up cache (never null).
    QFSetupCache& setups() noexcept;
    /// A pool of at least `threads` threads (made or grown on demand).
    QFWorkerPool& pool(int threads);

    struct Slot;

private:
    friend bool drawPassElements(const QFPassInput&, QFRenderContext&, HostProgress*, std::int16_t);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The bytes of set-ups a renderer keeps between passes.
inline constexpr std::size_t kSetupCacheBytes = std::size_t{96} << 20;

/// The renderer's drawing of one whole element, as a pass calls it: the
/// pass never needs more of the renderer than this.
class QFElementDrawer {
public:
    /// Draws element `index` of the flare into the renderer's context:
    /// false when it is not one of the flare's elements or failed; true
    /// without drawing when it is hidden.
    virtual bool drawAt(std::int16_t index) = 0;
    /// Draws `element` into `context` (one band of a pass).
    virtual bool drawInto(QFElementRecord& element, QFRenderContext& context) = 0;
    /// True while the output is still to be prepared before the first write.
    virtual bool outputPending() const = 0;
    /// Prepares the output when that is still to come: false fails the pass.
    virtual bool prepareOutput() = 0;

protected:
    ~QFElementDrawer() = default;
};

/// What a pass draws and with what, besides its context.
struct QFPassInput {
    QFElementDrawer& drawer;
    QFPassWorkers& workers;
    QFFlareRecord& flare;
    QFTextureCache* textureCache = nullptr; ///< held for the pass's scaled textures
    const QFPass* sharing = nullptr;        ///< the pass whose clip-free set-ups this one shares
    int threads = 1;                        ///< threads to draw with
    bool oneCallPerElement = false;         ///< a caller's own dispatch: one thread, one call an element
};

/// Draws elements 0 to count − 1 of the flare one after the other on the
/// calling thread, reporting to `progress` (may be null) before each; 517
/// from the host ends with true, any other answer and any failing element
/// with false.
bool drawOnOneThread(QFElementDrawer& drawer, HostProgress* progress, std::int16_t count);

/// Draws elements 0 to count − 1 of the input's flare into `context`,
/// reporting to `progress` (may be null) before each, as the host pass
/// does: on the calling thread alone, or in horizontal bands of the clip
/// rectangle on the renderer's threads with the same bytes as result. The
/// host hears of every element, in order, on the calling thread, before any
/// thread draws it; 517 from the host ends the pass with true, any other
/// answer and any failing element with false, and then no thread starts
/// another element.
bool drawPassElements(const QFPassInput& input, QFRenderContext& context, HostProgress* progress, std::int16_t count);
