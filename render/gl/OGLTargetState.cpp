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

void oglSetFrameWidth(std::int32_t width) noexcept
{
    OGLFrameGeometry& frame = state().frame;
    frame.width = width;
    frame.uploadRowLength = width;
    frame.readbackRowLength = width;
}

std::int32_t oglFrameWidth() noexcept
{
    return state().frame.width;
}

void oglSetFrameHeight(std::int32_t height) noexcept
{
    state().frame.height = height;
}

std::int32_t oglFrameHeight() noexcept
{
    return state().frame.height;
}

void oglSetOffsetX(std::int32_t x) noexcept
{
    state().frame.offsetX = x;
}

std::int32_t oglOffsetX() noexcept
{
    return state().frame.offsetX;
}

void oglSetOffsetY(std::int32_t y) noexcept
{
    state().frame.offsetY = y;
}

std::int32_t oglOffsetY() noexcept
{
    return state().frame.offsetY;
}

void oglSetUploadRowLength(std::int32_t pixels) noexcept
{
    state().frame.uploadRowLength = pixels;
}

std::int32_t oglUploadRowLength() noexcept
{
    return state().frame.uploadRowLength;
}

void oglSetReadbackRowLength(std::int32_t pixels) noexcept
{
    state().frame.readbackRowLength = pixels;
}

std::int32_t oglReadbackRowLength() noexcept
{
    return state().frame.readbackRowLength;
}

void oglSetFrameBuffer(void* pixels) noexcept
{
    state().frame.buffer = pixels;
}

void* oglFrameBuffer() noexcept
{
    return state().frame.buffer;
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
