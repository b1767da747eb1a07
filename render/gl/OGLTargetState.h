#pragma once

#include <cstdint>

// The state of the GL target that the frame transfers read and the target
// keeps: the current GL frame's geometry and the target's context. Plain
// functions over module state; nothing throws.

// ---- Frame geometry -----------------------------------------------------------

/// The GL frame's size, the world coordinates of its left and top edge, the
/// host buffer's row stride in pixels for upload and read-back, and the host
/// buffer the next upload reads (not owned).
struct OGLFrameGeometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t uploadRowLength = 0;
    std::int32_t readbackRowLength = 0;
    void* buffer = nullptr;
};
/// The current GL frame's geometry (one for the process).
OGLFrameGeometry& oglFrameGeometry() noexcept;

// Each field by name.
/// Also sets both row lengths to the width.
inline void oglSetFrameWidth(std::int32_t width) noexcept
{
    OGLFrameGeometry& frame = oglFrameGeometry();
    frame.width = width;
    frame.uploadRowLength = width;
    frame.readbackRowLength = width;
}
inline std::int32_t oglFrameWidth() noexcept { return oglFrameGeometry().width; }
inline void oglSetFrameHeight(std::int32_t height) noexcept { oglFrameGeometry().height = height; }
inline std::int32_t oglFrameHeight() noexcept { return oglFrameGeometry().height; }
inline void oglSetOffsetX(std::int32_t x) noexcept { oglFrameGeometry().offsetX = x; }
inline std::int32_t oglOffsetX() noexcept { return oglFrameGeometry().offsetX; }
inline void oglSetOffsetY(std::int32_t y) noexcept { oglFrameGeometry().offsetY = y; }
inline std::int32_t oglOffsetY() noexcept { return oglFrameGeometry().offsetY; }
inline void oglSetUploadRowLength(std::int32_t pixels) noexcept { oglFrameGeometry().uploadRowLength = pixels; }
inline std::int32_t oglUploadRowLength() noexcept { return oglFrameGeometry().uploadRowLength; }
inline void oglSetReadbackRowLength(std::int32_t pixels) noexcept { oglFrameGeometry().readbackRowLength = pixels; }
inline std::int32_t oglReadbackRowLength() noexcept { return oglFrameGeometry().readbackRowLength; }
inline void oglSetFrameBuffer(void* pixels) noexcept { oglFrameGeometry().buffer = pixels; }
inline void* oglFrameBuffer() noexcept { return oglFrameGeometry().buffer; }

// ---- The target's context ---------------------------------------------------

/// Records the context of the target the back end made (null when it has
/// none).
void oglSetTargetContext(void* context) noexcept;
/// True when the target's context is the calling thread's current one.
bool oglIsCurrent() noexcept;
