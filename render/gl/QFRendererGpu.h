#pragma once

struct QFRenderer;

// Switching the GPU path. The host pass runs on the CPU; when it fails the
// effect switches the GPU path on and retries, and switches it off again
// afterwards.

/// True while the GPU path (OGLFlag 1003) is on.
bool isGpuEnabled() noexcept;
/// The renderer draws on the CPU from now on: its GPU flag cleared,
/// OGLFlag 1003 off and 1004 (software fall-back) on.
void disableGpu(QFRenderer& renderer) noexcept;
/// disableGpu when the renderer's GPU flag is set.
void resetGpu(QFRenderer& renderer) noexcept;
/// Switches the GPU path on for a retry of the host pass; false when the GL
/// layer cannot be set up (the pass then stays on the CPU).
bool setupGpuForHost(QFRenderer& renderer, bool halfFloat) noexcept;

// The GL frame around a pass. The passes call these only while the GPU path
// (OGLFlag 1003) is on; with it off a frame needs no bracket and each
// returns true at once without touching the GL layer. False means the GL
// frame could not be set up, uploaded, read back or swapped: the pass fails.

/// Set-up of the GL frame for the host pass; `upload` is passed on to the
/// common frame set-up.
bool beginHostFrame(QFRenderer& renderer, bool upload);
/// Read-back into the host buffer (or the buffer swap) after the host pass.
bool endHostFrame(QFRenderer& renderer);
/// Set-up of the GL frame for the editor's preview pass.
bool beginPreviewFrame(QFRenderer& renderer);
/// Read-back (or buffer swap) after the preview pass.
bool endPreviewFrame(QFRenderer& renderer);
