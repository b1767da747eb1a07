#include "render/pixels/QFFreeImageInit.h"

#include <FreeImage.h>
#include <tiffio.h>

void initFreeImageOnce() noexcept
{
    // A function-local static runs its initialiser exactly once, even when
    // several threads arrive together; they wait until it has finished. The
    // handlers are process-wide: set here once, before any reader of ours
    // runs, and never again.
    static const bool initialised = [] {
        FreeImage_Initialise(FALSE);
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
        return true;
    }();
    static_cast<void>(initialised);
}
