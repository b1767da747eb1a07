#pragma once

#include "render/HostProgress.h"
#include "render/base/QFAllocHooks.h"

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
