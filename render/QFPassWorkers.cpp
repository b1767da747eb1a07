#include "render/QFPassWorkers.h"

#include "flare/QFFlareRecord.h"
#include "render/HostProgress.h"
#include "render/base/QFPass.h"
#include "render/base/QFRenderContext.h"
#include "render/base/QFSetupCache.h"
#include "render/base/QFWorkerPool.h"
#include "render/elements/QFElementDispatch.h"
#include "render/pixels/QFTextureCache.h"
#include "render/radial/QFProfileBlock.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

/// Bands per drawing thread: more bands than threads even out the work of
/// elements that cover only part of the frame.
constexpr int kBandsPerWorker = 3;
/// Fewest rows a band is given.
constexpr int kMinBandRows = 8;

/// The host hears of each element on the thread that called the pass,
/// before any band draws it. The first band to reach an element asks; the
/// calling thread reports and lets the bands go on, or stops them all.
class ElementGate {
public:
    /// Elements before `granted` were reported already.
    ElementGate(HostProgress* progress, int bands, int granted) noexcept
        : progress_(progress), granted_(granted), wanted_(granted), bandsLeft_(bands)
    {
    }

    /// Waits until element `index` may be drawn; false when the pass stops.
    bool enter(int index)
    {
        if (granted_.load(std::memory_order_acquire) > index) {
            return true;
        }
        std::unique_lock lock(mutex_);
        wanted_ = std::max(wanted_, index + 1);
        coordinator_.notify_one();
        bands_.wait(lock, [&] { return stopped_ || granted_.load(std::memory_order_relaxed) > index; });
        return granted_.load(std::memory_order_relaxed) > index;
    }

    /// A band's element failed: no band starts another.
    void fail()
    {
        const std::lock_guard lock(mutex_);
        failed_ = true;
        stopped_ = true;
        bands_.notify_all();
        coordinator_.notify_one();
    }

    void bandDone()
    {
        const std::lock_guard lock(mutex_);
        --bandsLeft_;
        coordinator_.notify_one();
    }

    /// True once an element failed in any band: the others stop at once.
    bool failed() const noexcept
    {
        const std::lock_guard lock(mutex_);
        return failed_;
    }

    /// The calling thread's part, until every band has ended: reports each
    /// element a band asks for. The pass's result.
    bool coordinate()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            coordinator_.wait(lock, [&] {
                return bandsLeft_ == 0 || (!stopped_ && wanted_ > granted_.load(std::memory_order_relaxed));
            });
            if (bandsLeft_ == 0) {
                break;
            }
            const int index = granted_.load(std::memory_order_relaxed);
            std::int32_t answer = 0;
            if (progress_ != nullptr) {
                lock.unlock();
                answer = progress_->report(index);
                lock.lock();
            }
            if (answer != 0) {
                stopped_ = true;
                hostAnswer_ = answer;
            } else {
                granted_.store(index + 1, std::memory_order_release);
            }
            bands_.notify_all();
        }
        if (failed_) {
            return false;
        }
        return hostAnswer_ == 0 || hostAnswer_ == kHostUserCancel;
    }

private:
    HostProgress* progress_;
    mutable std::mutex mutex_;
    std::condition_variable coordinator_;
    std::condition_variable bands_;
    std::atomic<int> granted_{0};
    int wanted_ = 0;
    int bandsLeft_;
    bool stopped_ = false;
    bool failed_ = false;
    std::int32_t hostAnswer_ = 0;
};

/// The caller's context draws one pass: its pass pointer is set for the
/// length of it.
class PassScope {
public:
    PassScope(QFRenderContext& context, const QFPass& pass) noexcept : context_(context), before_(context.pass)
    {
        context.pass = &pass;
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
    ~PassScope() { context_.pass = before_; }

private:
    QFRenderContext& context_;
    const QFPass* before_;
};

/// What renderElement leaves in the context beyond the pixels: the flare
/// centre and the current texture. The banded pass hands the caller the
/// values its last band left, as one pass on one thread would.
void copyElementState(const QFRenderContext& from, QFRenderContext& to) noexcept
{
    to.centreX = from.centreX;
    to.centreY = from.centreY;
    to.centreFollowsLight = from.centreFollowsLight;
    to.texturePixels = from.texturePixels;
    to.textureRowBytes = from.textureRowBytes;
    to.textureHeight = from.textureHeight;
    to.textureWidth = from.textureWidth;
    to.textureX = from.textureX;
    to.textureY = from.textureY;
    to.noiseAmount = from.noiseAmount;
    to.noisePosition = from.noisePosition;
    to.textureDepth = from.textureDepth;
    to.textureCache = from.textureCache;
}

/// The visible elements among the first `count` that make set-ups, in
/// their order.
std::vector<int> elementsWithSetups(const QFFlareRecord& flare, int count, const QFRenderContext& context)
{
    std::vector<int> found;
    for (int index = 0; index < count; ++index) {
        if (flare.elements[index].visible != 0 && hasElementSetup(flare.elements[index], context)) {
            found.push_back(index);
        }
    }
    return found;
}

/// How far the host let the pass go among the elements reported before
/// any band starts.
struct LeadingReport {
    int told = 0;            ///< elements it was told of and let be drawn
    std::int32_t answer = 0; ///< its answer at element `told`, when told < leading
};

/// Tells the host of elements 0 .. leading − 1 in order, until it answers
/// other than 0.
LeadingReport reportLeading(HostProgress* progress, int leading)
{
    LeadingReport report;
    for (; report.told < leading; ++report.told) {
        if (progress != nullptr && (report.answer = progress->report(report.told)) != 0) {
            break;
        }
    }
    return report;
}

} // namespace

/// A thread's own render context and profile block, kept between passes.
struct QFPassWorkers::Slot {
    QFRenderContext context{};
    QFZeroedProfiles profiles;

    /// The caller's context clipped to rows [top, bottom), with a profile
    /// block of its own of the caller's length. False when the block cannot
    /// be had.
    bool startBand(const QFRenderContext& caller, int top, int bottom)
    {
        context = caller;
        context.clipTop = static_cast<std::int16_t>(top);
        context.clipBottom = static_cast<std::int16_t>(bottom);
        context.pixels = caller.pixels + static_cast<std::ptrdiff_t>(top - caller.clipTop) * caller.rowBytes;
        return caller.profileLength <= 0 || profiles.attach(context, caller.profileLength + 10);
    }

    /// Keeps what the band's builds left known of the block.
    void endBand() noexcept { profiles.keep(context); }
};

struct QFPassWorkers::Impl {
    QFSetupCache setups{kSetupCacheBytes};
    std::unique_ptr<QFWorkerPool> pool;
    std::vector<Slot> slots;
};

QFPassWorkers::QFPassWorkers() : impl_(std::make_unique<Impl>()) {}
QFPassWorkers::~QFPassWorkers() = default;

QFSetupCache& QFPassWorkers::setups() noexcept
{
    return impl_->setups;
}

QFWorkerPool& QFPassWorkers::pool(int threads)
{
    if (impl_->pool == nullptr || impl_->pool->threadCount() < threads) {
        impl_->pool.reset();
        impl_->pool = std::make_unique<QFWorkerPool>(threads);
    }
    return *impl_->pool;
}

bool drawOnOneThread(QFElementDrawer& drawer, HostProgress* progress, std::int16_t count)
{
    for (std::int16_t index = 0; index < count; ++index) {
        if (progress != nullptr) {
            const std::int32_t answer = progress->report(index);
            if (answer != 0) {
                return answer == kHostUserCancel;
            }
        }
        if (!drawer.drawAt(index)) {
            return false;
        }
    }
    return true;
}

bool drawPassElements(const QFPassInput& input, QFRenderContext& context, HostProgress* progress, std::int16_t count)
{
    QFPassWorkers& workers = input.workers;
    QFElementDrawer& drawer = input.drawer;
    const int threads = input.threads;
    QFPass pass;
    pass.setups = &workers.setups();
    pass.pool = threads > 1 ? &workers.pool(threads) : nullptr;
    pass.workers = threads;
    pass.clipTop = context.clipTop;
    pass.clipBottom = context.clipBottom;
    pass.sharing = input.sharing;
    const PassScope scope(context, pass);

    const int rows = context.clipBottom - context.clipTop;
    const int bands = std::min(threads * kBandsPerWorker, rows / kMinBandRows);
    // A dispatch of the caller's own watches the calls themselves: one per
    // element, on one thread.
    if (threads <= 1 || bands <= 1 || count <= 0 || input.oneCallPerElement) {
        return drawer.prepareOutput() && drawOnOneThread(drawer, progress, count);
    }

    QFFlareRecord& flare = input.flare;
    prepareElementRecords(flare, count);
    // Every scaled texture a band was given stays until the pass ends.
    const QFTextureHold hold(input.textureCache);
    const int participants = std::min(threads, bands);
    std::vector<QFPassWorkers::Slot>& slots = workers.impl_->slots;
    if (static_cast<int>(slots.size()) < threads) {
        slots.resize(static_cast<std::size_t>(threads));
    }

    const auto bandTop = [&](int band) { return context.clipTop + rows * band / bands; };
    const auto bandBottom = [&](int band) { return context.clipTop + rows * (band + 1) / bands; };

    // The elements that make set-ups are drawn once into an empty band,
    // side by side, before the bands reach them: the set-ups are then there
    // for every band, and each was made with the pass's threads at hand.
    const std::vector<int> withSetup = elementsWithSetups(flare, count, context);
    // The elements before the first that makes a set-up need none: the
    // bands draw them while the set-ups are made, on the threads the
    // set-ups leave free, unless the output is still to be prepared: then
    // nothing is drawn before the set-ups are made. The host hears of them
    // first.
    const bool outputPending = drawer.outputPending();
    const int leading = withSetup.empty() || outputPending ? 0 : withSetup.front();
    const LeadingReport report = reportLeading(progress, leading);
    const int told = report.told;
    // What each band's context holds beyond its pixels once it has drawn
    // the leading elements: it goes on from there.
    std::vector<QFRenderContext> leadStates(told > 0 ? static_cast<std::size_t>(bands) : 0);
    std::atomic<bool> leadFailed{false};
    const int setupTasks = static_cast<int>(withSetup.size());
    const auto drawLeading = [&](int band, QFPassWorkers::Slot& slot) {
        if (!slot.startBand(context, bandTop(band), bandBottom(band))) {
            leadFailed = true;
            return;
        }
        for (int index = 0; index < told && !leadFailed.load(std::memory_order_relaxed); ++index) {
            QFElementRecord& element = flare.elements[index];
            if (element.visible != 0 && !drawer.drawInto(element, slot.context)) {
                leadFailed = true;
                break;
            }
        }
        leadStates[static_cast<std::size_t>(band)] = slot.context;
        slot.endBand();
    };
    if (setupTasks + static_cast<int>(leadStates.size()) > 0) {
        pass.pool->run(setupTasks + static_cast<int>(leadStates.size()), threads, [&](int task, int slotIndex) {
            QFPassWorkers::Slot& slot = slots[static_cast<std::size_t>(slotIndex)];
            if (task >= setupTasks) {
                drawLeading(task - setupTasks, slot);
            } else if (slot.startBand(context, context.clipTop, context.clipTop)) {
                drawer.drawInto(flare.elements[withSetup[static_cast<std::size_t>(task)]], slot.context);
                slot.endBand();
            }
        });
    }
    if (leadFailed || !drawer.prepareOutput()) {
        return false;
    }
    if (told < leading) {
        // The host stopped the pass among the leading elements: the bands
        // drew those it was told of before.
        if (!leadStates.empty()) {
            copyElementState(leadStates.back(), context);
        }
        return report.answer == kHostUserCancel;
    }

    ElementGate gate(progress, bands, leading);
    QFRenderContext last{};
    bool haveLast = false;
    std::mutex lastMutex;
    const auto drawBand = [&](int band, int slotIndex) {
        QFPassWorkers::Slot& slot = slots[static_cast<std::size_t>(slotIndex)];
        if (!slot.startBand(context, bandTop(band), bandBottom(band))) {
            gate.fail();
        }
        if (!leadStates.empty()) {
            copyElementState(leadStates[static_cast<std::size_t>(band)], slot.context);
        }
        int index = leading;
        // A host that stops the pass lets every band finish the elements it
        // was told of before; a failing element stops them all at once.
        for (; index < count && !gate.failed(); ++index) {
            if (!gate.enter(index)) {
                break;
            }
            QFElementRecord& element = flare.elements[index];
            if (element.visible != 0 && !drawer.drawInto(element, slot.context)) {
                gate.fail();
                break;
            }
        }
        if (band == bands - 1) {
            const std::lock_guard lock(lastMutex);
            last = slot.context;
            haveLast = true;
        }
        slot.endBand();
        gate.bandDone();
    };
    bool passed = false;
    pass.pool->run(bands, participants, drawBand, true, [&] { passed = gate.coordinate(); });
    if (haveLast) {
        copyElementState(last, context);
    }
    return passed;
}
