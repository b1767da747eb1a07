#include "render/pixels/QFFreeImageInit.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstring>

namespace {

TIFFErrorHandler previousTiffErrorHandler = nullptr;

/// libtiff reports on the thread that reads, so each reader counts its own.
thread_local unsigned tiffErrors = 0;

/// FreeImage asks libtiff about every metadata tag it knows while it reads a
/// TIFF, and the libtiff it runs on reports each tag it has not registered
/// as an "internal error": dozens of lines per texture that say nothing
/// about the file. Those are dropped; every other message goes on to the
/// handler that was installed before.
void filterTiffErrors(const char* module, const char* format, va_list arguments)
{
    if (module != nullptr && std::strcmp(module, "TIFFFieldWithTag") == 0 && format != nullptr &&
        std::strstr(format, "unknown tag") != nullptr) {
        return;
    }
    ++tiffErrors;
    if (previousTiffErrorHandler != nullptr) {
        previousTiffErrorHandler(module, format, arguments);
    }
}

} // namespace

void initFreeImageOnce() noexcept
{
    // A function-local static runs its initialiser exactly once, even when
    // several threads arrive together; they wait until it has finished.
    static const bool initialised = [] {
        FreeImage_Initialise(FALSE);
        previousTiffErrorHandler = TIFFSetErrorHandler(filterTiffErrors);
        return true;
    }();
    static_cast<void>(initialised);
}

unsigned tiffErrorCount() noexcept
{
    return tiffErrors;
}
