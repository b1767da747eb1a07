#pragma once

#include <cstdint>
#include <memory>

struct HostProgress;
struct QFRenderContext;
struct QFRenderer;
class QFSetupCache;
class QFWorkerPool;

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
    friend bool drawPassElements(QFRenderer&, QFRenderContext&, HostProgress*, std::int16_t);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The bytes of set-ups a renderer keeps between passes.
inline constexpr std::size_t kSetupCacheBytes = std::size_t{96} << 20;

/// The number of threads the renderer draws a pass with: its `workers`
/// field, or the machine's when that is 0 or less.
int passWorkerCount(const QFRenderer& renderer) noexcept;

/// The renderer's pass workers, made on first use.
QFPassWorkers& passWorkers(QFRenderer& renderer);

/// Starts the threads the renderer's next pass will draw with, when it
/// draws with several, so that they are waiting by the time the pass hands
/// them work. Never throws: a pool that cannot be made now is tried again
/// by the pass, which reports what it meets.
void startPassThreads(QFRenderer& renderer) noexcept;

/// Draws elements 0 to count − 1 of the renderer's flare one after the
/// other on the calling thread, reporting to `progress` (may be null)
/// before each; 517 from the host ends with true, any other answer and any
/// failing element with false.
bool drawOnOneThread(QFRenderer& renderer, HostProgress* progress, std::int16_t count);

/// Draws elements 0 to count − 1 of the renderer's flare into `context`,
/// reporting to `progress` (may be null) before each, as the host pass
/// does: on the calling thread alone, or in horizontal bands of the clip
/// rectangle on the renderer's threads with the same bytes as result. The
/// host hears of every element, in order, on the calling thread, before any
/// thread draws it; 517 from the host ends the pass with true, any other
/// answer and any failing element with false, and then no thread starts
/// another element. The renderer's `sharedSetups` is the pass's sharing
/// pass (QFPass::sharing).
bool drawPassElements(QFRenderer& renderer, QFRenderContext& context, HostProgress* progress, std::int16_t count);
