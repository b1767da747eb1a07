// Include circle with HostSession, PanelHost: context-free suite callbacks reach the session.
#pragma once

#include "host/api/HostRecords.h"
#include "tools/host/Frame.h"
#include "tools/host/Scene.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The host's own records behind the composition suites' handles.
struct hostapi::LayerBlock {
    std::int32_t index; ///< place among the composition's layers; Composition::kCameraIndex for the camera
};
struct hostapi::CompBlock {
    std::int32_t layers;
};
struct hostapi::ItemBlock {
    std::int32_t layer; ///< the scene layer whose source it is
};
struct hostapi::RenderOptionsBlock {
    std::int32_t layer;
    hostapi::Time time;
};
struct hostapi::RenderedWorldBlock {
    standin::Frame* frame;
};
struct hostapi::FrameReceiptBlock {
    hostapi::RenderedWorldBlock world;
};

namespace standin {

/// The composition around the effect as the composition suites show it:
/// the scene's layers, top first, then the effect's own layer (2D, showing
/// the input); the scene's camera or the default one; the rendering of a
/// layer's source. The handles the suites give out are this object's own
/// and stay valid while it lives.
class Composition {
public:
    /// The id the host gives the effect when it registers.
    static constexpr hostapi::PluginId kPluginId = 1;
    static constexpr std::int32_t kCameraIndex = -1;

    /// A model of `scene` answering for the records in `in` (size, time).
    Composition(const Scene& scene, const hostapi::InData& in) noexcept;
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;
    ~Composition();

    /// The composition suite of that name and version, or null.
    static const void* suite(const char* name, std::int32_t version) noexcept;

    /// Frames made from now on have `depth`.
    void setDepth(Depth depth) noexcept { depth_ = depth; }
    /// The frame scene layer `index` shows, made on first use (a layer no
    /// parameter picks and no render asks for is never made); null for a
    /// light, a layer whose image cannot be read, or an index beyond the
    /// scene.
    Frame* layerFrame(std::size_t index);
    /// Why each layer that was asked for could not be made, in the order it
    /// was asked for ("scene layer "NAME": WHY"), once per layer.
    const std::vector<std::string>& layerFailures() const noexcept { return layerFailures_; }
    /// Render options and rendered frames the effect has not given back.
    int outstandingRenders() const noexcept { return static_cast<int>(options_.size() + receipts_.size()); }

    // ---- What the suites answer -----------------------------------------------------
    hostapi::Error effectLayer(hostapi::LayerRef* out);
    hostapi::Error effectCamera(hostapi::LayerRef* out);
    hostapi::Error cameraMatrix(hostapi::Matrix4* matrix, double* distance) const noexcept;
    hostapi::Error cameraType(hostapi::LayerRef camera, std::int32_t* type) const noexcept;
    hostapi::Error defaultCameraDistance(hostapi::CompRef comp, double* distance) const noexcept;
    hostapi::Error compTime(std::int32_t time, std::uint32_t scale, hostapi::Time* out) const noexcept;
    hostapi::Error parentComp(hostapi::LayerRef layer, hostapi::CompRef* out) noexcept;
    hostapi::Error layerCount(hostapi::CompRef comp, std::int32_t* out) const noexcept;
    hostapi::Error layerByIndex(hostapi::CompRef comp, std::int32_t index, hostapi::LayerRef* out);
    hostapi::Error layerName(hostapi::LayerRef layer, char* name) const noexcept;
    hostapi::Error objectType(hostapi::LayerRef layer, std::int32_t* out) const noexcept;
    hostapi::Error isVideoReallyOn(hostapi::LayerRef layer, std::uint8_t* out) const noexcept;
    hostapi::Error is3D(hostapi::LayerRef layer, std::uint8_t* out) const noexcept;
    hostapi::Error layerToWorld(hostapi::LayerRef layer, const hostapi::Time* time, hostapi::Matrix4* out);
    hostapi::Error sourceItem(hostapi::LayerRef layer, hostapi::ItemRef* out);
    hostapi::Error currentLayerTime(hostapi::LayerRef layer, hostapi::Time* out) const noexcept;
    hostapi::Error lightType(hostapi::LayerRef layer, std::int32_t* out) const noexcept;
    hostapi::Error streamValue(hostapi::PluginId plugin, hostapi::LayerRef layer, std::int32_t stream,
                               const hostapi::Time* time, hostapi::StreamValue* out) const noexcept;
    hostapi::Error newRenderOptions(hostapi::PluginId plugin, hostapi::ItemRef item, hostapi::RenderOptionsRef* out);
    hostapi::Error setRenderTime(hostapi::RenderOptionsRef options, hostapi::Time time) noexcept;
    hostapi::Error disposeRenderOptions(hostapi::RenderOptionsRef options) noexcept;
    hostapi::Error renderFrame(hostapi::RenderOptionsRef options, hostapi::FrameReceiptRef* out);
    hostapi::Error receiptWorld(hostapi::FrameReceiptRef receipt, hostapi::RenderedWorldRef* out) const noexcept;
    hostapi::Error checkinFrame(hostapi::FrameReceiptRef receipt) noexcept;
    hostapi::Error fillOutWorld(hostapi::RenderedWorldRef world, hostapi::World* out) const noexcept;

private:
    /// The scene layer behind a handle, or null (the effect's own layer,
    /// the camera, a handle the host did not give out).
    const SceneLayer* sceneLayer(hostapi::LayerRef layer) const noexcept;
    bool isEffectLayer(hostapi::LayerRef layer) const noexcept;
    bool isKnown(hostapi::LayerRef layer) const noexcept;
    std::int32_t sceneCount() const noexcept;
    double seconds(const hostapi::Time& time) const noexcept;
    hostapi::LayerRef layerRef(std::int32_t index);

    const Scene& scene_;
    const hostapi::InData& in_;
    Depth depth_ = Depth::Bits8;
    hostapi::CompBlock comp_{};
    std::map<std::int32_t, std::unique_ptr<hostapi::LayerBlock>> layers_;
    std::map<std::int32_t, std::unique_ptr<hostapi::ItemBlock>> items_;
    std::map<const hostapi::RenderOptionsBlock*, std::unique_ptr<hostapi::RenderOptionsBlock>> options_;
    std::map<const hostapi::FrameReceiptBlock*, std::unique_ptr<hostapi::FrameReceiptBlock>> receipts_;
    std::map<std::string, std::unique_ptr<Frame>> frames_;
    std::vector<std::string> layerFailures_;
};

} // namespace standin
