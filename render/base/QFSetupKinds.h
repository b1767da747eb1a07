#pragma once

#include <cstdint>

/// The kinds of element set-up kept in a renderer's set-up cache; the first
/// bytes of every key, so that keys of different kinds never meet.
enum QFSetupKind : std::uint32_t {
    kStarLayerSetup = 1,  ///< Star Filter (new): the blurred star layer
    kSpriteCanvasSetup,   ///< Image Sprite: the resized, tinted, turned and blurred picture
    kDitheredSpikeSetup,  ///< Poly Spike at 8 bits: the dithered triangles
    kBlurredShapeSetup,   ///< a blurred rasterizer fill
    kSpreadShapesSetup,   ///< a spread's shapes rasterized (and blurred) for a pass
};
