#pragma once

#include "host/api/HostTypes.h"
#include "host/api/HostWorld.h"

#include <cstdint>

// The records of the smart pre-render and smart render commands.

namespace hostapi {

/// What part of a frame is asked for.
struct RenderRequest {
    Rect rect;
    std::int32_t field; ///< 0 whole frame
    std::int32_t channelMask;
    std::uint8_t preserveRgbOfZeroAlpha;
    std::uint8_t reserved[3];
};

/// What a layer checkout at pre-render will deliver.
struct CheckoutResult {
    Rect resultRect;
    Rect maxResultRect;
};

struct PreRenderInput {
    RenderRequest outputRequest;
    std::int16_t bitDepth;
    std::int16_t reserved;
};

struct PreRenderOutput {
    Rect resultRect;
    Rect maxResultRect;
    std::int32_t flags; ///< kPreRenderReturnsExtraPixels
    void* preRenderData;
    void (*deletePreRenderData)(void* data);
};

struct PreRenderCallbacks {
    /// Asks for the layer of parameter `index` under `checkoutId` for the
    /// smart render that follows.
    Error (*checkoutLayer)(EffectRef effect, std::int32_t index, std::int32_t checkoutId,
                           const RenderRequest* request, std::int32_t time, std::int32_t step,
                           std::uint32_t scale, CheckoutResult* out);
};

/// The extra record of the smart pre-render command.
struct PreRenderExtra {
    PreRenderInput* input;
    PreRenderOutput* output;
    const PreRenderCallbacks* callbacks;
};

struct SmartRenderInput {
    std::int16_t bitDepth;
    std::int16_t reserved;
    void* preRenderData;
};

struct SmartRenderCallbacks {
    /// The pixels of the layer checked out at pre-render; null when the
    /// layer is empty.
    Error (*checkoutLayerPixels)(EffectRef effect, std::int32_t checkoutId, World** out);
    Error (*checkinLayerPixels)(EffectRef effect, std::int32_t checkoutId);
    Error (*checkoutOutput)(EffectRef effect, World** out);
};

/// The extra record of the smart render command.
struct SmartRenderExtra {
    SmartRenderInput* input;
    const SmartRenderCallbacks* callbacks;
};

} // namespace hostapi
