// The module's start and end, run by the loader when the host loads and
// unloads it.

#include "host/state/EffectGlobals.h"
#include "platform/KnownFolders.h"
#include "render/gl/OGLContext.h"

#include <dlfcn.h>

namespace {

/// Keeps the module's base address for the parts that name the module,
/// the GL layer among them.
__attribute__((constructor)) void moduleStart()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleStart), &info) != 0) {
        moduleInstance() = info.dli_fbase;
    }
    oglSetInstance(moduleInstance());
    // The shared data is found beside the module's file. A host that loaded
    // it by a relative path may change its working folder later, so the
    // path is taken now, while it still names the module.
    platform::ownBinaryPath();
}

__attribute__((destructor)) void moduleEnd()
{
    moduleInstance() = nullptr;
}

} // namespace
