#pragma once

#include "render/base/QFRenderContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QFSetup;
class QFSetupCache;
class QFWorkerPool;

/// What the threads drawing one pass share. A pass over a clip rectangle
/// may be drawn in horizontal bands, one render context per thread, each
/// clipped to its band: an element then draws exactly what it draws over
/// the whole rectangle, restricted to the band's rows. Work that depends on
/// where the pass's rectangle starts (a texture's tiling, a dither's first
/// row) is measured from `clipTop`, never from the band; work that does not
/// depend on the band at all is made once, in the set-up cache.
struct QFPass {
    QFSetupCache* setups = nullptr; ///< the renderer's set-ups, or null: made for each use
    QFWorkerPool* pool = nullptr;   ///< threads a set-up may spread its work over, or null
    int workers = 1;                ///< how many threads (the asking one included) it may use
    std::int16_t clipTop = 0;       ///< the rows of the pass's clip rectangle
    std::int16_t clipBottom = 0;
    /// Passes drawn with the same context values over other clip rectangles
    /// (the motion-blur tiles of one sub-frame) share their set-ups that do
    /// not depend on the clip through this one; null: none.
    const QFPass* sharing = nullptr;

    /// Set-ups made for a band's element, each under the address of what it
    /// was made for (an element's record or picture): the other bands of
    /// the pass find them here without building their keys again.
    std::shared_ptr<const QFSetup> preparedFor(const void* owner) const;
    /// Keeps `setup` as the one made for `owner` during this pass.
    void remember(const void* owner, const std::shared_ptr<const QFSetup>& setup) const;
    /// remember(), unless a set-up is already kept for `owner`.
    void rememberOnce(const void* owner, const std::shared_ptr<const QFSetup>& setup) const;

private:
    struct Prepared {
        const void* owner;
        std::shared_ptr<const QFSetup> setup;
    };
    mutable std::mutex mutex_;
    mutable std::vector<Prepared> prepared_;
};

/// The first and the end row of the pass the context draws a band of: the
/// context's own clip rows when it draws the whole of its pass. A context
/// whose band is empty (clipTop = clipBottom) draws nothing and only makes
/// the set-ups of its elements for the other bands.
inline std::int16_t passClipTop(const QFRenderContext& context) noexcept
{
    return context.pass != nullptr ? context.pass->clipTop : context.clipTop;
}
inline std::int16_t passClipBottom(const QFRenderContext& context) noexcept
{
    return context.pass != nullptr ? context.pass->clipBottom : context.clipBottom;
}

/// The context's set-up cache, or null.
inline QFSetupCache* setupCache(const QFRenderContext& context) noexcept
{
    return context.pass != nullptr ? context.pass->setups : nullptr;
}

/// Runs task(i) for every i in [0, count), on the pass's threads when it has
/// some, else one after the other on this thread. For the parts of a set-up
/// that do not depend on one another (rows of a blur, spans of a fill).
void forEachPart(const QFRenderContext& context, int count, const std::function<void(int index)>& task);
