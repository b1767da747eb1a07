#pragma once

#include <cstdint>

// The state of the GL target that the frame transfers read and the target
// keeps: the current GL frame's geometry and the target's context. Plain
// functions over module state; nothing throws.

// ---- Frame geometry -----------------------------------------------------------
// The GL frame's size, the world coordinates of its left and top edge, the
// host buffer's row stride in pixels for upload and read-back, and the host
// buffer the next upload reads (not owned).

/// Also sets both row lengths to the width.
void oglSetFrameWidth(std::int32_t width) noexcept;
std::int32_t oglFrameWidth() noexcept;
void oglSetFrameHeight(std::int32_t height) noexcept;
std::int32_t oglFrameHeight() noexcept;
void oglSetOffsetX(std::int32_t x) noexcept;
std::int32_t oglOffsetX() noexcept;
void oglSetOffsetY(std::int32_t y) noexcept;
std::int32_t oglOffsetY() noexcept;
void oglSetUploadRowLength(std::int32_t pixels) noexcept;
std::int32_t oglUploadRowLength() noexcept;
void oglSetReadbackRowLength(std::int32_t pixels) noexcept;
std::int32_t oglReadbackRowLength() noexcept;
void oglSetFrameBuffer(void* pixels) noexcept;
void* oglFrameBuffer() noexcept;

/// The whole geometry at once, kept while the target is made again.
struct OGLFrameGeometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t uploadRowLength = 0;
    std::int32_t readbackRowLength = 0;
    void* buffer = nullptr;
};
OGLFrameGeometry& oglFrameGeometry() noexcept;

// ---- The target's context ---------------------------------------------------

/// Records the context of the target the back end made (null when it has
/// none).
void oglSetTargetContext(void* context) noexcept;
/// True when the target's context is the calling thread's current one.
bool oglIsCurrent() noexcept;
