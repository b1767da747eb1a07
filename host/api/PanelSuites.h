#pragma once

#include "host/api/HostTypes.h"

#include <cstdint>

// The suites of the effect's custom controls: the application suite (colours
// and redraw requests), the custom-UI suite and the drawing suites through
// which a control paints into the host's panel.

namespace hostapi {

/// The host's context of one custom-UI event (EventExtra::context).
struct EventContextBlock;
using EventContext = EventContextBlock*;

/// A colour of the host's interface, 16 bits per channel.
struct AppColor {
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
};

/// The application colour the effect asks for on hosts after API 12.13:
/// the background of the effect controls.
inline constexpr std::int32_t kAppColorPanelBackground = 1000;

struct AppSuite6 {
    static constexpr const char* kName = "PF AE App Suite";
    static constexpr std::int32_t kVersion = 6;
    Error (*backgroundColor)(AppColor* out);
    Error (*appColor)(std::int32_t kind, AppColor* out);
    /// Asks the host to redraw `rect` of the event's context (all of it
    /// when null).
    Error (*invalidateRect)(EventContext context, const Rect* rect);
};

/// What a control draws with in one event.
struct DrawingRefBlock;
using DrawingRef = DrawingRefBlock*;

struct EffectCustomUISuite1 {
    static constexpr const char* kName = "PF Effect Custom UI Suite";
    static constexpr std::int32_t kVersion = 1;
    Error (*drawingReference)(EventContext context, DrawingRef* out);
};

// Objects of the drawing suites; images are released through the supplier.
struct DrawSupplierBlock;
using DrawSupplier = DrawSupplierBlock*;
struct DrawSurfaceBlock;
using DrawSurface = DrawSurfaceBlock*;
struct DrawImageBlock;
using DrawImage = DrawImageBlock*;

/// A point of a drawing surface.
struct DrawPoint {
    float x;
    float y;
};

/// Pixel layouts of DrawbotSupplierSuite1::newImageFromBuffer.
inline constexpr std::int32_t kPixelLayoutBgraStraight = 6;

struct DrawbotDrawSuite1 {
    static constexpr const char* kName = "DRAWBOT Draw Suite";
    static constexpr std::int32_t kVersion = 1;
    Error (*supplier)(DrawingRef drawing, DrawSupplier* out);
    Error (*surface)(DrawingRef drawing, DrawSurface* out);
};

struct DrawbotSupplierSuite1 {
    static constexpr const char* kName = "DRAWBOT Supplier Suite";
    static constexpr std::int32_t kVersion = 1;
    /// An image of width x height pixels read from `pixels` (rows `rowBytes`
    /// apart) in `layout`; the host copies the pixels.
    Error (*newImageFromBuffer)(DrawSupplier supplier, std::int32_t width, std::int32_t height,
                                std::int32_t rowBytes, std::int32_t layout, const void* pixels, DrawImage* out);
    Error (*releaseImage)(DrawImage image);
};

struct DrawbotSurfaceSuite1 {
    static constexpr const char* kName = "DRAWBOT Surface Suite";
    static constexpr std::int32_t kVersion = 1;
    /// Draws the image with its top-left corner at `origin`.
    Error (*drawImage)(DrawSurface surface, DrawImage image, const DrawPoint* origin, float opacity);
};

/// Acquired with the other drawing suites; the effect calls none of its
/// functions.
struct DrawbotPathSuite1 {
    static constexpr const char* kName = "DRAWBOT Path Suite";
    static constexpr std::int32_t kVersion = 1;
};

} // namespace hostapi
