// Part of the effect module: installs the flare editor as the editor the
// dialog command opens, when the module is loaded.

#include "editor/app/FlareEditorEntry.h"

namespace {

__attribute__((constructor)) void installFlareEditor()
{
    setFlareEditorEntry(&runFlareEditor);
}

} // namespace
