#include "render/QFMotionBlur.h"

#include "flare/QFFlareRecord.h"
#include "render/HostProgress.h"
#include "render/QFPassWorkers.h"
#include "render/QFRenderer.h"
#include "render/base/QFPass.h"
#include "render/base/QFWorkerPool.h"
#include "render/elements/QFElementDispatch.h"
#include "render/base/QFRenderContext.h"
#include "render/base/QFUnsignedDivisor.h"
#include "render/gl/OGLFlag.h"
#include "render/pixels/QFTextureCache.h"
#include "render/radial/QFProfileBlock.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

namespace {

/// Blocks above this many bytes are cut into tiles.
constexpr std::uint64_t kLargestSingleBlock = 0xFFFFF;
constexpr std::int32_t kTileSide = 256;

/// Bytes of a tile's sub-frame.
std::size_t frameTileBytes(const QFMotionBlurBuffers& buffers) noexcept
{
    if (buffers.frameTile == nullptr) {
        return 0;
    }
    return static_cast<std::size_t>(buffers.frameRowBytes) * static_cast<std::size_t>(buffers.tileRows);
}

/// The part of the tile that the context's clip rectangle covers: rows and
/// values (three per pixel) per row, never more than the tile holds.
struct TileExtent {
    int rows;
    int values;
};

TileExtent tileExtent(const QFMotionBlurBuffers& buffers, const QFRenderContext& context) noexcept
{
    const int rows = std::clamp(context.clipBottom - context.clipTop, 0, buffers.tileRows);
    const int columns = std::clamp(context.clipRight - context.clipLeft, 0, buffers.tileWidth);
    return {rows, 3 * columns};
}

/// True when the context's bit depth is the one the buffers were made for.
/// Only 8, 16 and 32 count: the walks pick their value type by the depth,
/// and depth / 8 × 3 alone also matches depths such as 12.
bool depthFits(const QFMotionBlurBuffers& buffers, const QFRenderContext& context) noexcept
{
    const bool knownDepth = context.bitDepth == 8 || context.bitDepth == 16 || context.bitDepth == 32;
    return buffers.frameTile != nullptr && knownDepth && buffers.bytesPerPixel == context.bitDepth / 8 * 3;
}

/// What a tile's sub-frame does to the sums and to itself when it is
/// taken: the first sets the sums (0 + value, the bits that adding onto
/// cleared sums gives), the others add to them; all but the last leave the
/// tile zeroed for the next sub-frame. The sums and the tile are walked
/// once each, where clearing them separately walked them again for every
/// sub-frame.
struct SubFrameTake {
    bool first;
    bool zeroAfter;
};

template <typename Value, typename Sum>
void takeTile(const QFMotionBlurBuffers& buffers, TileExtent extent, SubFrameTake take) noexcept
{
    for (int r = 0; r < extent.rows; ++r) {
        auto* frame = reinterpret_cast<Value*>(buffers.frameTile + std::ptrdiff_t{r} * buffers.frameRowBytes);
        auto* sum = reinterpret_cast<Sum*>(buffers.accumulation + std::ptrdiff_t{r} * buffers.accumRowBytes);
        if (take.first) {
            for (int i = 0; i < extent.values; ++i) {
                sum[i] = static_cast<Sum>(Sum{} + frame[i]);
            }
        } else {
            for (int i = 0; i < extent.values; ++i) {
                // 16-bit sums of 8-bit values are exact up to 257 samples.
                sum[i] = static_cast<Sum>(sum[i] + frame[i]);
            }
        }
        if (take.zeroAfter) {
            std::memset(frame, 0, static_cast<std::size_t>(extent.values) * sizeof(Value));
        }
    }
}

/// Takes a drawn sub-frame into the sums as `take` says (accumulateFrame is
/// the plain add); the frame tile must have been cleared before the first.
void takeSubFrame(QFMotionBlurBuffers& buffers, const QFRenderContext& tileContext, SubFrameTake take) noexcept
{
    if (!depthFits(buffers, tileContext)) {
        if (take.zeroAfter) {
            clearFrameTile(buffers);
        }
        return;
    }
    const TileExtent extent = tileExtent(buffers, tileContext);
    switch (tileContext.bitDepth) {
    case 8: takeTile<std::uint8_t, std::uint16_t>(buffers, extent, take); break;
    case 16: takeTile<std::uint16_t, std::uint32_t>(buffers, extent, take); break;
    default: takeTile<float, float>(buffers, extent, take); break;
    }
}

template <typename Value, typename Sum>
void averageTile(const QFMotionBlurBuffers& buffers, TileExtent extent, std::int16_t samples) noexcept
{
    // Integer sums are divided by multiplying (the same quotients); float
    // sums by dividing, as a multiply by the reciprocal would round
    // differently.
    const Sum divisor = static_cast<Sum>(samples);
    const QFUnsignedDivisor exact(static_cast<std::uint16_t>(samples));
    for (int r = 0; r < extent.rows; ++r) {
        auto* frame = reinterpret_cast<Value*>(buffers.frameTile + std::ptrdiff_t{r} * buffers.frameRowBytes);
        const auto* sum = reinterpret_cast<const Sum*>(buffers.accumulation + std::ptrdiff_t{r} * buffers.accumRowBytes);
        for (int i = 0; i < extent.values; ++i) {
            if constexpr (std::is_floating_point_v<Sum>) {
                frame[i] = static_cast<Value>(sum[i] / divisor);
            } else {
                frame[i] = static_cast<Value>(exact.divide(sum[i]));
            }
        }
    }
}

/// The 8-bit screen of two values: the table's entry, or its formula when
/// the context carries no table.
std::uint8_t screen8(const std::uint8_t* table, unsigned tile, unsigned layer) noexcept
{
    if (table != nullptr) {
        return table[tile * 256u + layer];
    }
    return static_cast<std::uint8_t>(255u - (255u - tile) * (255u - layer) / 255u);
}

std::uint16_t screen16(std::uint32_t tile, std::uint32_t layer) noexcept
{
    return static_cast<std::uint16_t>(0xFFFFu - (((0xFFFFu - layer) * (0xFFFFu - tile)) >> 16));
}

float screenFloat(float tile, float layer) noexcept
{
    return 1.0f - (1.0f - layer) * (1.0f - tile);
}

template <typename Value, typename Screen>
void screenTile(std::uint8_t* layerPixels, int layerRowBytes, const QFRenderContext& context, Screen screen) noexcept
{
    const int rows = std::max(0, context.clipBottom - context.clipTop);
    const int columns = std::max(0, context.clipRight - context.clipLeft);
    for (int i = 0; i < rows; ++i) {
        auto* layer = reinterpret_cast<Value*>(layerPixels + std::ptrdiff_t{context.clipTop + i} * layerRowBytes) +
                      std::ptrdiff_t{context.clipLeft} * 4;
        const auto* tile = reinterpret_cast<const Value*>(context.pixels + std::ptrdiff_t{i} * context.rowBytes);
        for (int j = 0; j < columns; ++j, layer += 4, tile += 3) {
            layer[1] = screen(tile[0], layer[1]);
            layer[2] = screen(tile[1], layer[2]);
            layer[3] = screen(tile[2], layer[3]);
        }
    }
}

struct TileSize {
    std::int32_t rows;
    std::int32_t width;
};

TileSize tileSize(int rows, int width, int bytesPerPixel) noexcept
{
    // 64-bit: in 32 bits the product wraps for large frames and would ask
    // for one tiny tile of the whole frame.
    const std::uint64_t frameBytes = std::uint64_t(rows) * std::uint64_t(width) * std::uint64_t(bytesPerPixel) * 3u;
    const bool tiled = frameBytes > kLargestSingleBlock;
    return {tiled ? std::min(rows, kTileSide) : rows, tiled ? std::min(width, kTileSide) : width};
}

} // namespace

QFMotionBlurTiles motionBlurTiling(int rows, int width, int bytesPerPixel) noexcept
{
    if (rows <= 0 || width <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 6 && bytesPerPixel != 12)) {
        return {0, 0};
    }
    const TileSize size = tileSize(rows, width, bytesPerPixel);
    return {(width + size.width - 1) / size.width, (rows + size.rows - 1) / size.rows};
}

bool allocMotionBlurBuffers(QFRenderer& renderer, QFMotionBlurBuffers& buffers, int rows, int width,
                            int bytesPerPixel) noexcept
{
    buffers = {};
    if (rows <= 0 || width <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 6 && bytesPerPixel != 12)) {
        return false;
    }
    const TileSize size = tileSize(rows, width, bytesPerPixel);
    const std::int32_t tileRows = size.rows;
    const std::int32_t tileWidth = size.width;
    const std::size_t tileBytes = std::size_t(bytesPerPixel) * std::size_t(tileRows) * std::size_t(tileWidth);
    const QFAllocHook allocate = renderer.zeroAllocHook != nullptr ? renderer.zeroAllocHook : zeroAllocViaHook;
    auto* const block = static_cast<std::uint8_t*>(allocate(tileBytes * 3));
    if (block == nullptr) {
        return false;
    }
    buffers.accumulation = block;
    buffers.frameTile = block + tileBytes * 2;
    buffers.tileRows = tileRows;
    buffers.tileWidth = tileWidth;
    buffers.bytesPerPixel = bytesPerPixel;
    buffers.accumRowBytes = bytesPerPixel * tileWidth * 2;
    buffers.frameRowBytes = bytesPerPixel * tileWidth;
    return true;
}

void freeMotionBlurBuffers(QFRenderer& renderer, QFMotionBlurBuffers& buffers) noexcept
{
    if (renderer.freeHook != nullptr) {
        renderer.freeHook(buffers.accumulation);
    } else {
        freeViaHook(buffers.accumulation);
    }
    buffers = {};
}

QFMotionBlurTiles motionBlurTiles(const QFMotionBlurBuffers& buffers, int frameWidth, int frameHeight) noexcept
{
    if (buffers.tileWidth <= 0 || buffers.tileRows <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        return {0, 0};
    }
    return {(frameWidth + buffers.tileWidth - 1) / buffers.tileWidth,
            (frameHeight + buffers.tileRows - 1) / buffers.tileRows};
}

void clipToMotionBlurTile(QFRenderContext& context, const QFMotionBlurBuffers& buffers, int column, int row) noexcept
{
    const int left = column * buffers.tileWidth;
    const int top = row * buffers.tileRows;
    context.clipLeft = static_cast<std::int16_t>(std::min<int>(left, context.width));
    context.clipTop = static_cast<std::int16_t>(std::min<int>(top, context.height));
    context.clipRight = static_cast<std::int16_t>(std::min<int>(left + buffers.tileWidth, context.width));
    context.clipBottom = static_cast<std::int16_t>(std::min<int>(top + buffers.tileRows, context.height));
    context.pixels = buffers.frameTile;
    context.rowBytes = buffers.frameRowBytes;
    context.bytesPerPixel = static_cast<std::int16_t>(buffers.bytesPerPixel);
}

void clearAccumulation(QFRenderer&, QFMotionBlurBuffers& buffers) noexcept
{
    if (buffers.accumulation != nullptr) {
        std::memset(buffers.accumulation, 0, frameTileBytes(buffers) * 2);
    }
}

void clearFrameTile(QFMotionBlurBuffers& buffers) noexcept
{
    if (buffers.frameTile != nullptr) {
        std::memset(buffers.frameTile, 0, frameTileBytes(buffers));
    }
}

void interpolateContext(const QFRenderContext& open, const QFRenderContext& close, QFRenderContext& out,
                        float t) noexcept
{
    const std::int32_t gpuProfileWidth = out.gpuProfileWidth;
    void* const gpuScratch = out.gpuScratch;
    out = open;
    if (oglIsEnabled(kOglGpu)) {
        out.gpuProfileWidth = gpuProfileWidth;
        out.gpuScratch = gpuScratch;
    }
    const auto between = [t](float from, float to) { return from + (to - from) * t; };
    out.lightX = between(open.lightX, close.lightX);
    out.lightY = between(open.lightY, close.lightY);
    out.angle = between(open.angle, close.angle);
    out.scale = between(open.scale, close.scale);
    out.brightness = between(open.brightness, close.brightness);
    out.colorR = between(open.colorR, close.colorR);
    out.colorG = between(open.colorG, close.colorG);
    out.colorB = between(open.colorB, close.colorB);
    out.baseR = between(open.baseR, close.baseR);
    out.baseG = between(open.baseG, close.baseG);
    out.baseB = between(open.baseB, close.baseB);
}

void accumulateFrame(QFRenderer&, QFMotionBlurBuffers& buffers, const QFRenderContext& tileContext) noexcept
{
    takeSubFrame(buffers, tileContext, {false, false});
}

void resolveAccumulation(QFMotionBlurBuffers& buffers, std::int16_t samples, const QFRenderContext& tileContext) noexcept
{
    if (samples < 1 || !depthFits(buffers, tileContext)) {
        return;
    }
    const TileExtent extent = tileExtent(buffers, tileContext);
    switch (tileContext.bitDepth) {
    case 8: averageTile<std::uint8_t, std::uint16_t>(buffers, extent, samples); break;
    case 16: averageTile<std::uint16_t, std::uint32_t>(buffers, extent, samples); break;
    default: averageTile<float, float>(buffers, extent, samples); break;
    }
}

void compositeFlareScreen(QFRenderer&, void* layerPixels, int layerRowBytes, const QFRenderContext& tileContext) noexcept
{
    if (layerPixels == nullptr || tileContext.pixels == nullptr) {
        return;
    }
    auto* const layer = static_cast<std::uint8_t*>(layerPixels);
    switch (tileContext.bitDepth) {
    case 8: {
        const std::uint8_t* const table = tileContext.globalTables;
        screenTile<std::uint8_t>(layer, layerRowBytes, tileContext,
                                 [table](unsigned tile, unsigned value) { return screen8(table, tile, value); });
        break;
    }
    case 16: screenTile<std::uint16_t>(layer, layerRowBytes, tileContext, screen16); break;
    case 32: screenTile<float>(layer, layerRowBytes, tileContext, screenFloat); break;
    default: break;
    }
}

namespace {

/// The progress of every sub-frame pass is told to the host on the calling
/// thread: a tile asks for its pass (its elements) and waits; the calling
/// thread reports each element and lets the tile draw as many as the host
/// allowed. Passes are counted in the order they are heard, so the host
/// sees its progress climb one step at a time whichever tile comes first.
std::int32_t saturatedSum(std::int32_t value, int step) noexcept
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{value} + step, INT32_MAX));
}

class SubFrameGate {
public:
    SubFrameGate(HostProgress* progress, int tiles) noexcept : progress_(progress), tilesLeft_(tiles) {}

    /// Waits until the pass's elements have been reported; how many of them
    /// may be drawn (fewer when the host said stop), or -1 once stopped.
    int enter(int elements)
    {
        if (progress_ == nullptr) {
            return elements;
        }
        std::unique_lock lock(mutex_);
        if (stopped_) {
            return -1;
        }
        const std::size_t ticket = requests_.size();
        requests_.push_back({elements, -2});
        coordinator_.notify_one();
        tiles_.wait(lock, [&] { return requests_[ticket].allowed != -2; });
        return requests_[ticket].allowed;
    }

    void tileDone()
    {
        const std::lock_guard lock(mutex_);
        --tilesLeft_;
        coordinator_.notify_one();
    }

    /// The calling thread's part, until every tile has ended; the host's
    /// answer that stopped the pass, or 0.
    std::int32_t coordinate()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            coordinator_.wait(lock, [&] { return tilesLeft_ == 0 || next_ < requests_.size(); });
            if (next_ == requests_.size()) {
                return answer_;
            }
            Request request = requests_[next_];
            int allowed = request.elements;
            if (!stopped_) {
                lock.unlock();
                progress_->base = heard_;
                heard_ = saturatedSum(heard_, request.elements);
                for (int index = 0; index < request.elements; ++index) {
                    const std::int32_t answer = progress_->report(index);
                    if (answer != 0) {
                        allowed = index;
                        lock.lock();
                        stopped_ = true;
                        answer_ = answer;
                        lock.unlock();
                        break;
                    }
                }
                lock.lock();
            } else {
                allowed = -1;
            }
            requests_[next_++].allowed = allowed;
            tiles_.notify_all();
        }
    }

private:
    struct Request {
        int elements;
        int allowed; ///< -2 while waiting
    };

    HostProgress* progress_;
    std::mutex mutex_;
    std::condition_variable coordinator_;
    std::condition_variable tiles_;
    std::vector<Request> requests_;
    std::size_t next_ = 0;
    std::int32_t heard_ = 0; ///< progress value of the next pass heard
    int tilesLeft_;
    bool stopped_ = false;
    std::int32_t answer_ = 0;
};

std::int32_t saturatedProgress(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, INT32_MAX));
}

/// The tiles of one motion-blurred pass and the working block of each
/// thread that draws them.
class TileWork {
public:
    TileWork(QFRenderer& renderer, const QFRenderContext& open, const QFRenderContext& close,
             const std::vector<float>& positions, int blocks)
        : renderer_(renderer), open_(open), close_(close), positions_(positions),
          samples_(static_cast<int>(std::min<std::size_t>(positions.size(), INT16_MAX))),
          elements_(static_cast<std::int16_t>(std::clamp(renderer.flare->count, 0, kMaxElements))),
          blocks_(static_cast<std::size_t>(std::max(1, blocks))), profiles_(blocks_.size()),
          subFrames_(static_cast<std::size_t>(samples_))
    {
        const int pixelBytes = open.bitDepth / 8 * 3;
        allocated_ = true;
        for (QFMotionBlurBuffers& block : blocks_) {
            allocated_ = allocated_ && allocMotionBlurBuffers(renderer, block, open.height, open.width, pixelBytes);
        }

        if (allocated_) {
            tiles_ = motionBlurTiles(blocks_.front(), open.width, open.height);
        }
    }
    TileWork(const TileWork&) = delete;
    TileWork& operator=(const TileWork&) = delete;
    ~TileWork()
    {
        for (QFMotionBlurBuffers& block : blocks_) {
            freeMotionBlurBuffers(renderer_, block);
        }
    }

    bool allocated() const noexcept { return allocated_; }
    int tileCount() const noexcept { return tiles_.columns * tiles_.rows; }
    int blockCount() const noexcept { return static_cast<int>(blocks_.size()); }

    /// Draws tile `index` with working block `block`. `enter(base, elements)`
    /// hears the host for each sub-frame pass and returns how many elements
    /// may be drawn, or −1 when everything has stopped; `report` is the
    /// progress object a pass reports to (null: none). False when the pass
    /// was stopped.
    template <typename Enter>
    bool drawTile(int index, int block, Enter&& enter, HostProgress* report)
    {
        QFMotionBlurBuffers& buffers = blocks_[static_cast<std::size_t>(block)];
        // Each thread draws through a renderer of its own on the shared
        // flare, texture cache and set-ups.
        QFRenderer renderer = renderer_;
        renderer.workers = 1;
        renderer.noUpload = 1;
        QFRenderContext tile = open_;
        clipToMotionBlurTile(tile, buffers, index % tiles_.columns, index / tiles_.columns);
        // The first sub-frame sets the sums and each one clears the tile
        // for the next as it is taken (takeSubFrame): only the tile, which
        // holds the last tile's average, is cleared here.
        clearFrameTile(buffers);
        for (int k = 0; k < samples_; ++k) {
            const std::int64_t base = std::int64_t{elements_} * (k + std::int64_t{samples_} * index);
            const int allowed = enter(saturatedProgress(base), elements_);
            if (allowed < 0) {
                return false;
            }
            QFRenderContext sub{};
            interpolateContext(tile, close_, sub, positions_[static_cast<std::size_t>(k)]);
            // Every tile draws the sub-frame with the same values: set-ups
            // that do not depend on the clip are found once for all of them.
            renderer.sharedSetups = &subFrames_[static_cast<std::size_t>(k)];
            // Each thread sweeps its profiles in a block of its own, of the
            // caller's length.
            QFZeroedProfiles& profiles = profiles_[static_cast<std::size_t>(block)];
            if (open_.profileLength > 0 && !profiles.attach(sub, open_.profileLength + 10)) {
                return false;
            }
            setRenderContext(renderer, &sub);
            renderer.progress = report;
            if (report != nullptr) {
                report->base = saturatedProgress(base);
            }
            // The pass's own answer does not matter: a failing element ends
            // only this sub-frame.
            renderFlare(renderer, true, true);
            profiles.keep(sub);
            if (allowed < elements_ || (report != nullptr && report->lastResult != 0)) {
                return false;
            }
            takeSubFrame(buffers, sub, {k == 0, k + 1 < samples_});
        }
        resolveAccumulation(buffers, static_cast<std::int16_t>(samples_), tile);
        compositeFlareScreen(renderer, open_.pixels, open_.rowBytes, tile);
        return true;
    }

    /// Makes the clip-free set-ups of every sub-frame (QFElementDispatch's
    /// hasClipFreeSetup) side by side on the pool, each spreading its own
    /// work over the threads left free, before the tiles start: the first
    /// tiles would otherwise make them one at a time while the others wait.
    /// They go into the set-up cache under their keys only, so a tile that
    /// draws with other values still makes its own.
    void prepareClipFreeSetups(QFWorkerPool& pool, int threads)
    {
        struct Task {
            int subFrame;
            int element;
        };
        std::vector<Task> tasks;
        for (int k = 0; k < samples_; ++k) {
            for (int index = 0; index < elements_; ++index) {
                const QFElementRecord& element = renderer_.flare->elements[index];
                if (element.visible != 0 && hasClipFreeSetup(element)) {
                    tasks.push_back({k, index});
                }
            }
        }
        // GL draws belong to the thread that holds the context, and a
        // dispatch of the caller's own watches the calls themselves.
        if (tasks.empty() || oglIsEnabled(kOglGpu) || renderer_.elementDispatch != nullptr) {
            return;
        }
        QFPass pass;
        pass.setups = &passWorkers(renderer_).setups();
        pass.pool = &pool;
        pass.workers = threads;
        pass.clipTop = 0;
        pass.clipBottom = static_cast<std::int16_t>(open_.height);
        pool.run(static_cast<int>(tasks.size()), threads, [&](int taskIndex, int slot) {
            const Task& task = tasks[static_cast<std::size_t>(taskIndex)];
            QFRenderer renderer = renderer_;
            renderer.workers = 1;
            renderer.noUpload = 1;
            QFRenderContext tile = open_;
            clipToMotionBlurTile(tile, blocks_[static_cast<std::size_t>(slot)], 0, 0);
            QFRenderContext sub{};
            interpolateContext(tile, close_, sub, positions_[static_cast<std::size_t>(task.subFrame)]);
            applyPassLight(sub);
            // An empty band of the whole frame: the element makes its
            // set-ups and draws nothing.
            sub.clipLeft = 0;
            sub.clipRight = static_cast<std::int16_t>(open_.width);
            sub.clipTop = 0;
            sub.clipBottom = 0;
            sub.pass = &pass;
            try {
                renderElementInto(renderer, renderer_.flare->elements[task.element], sub);
            } catch (const std::bad_alloc&) {
                // The tiles make it themselves.
            }
        });
    }

private:
    QFRenderer& renderer_;
    const QFRenderContext& open_;
    const QFRenderContext& close_;
    const std::vector<float>& positions_;
    int samples_;
    std::int16_t elements_;
    std::vector<QFMotionBlurBuffers> blocks_;
    std::vector<QFZeroedProfiles> profiles_;
    /// Per sub-frame, the set-ups its tiles share (QFPass::sharing).
    std::vector<QFPass> subFrames_;
    QFMotionBlurTiles tiles_{};
    bool allocated_ = false;
};

/// Answers a sub-frame pass's reports from what the host already said: go
/// on below `allowed` elements after `base`, stop from there.
struct GrantedPass {
    std::int32_t base;
    int allowed;
};

std::int32_t grantedAnswer(void* host, std::int32_t done, std::int32_t) noexcept
{
    const auto* granted = static_cast<const GrantedPass*>(host);
    return std::int64_t{done} - granted->base < granted->allowed ? 0 : kHostUserCancel;
}

} // namespace

QFMotionBlurResult renderMotionBlurred(QFRenderer& renderer, const QFRenderContext& open,
                                       const QFRenderContext& close, const std::vector<float>& positions,
                                       HostProgress* progress)
{
    QFMotionBlurResult result;
    if (renderer.flare == nullptr || positions.empty() || open.width <= 0 || open.height <= 0) {
        return result;
    }
    QFRenderContext* const callerContext = renderer.context;
    QFPassWorkers& workers = passWorkers(renderer);
    const int threads = passWorkerCount(renderer, std::int64_t{open.width} * open.height);
    prepareElementRecords(*renderer.flare, std::clamp(renderer.flare->count, 0, kMaxElements));
    const QFTextureHold hold(renderer.textureCache);
    {
        TileWork work(renderer, open, close, positions, threads);
        if (!work.allocated()) {
            result.allocated = false;
            return result;
        }
        const int tileCount = work.tileCount();
        if (threads <= 1 || tileCount <= 1) {
            // One thread: the tiles one after the other, each pass reporting
            // to the host itself.
            const auto everything = [](std::int32_t, int elements) { return elements; };
            for (int index = 0; index < tileCount; ++index) {
                if (!work.drawTile(index, 0, everything, progress)) {
                    result.hostAnswer = progress != nullptr ? progress->lastResult : 0;
                    break;
                }
            }
        } else {
            work.prepareClipFreeSetups(workers.pool(threads), threads);
            SubFrameGate gate(progress, tileCount);
            const auto drawTile = [&](int index, int block) {
                GrantedPass granted{0, 0};
                HostProgress answers;
                answers.host = &granted;
                answers.callback = grantedAnswer;
                const auto enter = [&](std::int32_t base, int elements) {
                    granted.base = base;
                    granted.allowed = gate.enter(elements);
                    return granted.allowed;
                };
                work.drawTile(index, block, enter, &answers);
                gate.tileDone();
            };
            workers.pool(threads).run(tileCount, work.blockCount(), drawTile, true,
                                      [&] { result.hostAnswer = gate.coordinate(); });
        }
    }
    renderer.context = callerContext;
    return result;
}
