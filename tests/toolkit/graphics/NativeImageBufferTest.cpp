/*
 * Checks NativeImageBuffer, whose pixels are the memory of a Cairo image surface, and blitToDC,
 * which copies part of them to a window context. selectIntoDC hands out that surface and counts
 * how often it is selected; releaseFromDC takes one selection back. The tests read Cairo's memory
 * directly to see that buffer and surface agree.
 */
#include "core/ExceptionInfo.h"
#include "toolkit/base/WindowContext.h"
#include "toolkit/graphics/NativeImageBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::uint32_t surfacePixel(cairo_surface_t* s, int x, int y)
{
    // Cairo may hold back drawing, so it has to be flushed before its pixel memory is read
    // directly.
    cairo_surface_flush(s);
    std::uint32_t v;
    std::memcpy(&v, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4, 4);
    return v;
}

TEST(NativeImageBuffer, PixelsAreTheSurfaceAndRowsAreNeverPadded)
{
    NativeImageBuffer b;
    b.allocate(5, 2, true);
    EXPECT_EQ(b.rowBytes(), 20);
    EXPECT_EQ(b.pixel(4, 1), 0u);
    b.setPixel(4, 1, 0x00ABCDEF);
    cairo_surface_t* const surface = b.selectIntoDC();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(cairo_image_surface_get_data(surface), b.pixels());
    EXPECT_EQ(surfacePixel(surface, 4, 1) & 0xFFFFFFu, 0xABCDEFu);
    b.releaseFromDC();

    b.ensureSize(7, 1, false); // grows through the override
    EXPECT_EQ(b.width(), 7);
    EXPECT_EQ(b.height(), 2);
    EXPECT_EQ(b.rowBytes(), 28);
    b.release();
    EXPECT_EQ(b.pixels(), nullptr);
    EXPECT_EQ(b.selectIntoDC(), nullptr);
}

TEST(NativeImageBuffer, SelectionsNest)
{
    NativeImageBuffer b;
    b.allocate(2, 2, false);
    cairo_surface_t* const first = b.selectIntoDC();
    EXPECT_EQ(b.selectIntoDC(), first);
    EXPECT_EQ(b.selectionDepth(), 2);
    b.releaseFromDC();
    b.releaseFromDC();
    b.releaseFromDC(); // one too many is ignored
    EXPECT_EQ(b.selectionDepth(), 0);
}

TEST(NativeImageBuffer, OversizedSurfacesFailAsAllocationFailures)
{
    NativeImageBuffer b;
    // Only 160000 bytes would be needed, so it is the limit of 32767 pixels per side that refuses
    // this, not memory.
    EXPECT_THROW(b.allocate(40000, 1, false), App::ExceptionInfo); // beyond Cairo's limit
    EXPECT_EQ(b.pixels(), nullptr);
    EXPECT_EQ(b.width(), 0);
}

TEST(BlitToDC, CopiesTheClippedAreaShiftedByTheOrigin)
{
    NativeImageBuffer b;
    b.allocate(4, 4, false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            b.setPixel(x, y, static_cast<std::uint32_t>(0xFF000000u | (y << 8) | x));
        }
    }
    cairo_surface_t* const dc = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    WindowContext ctx(nullptr, dc, true);
    ctx.setOrigin({1, 2});
    // Source x -2 and y -1 shorten the area to 2 x 2 at buffer (0, 0) and
    // move the destination to (5, 4), plus the origin: (6, 6).
    b.blitToDC(-2, -1, 4, 3, 3, 3, ctx);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 6 && x < 8 && y >= 6 && y < 8;
            const std::uint32_t want = inside ? static_cast<std::uint32_t>(((y - 6) << 8) | (x - 6)) : 0u;
            // An RGB24 surface leaves the top byte of each pixel unused, so only the colour bytes
            // are compared.
            EXPECT_EQ(surfacePixel(dc, x, y) & 0xFFFFFFu, want) << x << "," << y;
        }
    }
    b.blitToDC(3, 3, 100, 100, 0, 0, ctx); // cut to the buffer: one pixel
    // Buffer pixel (3, 3) goes to (0, 0) plus the origin, which is (1, 2).
    EXPECT_EQ(surfacePixel(dc, 1, 2) & 0xFFFFFFu, 0x0303u);
    EXPECT_EQ(surfacePixel(dc, 2, 2) & 0xFFFFFFu, 0u);
    b.blitToDC(0, 0, 0, 4, 0, 0, ctx);
    // INT32_MIN + INT32_MAX is -1, so this source area ends left of the buffer and there is
    // nothing to copy. Shifting the destination by -INT32_MIN would not fit 32 bits.
    b.blitToDC(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, ctx);
    cairo_surface_destroy(dc);

    const WindowContext withoutSurface;
    b.blitToDC(0, 0, 4, 4, 0, 0, withoutSurface);
}

} // namespace
