#pragma once

#include <cstdint>
#include <string>

struct QFRenderContext;
struct QFRenderer;

// The renderer's GPU side. The host pass runs on the CPU; when it fails the
// effect switches the GPU path on with setupGpuForHost and retries, and
// switches it off again with disableGpu. While the GPU path (OGLFlag 1003)
// is on, the passes bracket the frame: the GL frame is set up, the host
// layer goes up when the first GPU draw needs it, and the finished frame
// comes back into the host buffer.

/// OGLFlag 1003 (the GPU path) and 1004 (the software fall-back).
bool isGpuEnabled() noexcept;
bool isSoftwareFallback() noexcept;
/// The renderer draws on the CPU from now on: its GPU flag cleared,
/// OGLFlag 1003 off and 1004 on. Nothing is destroyed.
void disableGpu(QFRenderer& renderer) noexcept;
/// disableGpu when the renderer's GPU flag is set.
void resetGpu(QFRenderer& renderer) noexcept;

/// Switches the GPU path on for a retry of the host pass and makes the GL
/// layer again: a 2048 × 2048 pbuffer whose transfers keep the host's
/// A, R, G, B order, 8-bit as packed words or, with `halfFloat` (16-bit
/// output), as half floats reordered by the shaders. False when the GL layer
/// cannot be made; gpuFailure() says why. The context is then current on
/// the calling thread until releaseGLCurrent.
bool setupGpuForHost(QFRenderer& renderer, bool halfFloat);
/// The editor's set-up: three-channel host pixels expanded to B, G, R, A on
/// upload and reversed on read-back, GL frame as large as the clip.
bool setupGpuForEditor(QFRenderer& renderer);

/// The process-wide GL lock (re-entrant; it always exists).
void lockGL() noexcept;
void unlockGL() noexcept;
/// Binds the GL context to the calling thread, or unbinds it; both succeed
/// without a context. A thread that renders takes the GL lock, binds,
/// renders, unbinds and unlocks: a context current on one thread cannot
/// be bound on another.
bool makeGLCurrent(QFRenderer& renderer);
bool releaseGLCurrent(QFRenderer& renderer);

/// The largest frame the GPU path takes: 2048 × 2048.
std::int32_t maxGpuFrameWidth() noexcept;
std::int32_t maxGpuFrameHeight() noexcept;
/// Why the GPU path cannot draw this context's output (too wide, too
/// tall, 32-bit float), or null when it can.
const char* gpuFrameRefusal(const QFRenderContext& context) noexcept;

/// What the GPU path draws with (e.g. "Mesa llvmpipe, OpenGL 4.5
/// compatibility"), and why the last set-up or GPU frame failed.
std::string gpuDescription();
std::string gpuFailure();
/// Destroys the GL target (at global set-down); the GPU path is off.
void shutdownGpu() noexcept;

/// The context's upload buffer for profile rows (2048 texels: 0x3000
/// bytes, 0x6000 with half floats); the GPU path draws without one when it
/// cannot be had. A buffer already there is released first.
bool allocGpuScratch(QFRenderer& renderer);
void releaseGpuScratch(QFRenderer& renderer) noexcept;

// The GL frame around a pass. The passes call these only while the GPU path
// (OGLFlag 1003) is on; with it off each returns true at once without
// touching the GL layer. False means the GL frame could not be set up,
// uploaded or read back: the pass fails.

/// The common set-up: GL frame of the clip rectangle at the clip's corner,
/// row lengths, host buffer, context bound, viewport, and with `upload` the
/// host layer uploaded and drawn at once. Fails for an output larger than
/// 2048 in either direction, for a host buffer whose layout the GL layer does
/// not move, and without a GL context (the editor's set-up is never put in
/// place of a host set-up that failed).
bool beginFrame(QFRenderer& renderer, bool upload);
bool beginHostFrame(QFRenderer& renderer, bool upload);
/// Reads the finished frame back (when GPU draws changed it) and ages the
/// element caches.
bool endHostFrame(QFRenderer& renderer);
/// The editor's frame: GL frame of the output's size at (0, 0), the GL
/// colour buffer cleared, the output going up with the first GPU draw; the
/// transfer layout stays that of the set-up in force. Fails for an output
/// whose layout the GL layer does not move; without a GL context it
/// succeeds (GPU draws then fail by themselves).
bool beginPreviewFrame(QFRenderer& renderer);
/// Reads the frame back when GPU draws changed it (nothing without a GL
/// context) and releases the scratch.
bool endPreviewFrame(QFRenderer& renderer);
