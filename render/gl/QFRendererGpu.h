#pragma once

struct QFRenderer;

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
