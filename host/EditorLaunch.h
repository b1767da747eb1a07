#pragma once

#include "host/api/HostRecords.h"

#include <cstdint>

struct ORVBufferDesc;
struct QFFlareRecord;

/// What the effect hands the editor besides the flare and the frame. The
/// editor reads only `hostRange16`.
struct EditorLaunchOptions {
    float locationX = 0.5f; ///< the light as a fraction of the layer's width
    float locationY = 0.5f;
    float scale = 1.0f;
    double factors[3] = {1.0, 1.0, 1.0};
    std::int32_t hostRange16 = 1; ///< 1: 16-bit frames end at the host's 0x8000
};

/// The flare editor's entry: edits `flare` in a modal window over
/// `hostWindow` with `frame` as the preview's background, and on OK writes
/// the edited flare back and sets `*changed`. Returns false.
using FlareEditorEntry = bool (*)(void* hostWindow, QFFlareRecord* flare, const ORVBufferDesc* frame,
                                  const EditorLaunchOptions* options, bool* changed, bool asyncPreview);

/// The editor the dialog command opens; installed by the module when it
/// is loaded (the editor lives in a layer above the effect). Without one
/// the dialog command changes nothing.
void setFlareEditorEntry(FlareEditorEntry entry) noexcept;
FlareEditorEntry flareEditorEntry() noexcept;

/// Opens the editor on `flare`; true when the editor wrote an edited flare
/// back.
bool openFlareEditor(QFFlareRecord* flare, const ORVBufferDesc* frame, float x, float y, float scale,
                     void* hostWindow, bool asyncPreview);

/// The dialog command: opens the flare editor on the instance's flare over
/// the current input frame, under the render lock for the whole run, and
/// hands an edited flare back to the instance's sequence data; then asks
/// the host to render again. 0, 512 without live sequence data, or the
/// host's error when the input cannot be checked out.
hostapi::Error doDialog(hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                        hostapi::World* output, void* hostWindow);
