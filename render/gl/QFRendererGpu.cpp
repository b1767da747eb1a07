// The GL layer behind the GPU path is not written yet: its set-up fails, and
// a frame can only be bracketed while the GPU path is off. With it on, every bracket reports
// the GL frame as failed, which makes the pass fail as a GL set-up failure
// would.
#include "render/gl/QFRendererGpu.h"

#include "render/QFRenderer.h"
#include "render/gl/OGLFlag.h"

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

void resetGpu(QFRenderer& renderer) noexcept
{
    if (renderer.gpuActive != 0) {
        disableGpu(renderer);
    }
}

bool setupGpuForHost(QFRenderer&, bool) noexcept
{
    return false;
}

bool beginHostFrame(QFRenderer&, bool) { return !oglIsEnabled(kOglGpu); }
bool endHostFrame(QFRenderer&) { return !oglIsEnabled(kOglGpu); }
bool beginPreviewFrame(QFRenderer&) { return !oglIsEnabled(kOglGpu); }
bool endPreviewFrame(QFRenderer&) { return !oglIsEnabled(kOglGpu); }
