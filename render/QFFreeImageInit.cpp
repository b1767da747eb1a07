#include "render/QFFreeImageInit.h"

#include <FreeImage.h>

void initFreeImageOnce() noexcept
{
    // A function-local static runs its initialiser exactly once, even when
    // several threads arrive together; they wait until it has finished.
    static const bool initialised = [] {
        FreeImage_Initialise(FALSE);
        return true;
    }();
    static_cast<void>(initialised);
}
