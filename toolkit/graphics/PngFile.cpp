/*
 * Encodes the image to PNG wholly in memory before the target path is touched, so an encoder
 * failure leaves the file system alone. The bitmap and the memory stream are owned by local
 * pointers and freed on each return.
 */
#include "toolkit/graphics/PngFile.h"

#include "platform/AtomicFile.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <FreeImage.h>

#include <cstdint>
#include <memory>
#include <span>

namespace {

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};

struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const noexcept { FreeImage_CloseMemory(memory); }
};

} // namespace

std::error_code writePngFile(const ImageBuffer& image, const std::string& path)
{
    if (image.pixels() == nullptr || image.width() < 1 || image.height() < 1) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    const std::unique_ptr<FIBITMAP, BitmapDeleter> bitmap(image.toFreeImage());
    const std::unique_ptr<FIMEMORY, MemoryDeleter> memory(FreeImage_OpenMemory(nullptr, 0));
    // toFreeImage also returns null when its allocation fails, and that is reported as an I/O
    // error too.
    if (bitmap == nullptr || memory == nullptr ||
        FreeImage_SaveToMemory(FIF_PNG, bitmap.get(), memory.get(), PNG_DEFAULT) == FALSE) {
        return std::make_error_code(std::errc::io_error);
    }
    BYTE* bytes = nullptr;
    DWORD size = 0;
    // The bytes still belong to the memory stream, so it must stay open until the write below has
    // finished.
    if (FreeImage_AcquireMemory(memory.get(), &bytes, &size) == FALSE || bytes == nullptr) {
        return std::make_error_code(std::errc::io_error);
    }
    return platform::writeFileAtomically(path, std::span<const std::uint8_t>(bytes, size));
}
