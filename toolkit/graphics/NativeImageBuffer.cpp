/*
 * Keeps a Cairo surface and the base class's pixel pointer in step: both are set together after a
 * successful allocation and cleared together on release. A depth counter brackets Cairo's drawing,
 * with mark_dirty at the outermost selection and flush at its end.
 */
#include "toolkit/graphics/NativeImageBuffer.h"

#include "core/ExceptionInfo.h"

NativeImageBuffer::~NativeImageBuffer()
{
    // Named with its class because virtual dispatch in a destructor stops at this class anyway.
    NativeImageBuffer::release();
}

void NativeImageBuffer::allocate(int width, int height, bool)
{
    if (width == this->width() && height == this->height()) {
        return;
    }
    release();
    if (width < 1 || height < 1) {
        return;
    }
    // Computed in 64 bits, since the product can overflow int.
    if (std::int64_t{width} * height * 4 > kMaxPixelBytes) {
        App::throwOutOfMemory();
    }
    cairo_surface_t* const surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    std::uint8_t* const data = cairo_image_surface_get_data(surface);
    // Cairo's RGB24 rows are 4 * width bytes; anything else could not be
    // addressed as this buffer's rows.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || data == nullptr ||
        cairo_image_surface_get_stride(surface) != width * 4) {
        // Cairo returns an error surface rather than null, and it is destroyed like any other.
        cairo_surface_destroy(surface);
        App::throwOutOfMemory();
    }
    surface_ = surface;
    setPixelBlock(data, width, height, width * 4);
}

void NativeImageBuffer::release()
{
    if (surface_ != nullptr) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
    }
    selectionDepth_ = 0;
    setPixelBlock(nullptr, 0, 0, 0);
}

cairo_surface_t* NativeImageBuffer::selectIntoDC()
{
    if (surface_ == nullptr) {
        return nullptr;
    }
    if (selectionDepth_++ == 0) {
        cairo_surface_mark_dirty(surface_);
    }
    return surface_;
}

void NativeImageBuffer::releaseFromDC()
{
    if (selectionDepth_ == 0) {
        // Reached when release() reset the depth during a selection; the count must not go
        // negative, nor a null surface be flushed.
        return;
    }
    if (--selectionDepth_ == 0) {
        cairo_surface_flush(surface_);
    }
}

namespace VY {

void NativeImageBufferWithAlpha::allocateWithAlpha(int width, int height, bool padRows)
{
    NativeImageBuffer::allocate(width, height, padRows);
}

} // namespace VY
