#pragma once

#include "render/HostProgress.h"
#include "render/base/QFAllocHooks.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct QFElementRecord;
struct QFFlareRecord;
struct QFRenderContext;
class QFPassWorkers;
struct QFPass;
class QFTextureCache;

/// Draws one element into the context; false on failure.
using QFElementDispatch = bool (*)(QFElementRecord& element, QFRenderContext& context);

/// The engine object that draws one flare into the output a render context
/// describes. It owns nothing: flare, context, progress object and texture
/// cache belong to the caller. A value-initialised renderer is the
/// "zero-filled" one its owners start from; they then set the hooks and the
/// texture cache. Used by one thread at a time; a pass itself may run on
/// several (see `workers`).
struct QFRenderer {
    QFAllocHook allocHook = nullptr;
    QFAllocHook zeroAllocHook = nullptr; ///< the GPU scratch and the motion-blur buffers
    QFFreeHook freeHook = nullptr;
    QFRenderContext* context = nullptr;  ///< render state of the next pass
    void* sequenceData = nullptr;        ///< the effect's per-instance block; only stored
    QFFlareRecord* flare = nullptr;      ///< the flare to draw
    std::int16_t uploadRowLength = 0;    ///< GL unpack row length in pixels
    std::int16_t readbackRowLength = 0;  ///< GL pack row length in pixels
    std::uint8_t singleElementMode = 0;  ///< 1: loadDefaultFlare makes a one-element flare
    std::int16_t singleElementType = 0;  ///< the type code of that element
    std::uint8_t gpuActive = 0;          ///< cleared, with the GPU switched off, by resetGpu
    std::uint8_t noUpload = 0;           ///< 1: the GPU host pass draws on a cleared frame
    std::uint8_t glWindowOption = 0;     ///< chooses the zero-size and the own GL window at GPU set-up
    QFTextureCache* textureCache = nullptr; ///< handed to the context before every element
    HostProgress* progress = nullptr;    ///< progress of the host pass; null: engineProgress
    /// Asked before each element of an editor pass, as the host is asked in
    /// its pass: an answer of 517 ends the pass early (the editor closing
    /// while a costly flare is drawn); null: the editor pass runs through.
    HostProgress* previewProgress = nullptr;
    /// Draws each visible element; null means the per-type element renderers.
    /// Set only where a caller must observe the passes themselves.
    QFElementDispatch elementDispatch = nullptr;
    /// Threads a CPU pass is drawn with, in horizontal bands of the clip
    /// rectangle (the bytes are those of one thread); 0 or less: one per
    /// processor of the machine. A pass on the GPU path, or with an element
    /// dispatch of its own, runs on the calling thread.
    std::int16_t workers = 0;
    /// The threads, per-thread contexts and element set-ups kept between
    /// passes; made on the first pass.
    std::shared_ptr<QFPassWorkers> passWorkers;
    /// The pass whose clip-free set-ups the next CPU pass shares
    /// (QFPass::sharing): set for the tiles of one motion-blur sub-frame,
    /// which draw with the same values; null otherwise.
    const QFPass* sharedSetups = nullptr;
    /// Puts what the host pass draws over into the output (the host's
    /// layer): when set, the next host pass calls it once, before it first
    /// writes to the output and after the set-ups a banded pass makes first,
    /// so that a fresh output's memory is taken only once their scratch
    /// memory is given back. False ends the pass as a failure. The pass
    /// clears it, and calls it on its way out when nothing was drawn.
    std::function<bool()> beforeFirstWrite;
};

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
