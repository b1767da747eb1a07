#pragma once

#include "render/QFRendererRecord.h"

#include <cstddef>
#include <cstdint>

// ---- Set-up -----------------------------------------------------------------

void setFlare(QFRenderer& renderer, QFFlareRecord* flare) noexcept;
void setRenderContext(QFRenderer& renderer, QFRenderContext* context) noexcept;

/// Keeps the effect's sequence-data block and renders the flare record it
/// holds after its 32-bit state word from now on. The block must stay alive
/// and hold a QFFlareRecord there.
void attachSequenceData(QFRenderer& renderer, void* block) noexcept;

/// The output's row length in pixels for the GL upload and read-back.
void setUploadRowLength(QFRenderer& renderer, std::int16_t pixels) noexcept;
void setReadbackRowLength(QFRenderer& renderer, std::int16_t pixels) noexcept;

/// Fills the renderer's flare with the built-in default flare, or, in
/// single-element mode, with one element of `singleElementType`. False
/// (the flare left as the reader leaves a failed read) without a flare or
/// when the built-in data cannot be read.
bool loadDefaultFlare(QFRenderer& renderer) noexcept;

/// Stores the GL-window option and switches OGLFlag 1015 with it.
void setGLWindowOption(QFRenderer& renderer, bool on) noexcept;
bool glWindowOption(const QFRenderer& renderer) noexcept;

/// Clears OGLFlag 1013 (a direct pbuffer without shaders); called once at
/// global set-up.
void disableDirectPbuffer(QFRenderer& renderer) noexcept;

// The light-colour functions of the render context, applied to the
// renderer's context (nothing happens without one).
void setLightColor8(QFRenderer& renderer, const std::uint8_t colour[4], const std::uint8_t sample[4],
                    std::int16_t mode, float brightness) noexcept;
void setLightColor16(QFRenderer& renderer, const std::uint8_t colour[4], const std::uint16_t sample[4],
                     std::int16_t mode, float brightness) noexcept;
void setLightColorFloat(QFRenderer& renderer, const std::uint8_t colour[4], const float sample[4],
                        std::int16_t mode, float brightness) noexcept;

// ---- Pass threads -----------------------------------------------------------

/// The frame pixels each thread a renderer picks for itself is given at
/// least: a small frame's set-ups and bands are done before more threads
/// would have woken, and each thread's first touch of its scratch memory
/// costs more than its share of such a frame.
inline constexpr std::int64_t kPixelsPerPassThread = 32768;

/// The number of threads the renderer draws a pass over a frame of
/// `framePixels` pixels with: its `workers` field when that is above 0,
/// else one per processor but no more than one per kPixelsPerPassThread
/// pixels of the frame (at least one).
int passWorkerCount(const QFRenderer& renderer, std::int64_t framePixels) noexcept;

/// The renderer's pass workers, made on first use.
QFPassWorkers& passWorkers(QFRenderer& renderer);

/// Starts the threads the renderer's next pass will draw with, when it
/// draws with several, so that they are waiting by the time the pass hands
/// them work. Never throws: a pool that cannot be made now is tried again
/// by the pass, which reports what it meets.
void startPassThreads(QFRenderer& renderer, std::int64_t framePixels) noexcept;

// ---- Passes -----------------------------------------------------------------
// Both passes need a flare and a context; without either they fail. The
// context's brightness and colour are the caller's again when a pass ends.

/// The host pass: edge reaction, then for every element a progress report
/// (hidden elements included) and the element. A host answer of 517 ends
/// the pass as a success, any other non-zero answer ends it as a failure,
/// and so does a failing element or GL frame. The progress object's
/// `lastResult` is 0 at the start of the pass and afterwards holds the
/// host's number when the host stopped it, so the caller can tell "the host
/// said stop with N" (lastResult N) from "an element failed" (lastResult 0).
bool renderFlare(QFRenderer& renderer, bool beginFrame, bool endFrame);

/// The light a host pass draws its elements with: the context's brightness
/// scaled by the edge reaction and the light colour derived from it, as
/// renderFlare sets them for the length of the pass.
void applyPassLight(QFRenderContext& context) noexcept;

/// Calls and clears the renderer's beforeFirstWrite, when set: its answer,
/// else true.
bool prepareOutputOnce(QFRenderer& renderer);

/// The editor's pass: the guide lines when the context asks for them; no
/// progress beyond the renderer's `previewProgress`, when set.
bool renderFlarePreview(QFRenderer& renderer);

/// Draws element `index` of the flare: false when it is not one of the
/// flare's elements; true without drawing when it is hidden.
bool renderElementAt(QFRenderer& renderer, std::int16_t index);

/// Draws `element` by its type code into the renderer's context; codes
/// without a renderer (7, 8, anything outside 0 to 29) draw nothing and
/// succeed.
bool renderElement(QFRenderer& renderer, QFElementRecord& element);

/// As renderElement, into `context` instead of the renderer's context (one
/// band of a pass).
bool renderElementInto(QFRenderer& renderer, QFElementRecord& element, QFRenderContext& context);
