#pragma once

struct QFRenderer;

// The engine's GPU switches as the effect's retry uses them. The OpenGL
// layer is not part of the engine yet, so the GPU set-up always fails and
// a failed pass ends on the CPU.

namespace effect_gpu {

/// True while the GPU path (OGLFlag 1003) is on.
bool isGpuEnabled() noexcept;
/// The renderer draws on the CPU from now on: its GPU flag cleared,
/// OGLFlag 1003 off and 1004 (software fall-back) on.
void disableGpu(QFRenderer& renderer) noexcept;
/// Switches the GPU path on for a retry of the host pass; false when the GL
/// layer cannot be set up, which is always the case until it exists.
bool setupGpuForHost(QFRenderer& renderer, bool halfFloat) noexcept;

} // namespace effect_gpu
