#pragma once

#include "host/EditorLaunch.h"

namespace VY {
class ControlsWindow;
}

/// Ends the editor's modal state: gives the host window its input back
/// and makes it the active window; when the editor window is not the
/// program's main frame (whose end stops the loop itself), it also stops
/// the editor's message loop.
class ORVModalEndHandler {
public:
    ORVModalEndHandler(void* hostWindow, bool stopsLoop) noexcept : hostWindow_(hostWindow), stopsLoop_(stopsLoop) {}
    ORVModalEndHandler(const ORVModalEndHandler&) = delete;
    ORVModalEndHandler& operator=(const ORVModalEndHandler&) = delete;
    virtual ~ORVModalEndHandler() = default;

    void onModalEnd(VY::ControlsWindow* window);
    void setStopsLoop(bool stops) noexcept { stopsLoop_ = stops; }

private:
    void* hostWindow_;
    bool stopsLoop_;
};

/// The flare editor: edits a copy of `flare` in a modal window over
/// `hostWindow` (a GtkWindow, disabled for the whole run and enabled again
/// however the run ends), with `previewFrame` as the preview's image
/// background, until OK, Cancel or the close box. On OK the edited flare is
/// copied back into `flare` and `*changed` is set; otherwise neither is
/// touched. Without a display it returns at once. Always returns false.
bool runFlareEditor(void* hostWindow, QFFlareRecord* flare, const ORVBufferDesc* previewFrame,
                    const EditorLaunchOptions* options, bool* changed, bool asyncPreview);
