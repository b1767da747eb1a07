/*
 * Answers an effect's calls about its composition, layers, camera, lights and rendered frames from
 * a scene description. suite() hands out tables of plain C functions by name and version, and
 * those that need the scene forward to the Composition of the active HostSession. Layer, item,
 * options and receipt handles are addresses of blocks the Composition owns, and they are matched
 * against its maps before use. Pixels are reached in a fixed order: layer, source item, render
 * options, frame receipt, world. Each step needs the handle from the one before.
 */
#include "tools/host/Composition.h"

#include "tools/host/HostSession.h"
#include "tools/host/ImageFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace standin {

namespace {

constexpr const char* kEffectLayerName = "Effect Layer";

// The suite functions carry no pointer to a Composition, so each call looks it up through the
// active session instead of keeping a reference that could outlive that session.
Composition& model()
{
    return HostSession::active().composition();
}

// ---- The suites' C functions ------------------------------------------------------

hostapi::Error effectLayer(hostapi::EffectRef, hostapi::LayerRef* out)
{
    return model().effectLayer(out);
}
hostapi::Error effectCamera(hostapi::EffectRef, const hostapi::Time*, hostapi::LayerRef* out)
{
    return model().effectCamera(out);
}
hostapi::Error effectCameraMatrix(hostapi::EffectRef, const hostapi::Time*, hostapi::Matrix4* matrix,
                                  double* distance, std::int16_t* planeWidth, std::int16_t* planeHeight)
{
    // The plane size has 16 bits, so it is capped at 32767; a plain cast would turn a width of
    // 40000 into -25536. Both sizes are written even if cameraMatrix() then reports that the scene
    // has no camera.
    const hostapi::InData& in = HostSession::active().in();
    *planeWidth = static_cast<std::int16_t>(std::min(in.width, 0x7FFF));
    *planeHeight = static_cast<std::int16_t>(std::min(in.height, 0x7FFF));
    return model().cameraMatrix(matrix, distance);
}
hostapi::Error effectToCompTime(hostapi::EffectRef, std::int32_t time, std::uint32_t scale, hostapi::Time* out)
{
    return model().compTime(time, scale, out);
}
const hostapi::EffectInterfaceSuite1 kEffectInterfaceSuite{&effectLayer, &effectCamera, &effectCameraMatrix,
                                                           &effectToCompTime};

hostapi::Error parentComp(hostapi::LayerRef layer, hostapi::CompRef* out)
{
    return model().parentComp(layer, out);
}
hostapi::Error compLayerCount(hostapi::CompRef comp, std::int32_t* out)
{
    return model().layerCount(comp, out);
}
hostapi::Error layerByIndex(hostapi::CompRef comp, std::int32_t index, hostapi::LayerRef* out)
{
    return model().layerByIndex(comp, index, out);
}
hostapi::Error layerName(hostapi::LayerRef layer, char name[hostapi::kMaxLayerName + 1])
{
    return model().layerName(layer, name);
}
hostapi::Error objectType(hostapi::LayerRef layer, std::int32_t* out)
{
    return model().objectType(layer, out);
}
hostapi::Error isVideoReallyOn(hostapi::LayerRef layer, std::uint8_t* out)
{
    return model().isVideoReallyOn(layer, out);
}
hostapi::Error is3D(hostapi::LayerRef layer, std::uint8_t* out)
{
    return model().is3D(layer, out);
}
hostapi::Error layerToWorldAt(hostapi::LayerRef layer, const hostapi::Time* time, hostapi::Matrix4* out)
{
    return model().layerToWorld(layer, time, out);
}
// The entries are matched to the suite's members by position. isVideoReallyOn and is3D share one
// signature, so swapping them would still compile and give wrong answers.
const hostapi::LayerSuite5 kLayerSuite5{&parentComp, &compLayerCount,  &layerByIndex, &layerName,
                                        &objectType, &isVideoReallyOn, &is3D,         &layerToWorldAt};

hostapi::Error sourceItem(hostapi::LayerRef layer, hostapi::ItemRef* out)
{
    return model().sourceItem(layer, out);
}
hostapi::Error currentLayerTime(hostapi::LayerRef layer, hostapi::Time* out)
{
    return model().currentLayerTime(layer, out);
}
const hostapi::LayerSuite12 kLayerSuite12{&sourceItem, &currentLayerTime};

hostapi::Error lightType(hostapi::LayerRef layer, std::int32_t* out)
{
    return model().lightType(layer, out);
}
const hostapi::LightSuite2 kLightSuite{&lightType};

hostapi::Error layerStreamValue(hostapi::PluginId plugin, hostapi::LayerRef layer, std::int32_t stream,
                                const hostapi::Time* time, hostapi::StreamValue* out)
{
    return model().streamValue(plugin, layer, stream, time, out);
}
const hostapi::StreamSuite4 kStreamSuite{&layerStreamValue};

hostapi::Error cameraType(hostapi::LayerRef camera, std::int32_t* out)
{
    return model().cameraType(camera, out);
}
hostapi::Error defaultCameraDistance(hostapi::CompRef comp, double* out)
{
    return model().defaultCameraDistance(comp, out);
}
const hostapi::CameraSuite2 kCameraSuite{&cameraType, &defaultCameraDistance};

hostapi::Error newFromItem(hostapi::PluginId plugin, hostapi::ItemRef item, hostapi::RenderOptionsRef* out)
{
    return model().newRenderOptions(plugin, item, out);
}
hostapi::Error setTime(hostapi::RenderOptionsRef options, hostapi::Time time)
{
    return model().setRenderTime(options, time);
}
hostapi::Error disposeOptions(hostapi::RenderOptionsRef options)
{
    return model().disposeRenderOptions(options);
}
const hostapi::RenderOptionsSuite1 kRenderOptionsSuite{&newFromItem, &setTime, &disposeOptions};

hostapi::Error renderAndCheckoutFrame(hostapi::RenderOptionsRef options, hostapi::FrameReceiptRef* out)
{
    return model().renderFrame(options, out);
}
hostapi::Error receiptWorld(hostapi::FrameReceiptRef receipt, hostapi::RenderedWorldRef* out)
{
    return model().receiptWorld(receipt, out);
}
hostapi::Error checkinFrame(hostapi::FrameReceiptRef receipt)
{
    return model().checkinFrame(receipt);
}
const hostapi::RenderSuite2 kRenderSuite{&renderAndCheckoutFrame, &receiptWorld, &checkinFrame};

hostapi::Error fillOutEffectWorld(hostapi::RenderedWorldRef world, hostapi::World* out)
{
    return model().fillOutWorld(world, out);
}
const hostapi::RenderedWorldSuite3 kRenderedWorldSuite{&fillOutEffectWorld};

// std::hypot and std::exp are overloaded; these wrappers provide a single double version whose
// address can go into the table.
double hostHypot(double x, double y)
{
    return std::hypot(x, y);
}
double hostExp(double x)
{
    return std::exp(x);
}
const hostapi::AnsiSuite1 kAnsiSuite{&hostHypot, &hostExp};

// One row of the suite lookup. The pointer has lost its type, so whoever receives it must cast it
// back to the struct that belongs to this name and version.
struct SuiteEntry {
    const char* name;
    std::int32_t version;
    const void* suite;
};

// Takes name and version from the suite's own type, so a row cannot label a table as another
// suite. The address is stored, so the argument must be an object that lives as long as kSuites,
// never a temporary.
template <class Suite>
constexpr SuiteEntry entry(const Suite& suite)
{
    return {Suite::kName, Suite::kVersion, &suite};
}

const SuiteEntry kSuites[] = {
    entry(kEffectInterfaceSuite), entry(kLayerSuite5), entry(kLayerSuite12),        entry(kLightSuite),
    entry(kStreamSuite),          entry(kCameraSuite), entry(kRenderOptionsSuite), entry(kRenderSuite),
    entry(kRenderedWorldSuite),   entry(kAnsiSuite),
};

// The identity matrix reads the same by rows and by columns, so it does not depend on the storage
// order of Matrix4.
hostapi::Matrix4 identity() noexcept
{
    return hostapi::Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

} // namespace

Composition::Composition(const Scene& scene, const hostapi::InData& in) noexcept : scene_(scene), in_(in) {}

Composition::~Composition() = default;

// Name and version must both match exactly; a newer or older version is not substituted, and an
// unknown pair yields null. The name must be a terminated string because it goes to strcmp.
const void* Composition::suite(const char* name, std::int32_t version) noexcept
{
    for (const SuiteEntry& candidate : kSuites) {
        if (candidate.version == version && std::strcmp(candidate.name, name) == 0) {
            return candidate.suite;
        }
    }
    return nullptr;
}

// Loads a layer's pixels on first use and returns the cached frame afterwards. The result is null
// for lights, for an index past the end and for an image that failed to load. frames_ keeps
// ownership, so callers only borrow the pointer.
Frame* Composition::layerFrame(std::size_t index)
{
    if (index >= scene_.layers.size() || scene_.layers[index].isLight()) {
        return nullptr;
    }
    const SceneLayer& layer = scene_.layers[index];
    // The depth is part of the key, so a layer used at two depths gets two frames. Layer 2 named
    // Sky has a key that starts with 2#Sky# and ends with the depth's number.
    const std::string key = std::to_string(index) + "#" + layer.name + "#" + std::to_string(static_cast<int>(depth_));
    // try_emplace adds an empty entry before loading. If loading fails, that null entry stays, so
    // later calls neither retry the image nor report the same failure again.
    const auto [found, first] = frames_.try_emplace(key);
    if (first) {
        // A layer whose image cannot be read has no pixels, as a missing
        // footage item has none; the host says why once the render is done.
        std::string error;
        found->second = makeLayerFrame(layer, depth_, in_.width, in_.height, error);
        if (found->second == nullptr) {
            layerFailures_.push_back("scene layer \"" + layer.name + "\": " + error);
        }
    }
    return found->second.get();
}

// Caps the number of reachable scene layers at 32767. The result is also the index of the effect's
// own layer: with 3 scene layers, indices 0 to 2 are the scene and 3 is the effect.
std::int32_t Composition::sceneCount() const noexcept
{
    return static_cast<std::int32_t>(std::min<std::size_t>(scene_.layers.size(), 0x7FFF));
}

// Creates the block on first request and returns the same address from then on, which lets
// isKnown() compare pointers. The block is held by its own unique_ptr, so later additions to the
// map do not move it.
hostapi::LayerRef Composition::layerRef(std::int32_t index)
{
    std::unique_ptr<hostapi::LayerBlock>& block = layers_[index];
    if (block == nullptr) {
        block = std::make_unique<hostapi::LayerBlock>(hostapi::LayerBlock{index});
    }
    return block.get();
}

// Compares the address as well as the index, so a block made elsewhere is refused even if its
// index is in use here.
bool Composition::isKnown(hostapi::LayerRef layer) const noexcept
{
    if (layer == nullptr) {
        return false;
    }
    const auto found = layers_.find(layer->index);
    return found != layers_.end() && found->second.get() == layer;
}

bool Composition::isEffectLayer(hostapi::LayerRef layer) const noexcept
{
    return isKnown(layer) && layer->index == sceneCount();
}

// Returns null both for an unknown handle and for the effect layer. Callers that treat these
// differently must call isKnown() first, as objectType() and layerName() do.
const SceneLayer* Composition::sceneLayer(hostapi::LayerRef layer) const noexcept
{
    if (!isKnown(layer) || layer->index < 0 || layer->index >= sceneCount()) {
        return nullptr;
    }
    return &scene_.layers[static_cast<std::size_t>(layer->index)];
}

// A zero scale gives 0 seconds instead of a division by zero. Value 50 at scale 25 gives 2.0.
double Composition::seconds(const hostapi::Time& time) const noexcept
{
    return time.scale != 0 ? static_cast<double>(time.value) / time.scale : 0.0;
}

hostapi::Error Composition::effectLayer(hostapi::LayerRef* out)
{
    *out = layerRef(sceneCount());
    return hostapi::kErrNone;
}

// A scene without a camera is a success with a null handle here, while cameraMatrix() returns an
// error for it.
hostapi::Error Composition::effectCamera(hostapi::LayerRef* out)
{
    *out = scene_.camera ? layerRef(kCameraIndex) : nullptr;
    return hostapi::kErrNone;
}

hostapi::Error Composition::cameraMatrix(hostapi::Matrix4* matrix, double* distance) const noexcept
{
    if (!scene_.camera) {
        return hostapi::kErrBadCallbackParam;
    }
    *matrix = scene_.camera->matrix;
    *distance = scene_.camera->focal;
    return hostapi::kErrNone;
}

hostapi::Error Composition::cameraType(hostapi::LayerRef camera, std::int32_t* type) const noexcept
{
    if (!isKnown(camera) || camera->index != kCameraIndex || !scene_.camera) {
        return hostapi::kErrBadCallbackParam;
    }
    *type = scene_.camera->orthographic ? hostapi::kCameraOrthographic : hostapi::kCameraPerspective;
    return hostapi::kErrNone;
}

// There is one composition, so its handle is valid exactly when it is the address of comp_.
hostapi::Error Composition::defaultCameraDistance(hostapi::CompRef comp, double* distance) const noexcept
{
    if (comp != &comp_) {
        return hostapi::kErrBadCallbackParam;
    }
    *distance = scene_.cameraDistance(in_.width);
    return hostapi::kErrNone;
}

// Converts effect time to composition time in the same scale. With a start of 2 seconds, scale 24
// and time 10, the start becomes 48 units and the result is 58 at scale 24.
hostapi::Error Composition::compTime(std::int32_t time, std::uint32_t scale, hostapi::Time* out) const noexcept
{
    // The effect's layer starts effectLayerStart seconds into the
    // composition.
    const double start = std::round(scene_.effectLayerStart * scale);
    const double value = time + start;
    // The sum is formed in double, so it can be checked before the cast to 32 bits. The negated
    // comparison also refuses NaN, for which a plain greater-than test would be false.
    if (!(std::fabs(value) <= std::numeric_limits<std::int32_t>::max())) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = hostapi::Time{static_cast<std::int32_t>(value), scale};
    return hostapi::kErrNone;
}

hostapi::Error Composition::parentComp(hostapi::LayerRef layer, hostapi::CompRef* out) noexcept
{
    if (!isKnown(layer) || layer->index == kCameraIndex) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = &comp_;
    return hostapi::kErrNone;
}

// The extra one is the effect's own layer, which comes after the scene layers.
hostapi::Error Composition::layerCount(hostapi::CompRef comp, std::int32_t* out) const noexcept
{
    if (comp != &comp_) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = sceneCount() + 1;
    return hostapi::kErrNone;
}

hostapi::Error Composition::layerByIndex(hostapi::CompRef comp, std::int32_t index, hostapi::LayerRef* out)
{
    // An index equal to sceneCount() is allowed, as it selects the effect's own layer.
    if (comp != &comp_ || index < 0 || index > sceneCount()) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = layerRef(index);
    return hostapi::kErrNone;
}

hostapi::Error Composition::layerName(hostapi::LayerRef layer, char* name) const noexcept
{
    if (!isKnown(layer) || name == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    const SceneLayer* scene = sceneLayer(layer);
    // The two branches differ in value category, so the result is a temporary string, and binding
    // it to the reference keeps it alive until the function ends.
    const std::string& text = scene != nullptr ? scene->name : std::string(kEffectLayerName);
    // The buffer must hold kMaxLayerName + 1 bytes: longer names are cut to kMaxLayerName bytes
    // and the terminator follows.
    const std::size_t length = std::min<std::size_t>(text.size(), hostapi::kMaxLayerName);
    std::memcpy(name, text.data(), length);
    name[length] = '\0';
    return hostapi::kErrNone;
}

hostapi::Error Composition::objectType(hostapi::LayerRef layer, std::int32_t* out) const noexcept
{
    if (!isKnown(layer)) {
        return hostapi::kErrBadCallbackParam;
    }
    const SceneLayer* scene = sceneLayer(layer);
    *out = layer->index == kCameraIndex               ? hostapi::kObjectCamera
           : scene != nullptr && scene->isLight() ? hostapi::kObjectLight
                                                  : hostapi::kObjectAudioVisual;
    return hostapi::kErrNone;
}

hostapi::Error Composition::isVideoReallyOn(hostapi::LayerRef layer, std::uint8_t* out) const noexcept
{
    if (!isKnown(layer)) {
        return hostapi::kErrBadCallbackParam;
    }
    // A known handle without a scene layer, such as the effect layer, counts as switched on. In
    // is3D() the same case counts as not 3D.
    const SceneLayer* scene = sceneLayer(layer);
    *out = scene == nullptr || scene->videoOn ? 1 : 0;
    return hostapi::kErrNone;
}

hostapi::Error Composition::is3D(hostapi::LayerRef layer, std::uint8_t* out) const noexcept
{
    if (!isKnown(layer)) {
        return hostapi::kErrBadCallbackParam;
    }
    const SceneLayer* scene = sceneLayer(layer);
    *out = scene != nullptr && scene->threeD ? 1 : 0;
    return hostapi::kErrNone;
}

hostapi::Error Composition::layerToWorld(hostapi::LayerRef layer, const hostapi::Time* time, hostapi::Matrix4* out)
{
    if (!isKnown(layer) || time == nullptr || layer->index == kCameraIndex) {
        return hostapi::kErrBadCallbackParam;
    }
    const SceneLayer* scene = sceneLayer(layer);
    // The effect's own layer has no transform in the scene, so it gets the identity.
    if (scene == nullptr) {
        *out = identity();
        return hostapi::kErrNone;
    }
    // The transform needs the size of the layer's image, so asking for a matrix can load that
    // image and record a load failure. Lights and unreadable layers use a size of 0 by 0.
    const Frame* frame = scene->isLight() ? nullptr : layerFrame(static_cast<std::size_t>(layer->index));
    *out = standin::layerToWorld(*scene, seconds(*time), frame != nullptr ? frame->width() : 0,
                                 frame != nullptr ? frame->height() : 0);
    return hostapi::kErrNone;
}

hostapi::Error Composition::sourceItem(hostapi::LayerRef layer, hostapi::ItemRef* out)
{
    const SceneLayer* scene = sceneLayer(layer);
    if (scene == nullptr || scene->isLight()) {
        return hostapi::kErrBadCallbackParam;
    }
    // One item is kept per layer, so repeated calls return the same handle and newRenderOptions()
    // can recognise it by address.
    std::unique_ptr<hostapi::ItemBlock>& item = items_[layer->index];
    if (item == nullptr) {
        item = std::make_unique<hostapi::ItemBlock>(hostapi::ItemBlock{layer->index});
    }
    *out = item.get();
    return hostapi::kErrNone;
}

hostapi::Error Composition::currentLayerTime(hostapi::LayerRef layer, hostapi::Time* out) const noexcept
{
    if (!isKnown(layer)) {
        return hostapi::kErrBadCallbackParam;
    }
    // Every scene layer starts with the composition; the effect's own
    // layer runs on its own time.
    if (isEffectLayer(layer)) {
        *out = hostapi::Time{in_.currentTime, in_.timeScale};
        return hostapi::kErrNone;
    }
    // Scene layers need the effect's time shifted by its start. For an effect starting at 2
    // seconds, effect time 0 is layer time 2 seconds.
    return compTime(in_.currentTime, in_.timeScale, out);
}

hostapi::Error Composition::lightType(hostapi::LayerRef layer, std::int32_t* out) const noexcept
{
    const SceneLayer* scene = sceneLayer(layer);
    if (scene == nullptr || !scene->isLight()) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = scene->light->type;
    return hostapi::kErrNone;
}

hostapi::Error Composition::streamValue(hostapi::PluginId plugin, hostapi::LayerRef layer, std::int32_t stream,
                                        const hostapi::Time* time, hostapi::StreamValue* out) const noexcept
{
    const SceneLayer* scene = sceneLayer(layer);
    // The effect layer has no SceneLayer but still passes, because its opacity can be asked for.
    if (plugin != kPluginId || time == nullptr || out == nullptr || (scene == nullptr && !isEffectLayer(layer))) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = hostapi::StreamValue{};
    const double at = seconds(*time);
    const bool light = scene != nullptr && scene->isLight();
    switch (stream) {
    case hostapi::kStreamOpacity:
        // Opacity works for lights too and is 100 for the effect layer. Intensity and colour exist
        // only for lights; on other layers they leave the switch and end in the error below, with
        // out already reset.
        out->value = scene != nullptr ? scene->opacity.at(at)[0] : 100.0;
        return hostapi::kErrNone;
    case hostapi::kStreamIntensity:
        if (!light) {
            break;
        }
        out->value = scene->light->intensity.at(at)[0];
        return hostapi::kErrNone;
    case hostapi::kStreamColor: {
        if (!light) {
            break;
        }
        const std::array<double, 3> colour = scene->light->color.at(at);
        // The leading component is fixed at 1.0, and the light's three channels follow it.
        out->color = {1.0, colour[0], colour[1], colour[2]};
        return hostapi::kErrNone;
    }
    default:
        break;
    }
    return hostapi::kErrBadCallbackParam;
}

hostapi::Error Composition::newRenderOptions(hostapi::PluginId plugin, hostapi::ItemRef item,
                                             hostapi::RenderOptionsRef* out)
{
    // A null item maps to end(), so the test below refuses it without reading through it. The
    // address check then rejects an item that merely names a known layer.
    const auto found = item != nullptr ? items_.find(item->layer) : items_.end();
    if (plugin != kPluginId || out == nullptr || found == items_.end() || found->second.get() != item) {
        return hostapi::kErrBadCallbackParam;
    }
    auto options = std::make_unique<hostapi::RenderOptionsBlock>(
        hostapi::RenderOptionsBlock{item->layer, hostapi::Time{0, in_.timeScale}});
    *out = options.get();
    // The map owns the block until disposeRenderOptions(). The key is a raw pointer already taken
    // by get() when the map moves the unique_ptr in, so it is not null.
    options_.emplace(options.get(), std::move(options));
    return hostapi::kErrNone;
}

hostapi::Error Composition::setRenderTime(hostapi::RenderOptionsRef options, hostapi::Time time) noexcept
{
    if (options_.count(options) == 0) {
        return hostapi::kErrBadCallbackParam;
    }
    options->time = time;
    return hostapi::kErrNone;
}

// Erasing destroys the block, so the handle is dead afterwards and disposing of it a second time
// returns an error.
hostapi::Error Composition::disposeRenderOptions(hostapi::RenderOptionsRef options) noexcept
{
    return options_.erase(options) != 0 ? hostapi::kErrNone : hostapi::kErrBadCallbackParam;
}

// Picks the frame by the options' layer and the current depth. The receipt does not refer to the
// options, so they may be disposed of while it is still in use.
hostapi::Error Composition::renderFrame(hostapi::RenderOptionsRef options, hostapi::FrameReceiptRef* out)
{
    if (options_.count(options) == 0 || out == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    Frame* frame = layerFrame(static_cast<std::size_t>(options->layer));
    if (frame == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    // The receipt borrows the cached frame, so several receipts can share the same pixels, and a
    // change made through one would show in the others.
    auto receipt = std::make_unique<hostapi::FrameReceiptBlock>(hostapi::FrameReceiptBlock{{frame}});
    *out = receipt.get();
    receipts_.emplace(receipt.get(), std::move(receipt));
    return hostapi::kErrNone;
}

// The world is a member of the receipt block, so its handle ends with checkinFrame().
hostapi::Error Composition::receiptWorld(hostapi::FrameReceiptRef receipt, hostapi::RenderedWorldRef* out) const noexcept
{
    if (receipts_.count(receipt) == 0 || out == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = &receipt->world;
    return hostapi::kErrNone;
}

// Drops the receipt only; the frame stays in the cache for the next render.
hostapi::Error Composition::checkinFrame(hostapi::FrameReceiptRef receipt) noexcept
{
    return receipts_.erase(receipt) != 0 ? hostapi::kErrNone : hostapi::kErrBadCallbackParam;
}

hostapi::Error Composition::fillOutWorld(hostapi::RenderedWorldRef world, hostapi::World* out) const noexcept
{
    // Receipts are keyed by their own address, so a world has to be searched for among them. Only
    // addresses are compared, which means an outdated world handle is refused before anything is
    // read through it.
    const bool known = std::any_of(receipts_.begin(), receipts_.end(),
                                   [world](const auto& receipt) { return &receipt.second->world == world; });
    if (!known || out == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = world->frame->world();
    return hostapi::kErrNone;
}

} // namespace standin
