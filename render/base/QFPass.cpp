/*
 * Spreads the parts of a set-up over the pass's threads, or runs them inline. It also lists
 * finished set-ups by owner address, for other bands to find. One mutex guards that list, which
 * const methods extend.
 */
#include "render/base/QFPass.h"

#include "render/base/QFWorkerPool.h"

void forEachPart(const QFRenderContext& context, int count, const std::function<void(int index)>& task)
{
    const QFPass* const pass = context.pass;
    if (pass == nullptr || pass->pool == nullptr || pass->workers <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i) {
            task(i);
        }
        return;
    }
    pass->pool->run(count, pass->workers, [&](int index, int) { task(index); });
}

std::shared_ptr<const QFSetup> QFPass::preparedFor(const void* owner) const
{
    const std::lock_guard lock(mutex_);
    for (const Prepared& entry : prepared_) {
        if (entry.owner == owner) {
            return entry.setup;
        }
    }
    return nullptr;
}

void QFPass::remember(const void* owner, const std::shared_ptr<const QFSetup>& setup) const
{
    const std::lock_guard lock(mutex_);
    // A second entry for an owner would stay hidden, as preparedFor returns the first match.
    prepared_.push_back({owner, setup});
}

void QFPass::rememberOnce(const void* owner, const std::shared_ptr<const QFSetup>& setup) const
{
    // Search and append share one lock, so two bands cannot both add the owner.
    const std::lock_guard lock(mutex_);
    for (const Prepared& entry : prepared_) {
        if (entry.owner == owner) {
            return;
        }
    }
    prepared_.push_back({owner, setup});
}
