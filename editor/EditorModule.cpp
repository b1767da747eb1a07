// Part of the effect module: installs the flare editor as the editor the
// dialog command opens, when the module is loaded.

#include "editor/app/FlareEditorEntry.h"
#include "platform/DeferredLibraries.h"

#include <cstdio>
#include <string>

namespace {

/// The editor, once the user interface's libraries are mapped: the module
/// loads them on the first dialog command, not when the host loads it.
/// Without them the dialog changes nothing, as without an editor, and says
/// why on standard error.
bool runFlareEditorWithItsLibraries(void* hostWindow, QFFlareRecord* flare, const ORVBufferDesc* previewFrame,
                                    const EditorLaunchOptions* options, bool* changed, bool asyncPreview)
{
    std::string error;
    if (!platform::loadDeferredLibraries(error)) {
        std::fprintf(stderr, "Orvane: the flare editor cannot open: %s\n", error.c_str());
        return false;
    }
    return runFlareEditor(hostWindow, flare, previewFrame, options, changed, asyncPreview);
}

__attribute__((constructor)) void installFlareEditor()
{
    setFlareEditorEntry(&runFlareEditorWithItsLibraries);
}

} // namespace
