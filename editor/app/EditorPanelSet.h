#pragma once

namespace ORV {

class AppController;

/// Makes the editor's panels and hands them to `controller` before its
/// init: each panel's panes are built here, so the controller can lay them
/// out. `asyncPreview`: the preview renders on its worker thread.
void installEditorPanels(AppController& controller, bool asyncPreview);

} // namespace ORV
