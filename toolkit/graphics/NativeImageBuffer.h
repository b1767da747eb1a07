#pragma once

#include "toolkit/graphics/ImageBuffer.h"

#include <cairo.h>

/// An ImageBuffer whose pixels are the memory of a Cairo RGB24 image
/// surface (rows 4 * width bytes, padRows ignored): the back buffer of a
/// window, and the surface that text is drawn on. Cairo draws into the
/// surface only while it is selected (selectIntoDC ... releaseFromDC);
/// outside that the toolkit reads and writes the pixels directly.
class NativeImageBuffer : public ImageBuffer {
public:
    NativeImageBuffer() = default;
    NativeImageBuffer(const NativeImageBuffer&) = delete;
    NativeImageBuffer& operator=(const NativeImageBuffer&) = delete;
    ~NativeImageBuffer() override;

    /// No-op for an unchanged size; else releases and makes a surface of
    /// width x height with every pixel 0 (nothing for a size below 1).
    /// Throws App::ExceptionInfo -108 (buffer left released) when the surface
    /// cannot be made.
    void allocate(int width, int height, bool padRows) override;
    /// Frees the surface; pixels, width, height and rowBytes become null and 0.
    void release() override;

    /// Hands the surface to Cairo for drawing. Selections nest: the first
    /// tells Cairo that the pixels may have changed, later ones only count.
    /// Null when nothing is allocated.
    cairo_surface_t* selectIntoDC();
    /// Ends one selection; the last one makes Cairo finish its drawing, so
    /// that the pixels can be read again.
    void releaseFromDC();
    int selectionDepth() const noexcept { return selectionDepth_; }

private:
    cairo_surface_t* surface_ = nullptr;
    int selectionDepth_ = 0;
};

namespace VY {

/// The buffer type of an ImageResource: a NativeImageBuffer that keeps the
/// image's alpha.
class NativeImageBufferWithAlpha : public NativeImageBuffer {
public:
    /// Does exactly what allocate does.
    virtual void allocateWithAlpha(int width, int height, bool padRows);
};

} // namespace VY
