#include "render/gl/OGLTargetState.h"

#include <EGL/egl.h>

namespace {

/// The frame the renderer is drawing, the host buffer behind it and the
/// target's context. Used under the effect's render lock or the GL lock,
/// never by two threads at once.
struct TargetFrameState {
    OGLFrameGeometry frame;
    void* context = nullptr;
};

TargetFrameState& state() noexcept
{
    static TargetFrameState held;
    return held;
}

} // namespace

OGLFrameGeometry& oglFrameGeometry() noexcept
{
    return state().frame;
}

void oglSetTargetContext(void* context) noexcept
{
    state().context = context;
}

bool oglIsCurrent() noexcept
{
    const void* context = state().context;
    if (context == nullptr) {
        return false;
    }
    eglBindAPI(EGL_OPENGL_API);
    return eglGetCurrentContext() == context;
}
