#pragma once

#include "host/api/HostTypes.h"
#include "host/api/HostWorld.h"

#include <cstdint>

// The composition services: the layers, lights and camera of the
// composition around the effect instance, and the rendering of a layer's
// source. Acquired through the basic suite like every other suite.

namespace hostapi {

/// A plug-in's id for the composition services.
using PluginId = std::int32_t;

/// A layer of a composition, a composition, a layer's source item, and the
/// host's objects for rendering an item: opaque to the effect.
struct LayerBlock;
using LayerRef = LayerBlock*;
struct CompBlock;
using CompRef = CompBlock*;
struct ItemBlock;
using ItemRef = ItemBlock*;
struct RenderOptionsBlock;
using RenderOptionsRef = RenderOptionsBlock*;
struct FrameReceiptBlock;
using FrameReceiptRef = FrameReceiptBlock*;
struct RenderedWorldBlock;
using RenderedWorldRef = RenderedWorldBlock*;

/// A 4 × 4 matrix in row order; points are row vectors (p' = p × M), the
/// translation lies in entries 12 to 14.
struct Matrix4 {
    double m[16];
};

/// The composition around the effect instance.
struct EffectInterfaceSuite1 {
    static constexpr const char* kName = "AEGP PF Interface Suite";
    static constexpr std::int32_t kVersion = 1;
    Error (*effectLayer)(EffectRef effect, LayerRef* out);
    /// The composition's active camera at `compTime`; null when there is
    /// none.
    Error (*effectCamera)(EffectRef effect, const Time* compTime, LayerRef* out);
    /// The camera's matrix (camera to world) and its distance to the image
    /// plane, with the image plane's size.
    Error (*effectCameraMatrix)(EffectRef effect, const Time* compTime, Matrix4* matrix, double* distance,
                                std::int16_t* planeWidth, std::int16_t* planeHeight);
    /// The composition time of an effect time in `scale` units.
    Error (*effectToCompTime)(EffectRef effect, std::int32_t time, std::uint32_t scale, Time* out);
};

/// What a layer is (LayerSuite5::objectType).
inline constexpr std::int32_t kObjectAudioVisual = 0;
inline constexpr std::int32_t kObjectLight = 1;
inline constexpr std::int32_t kObjectCamera = 2;

/// Longest layer name, without its terminator.
inline constexpr std::int32_t kMaxLayerName = 32;

struct LayerSuite5 {
    static constexpr const char* kName = "AEGP Layer Suite";
    static constexpr std::int32_t kVersion = 5;
    Error (*parentComp)(LayerRef layer, CompRef* out);
    Error (*compLayerCount)(CompRef comp, std::int32_t* out);
    /// The layer at `index` (0 the top layer) of the composition.
    Error (*layerByIndex)(CompRef comp, std::int32_t index, LayerRef* out);
    /// The layer's name: at most kMaxLayerName characters and a
    /// terminator written to `name`.
    Error (*layerName)(LayerRef layer, char name[kMaxLayerName + 1]);
    Error (*objectType)(LayerRef layer, std::int32_t* out);
    /// 1 when the layer's video is on and the layer is shown at all
    /// (not hidden by another layer being soloed).
    Error (*isVideoReallyOn)(LayerRef layer, std::uint8_t* out);
    Error (*is3D)(LayerRef layer, std::uint8_t* out);
    /// The layer's layer-to-world transform at `compTime`.
    Error (*layerToWorld)(LayerRef layer, const Time* compTime, Matrix4* out);
};

struct LayerSuite12 {
    static constexpr const char* kName = "AEGP Layer Suite";
    static constexpr std::int32_t kVersion = 12;
    /// The item the layer shows (footage, a solid, a composition).
    Error (*sourceItem)(LayerRef layer, ItemRef* out);
    /// The layer's own time at the composition's current time.
    Error (*currentLayerTime)(LayerRef layer, Time* out);
};

struct LightSuite2 {
    static constexpr const char* kName = "AEGP Light Suite";
    static constexpr std::int32_t kVersion = 2;
    Error (*lightType)(LayerRef light, std::int32_t* out);
};

/// Streams of a layer (StreamSuite4::layerStreamValue), in the host's own
/// units.
inline constexpr std::int32_t kStreamOpacity = 4;   ///< percent, 0 to 100
inline constexpr std::int32_t kStreamIntensity = 16; ///< a light's intensity in percent
inline constexpr std::int32_t kStreamColor = 17;     ///< a light's colour, channels 0 to 1

/// The value of a stream at one time: `value` for one-number streams,
/// `color` for colour streams.
struct StreamValue {
    double value;
    struct {
        double alpha;
        double red;
        double green;
        double blue;
    } color;
};

struct StreamSuite4 {
    static constexpr const char* kName = "AEGP Stream Suite";
    static constexpr std::int32_t kVersion = 4;
    Error (*layerStreamValue)(PluginId plugin, LayerRef layer, std::int32_t stream, const Time* compTime,
                              StreamValue* out);
};

/// Camera types of CameraSuite2::cameraType.
inline constexpr std::int32_t kCameraPerspective = 0;
inline constexpr std::int32_t kCameraOrthographic = 1;

struct CameraSuite2 {
    static constexpr const char* kName = "AEGP Camera Suite";
    static constexpr std::int32_t kVersion = 2;
    Error (*cameraType)(LayerRef camera, std::int32_t* out);
    /// The distance to the image plane of the composition's default camera.
    Error (*defaultCameraDistance)(CompRef comp, double* out);
};

/// How an item is to be rendered; made from the item, disposed by the
/// caller.
struct RenderOptionsSuite1 {
    static constexpr const char* kName = "AEGP Render Options Suite";
    static constexpr std::int32_t kVersion = 1;
    Error (*newFromItem)(PluginId plugin, ItemRef item, RenderOptionsRef* out);
    Error (*setTime)(RenderOptionsRef options, Time time);
    Error (*dispose)(RenderOptionsRef options);
};

/// Renders an item. The frame comes at the composition's current
/// resolution (downsampling applied) and stays the host's until checked
/// in.
struct RenderSuite2 {
    static constexpr const char* kName = "AEGP Render Suite";
    static constexpr std::int32_t kVersion = 2;
    Error (*renderAndCheckoutFrame)(RenderOptionsRef options, FrameReceiptRef* out);
    Error (*receiptWorld)(FrameReceiptRef receipt, RenderedWorldRef* out);
    Error (*checkinFrame)(FrameReceiptRef receipt);
};

struct RenderedWorldSuite3 {
    static constexpr const char* kName = "AEGP World Suite";
    static constexpr std::int32_t kVersion = 3;
    /// Describes a rendered frame as an effect world (the pixels stay the
    /// host's).
    Error (*fillOutEffectWorld)(RenderedWorldRef world, World* out);
};

} // namespace hostapi
