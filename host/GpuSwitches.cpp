/*
 * Clears the GPU flag of one renderer while switching OGL flags that take no renderer, and refuses
 * every GPU set-up.
 */
#include "host/GpuSwitches.h"

#include "render/QFRenderer.h"
#include "render/gl/OGLFlag.h"

namespace effect_gpu {

bool isGpuEnabled() noexcept
{
    return oglIsEnabled(kOglGpu);
}

void disableGpu(QFRenderer& renderer) noexcept
{
    renderer.gpuActive = 0;
    oglDisable(kOglGpu);
    oglEnable(kOglSoftwareFallback);
}

bool setupGpuForHost(QFRenderer&, bool) noexcept
{
    return false;
}

} // namespace effect_gpu
