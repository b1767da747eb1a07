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
