/*
 * Measures how much of a light the composition's 3D layers hide from the camera.
 * measureObscuration walks the layers by index: obscuringLayer filters them, crossing intersects
 * the camera-to-light segment with the layer's plane, and sampleLayerAt renders the layer's source
 * and samples it at that point. Intersection happens in camera space, and the hit then goes
 * through world space into the layer's own pixels. The layers that count feed a running average of
 * the sample and a product of transmittances. The first host error ends the walk, while the two
 * scope classes still release what was rendered.
 */
#include "host/frame/Obscuration3D.h"

#include "host/abstraction/OutputFormat.h"
#include "host/frame/CameraProjection.h"
#include "host/frame/ObscurationSample.h"
#include "host/state/EffectGlobals.h"
#include "render/base/QFFloatToInt.h"

#include <algorithm>
#include <cmath>

namespace {

/// Below this the line of sight counts as running along the layer.
constexpr double kParallel = 0.0001;

void subtract(const double a[3], const double b[3], double out[3]) noexcept
{
    for (int i = 0; i < 3; ++i) {
        out[i] = a[i] - b[i];
    }
}

// Uses three components only, so a fourth one in the callers' arrays plays no part.
double dot(const double a[3], const double b[3]) noexcept
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/// A layer-space point through the layer's transform into camera space.
void layerToView(double x, double y, const hostapi::Matrix4& toWorld, const hostapi::Matrix4& view,
                 double out[4]) noexcept
{
    // The layer's own plane is z = 0, and w = 1 lets the translation part of the transforms apply.
    const double local[4] = {x, y, 0.0, 1.0};
    double world[4];
    transformPoint(local, toWorld, world);
    transformPoint(world, view, out);
}

/// Disposes render options when the scope ends.
class RenderOptions {
public:
    RenderOptions(const hostapi::RenderOptionsSuite1& suite) noexcept : suite_(suite) {}
    // A copy would dispose the same options twice.
    RenderOptions(const RenderOptions&) = delete;
    RenderOptions& operator=(const RenderOptions&) = delete;
    ~RenderOptions()
    {
        // The reference is still null when the host never created the options, and then there is
        // nothing to dispose.
        if (options_ != nullptr) {
            suite_.dispose(options_);
        }
    }
    hostapi::RenderOptionsRef* out() noexcept { return &options_; }
    hostapi::RenderOptionsRef get() const noexcept { return options_; }

private:
    // Held by reference, so the suite must outlive this object; sampleLayerAt fetches the suites
    // before it declares the guards.
    const hostapi::RenderOptionsSuite1& suite_;
    hostapi::RenderOptionsRef options_ = nullptr;
};

/// Checks a rendered frame in when the scope ends.
class RenderedFrame {
public:
    RenderedFrame(const hostapi::RenderSuite2& suite) noexcept : suite_(suite) {}
    RenderedFrame(const RenderedFrame&) = delete;
    RenderedFrame& operator=(const RenderedFrame&) = delete;
    ~RenderedFrame()
    {
        // Null means that no frame was checked out, for example because an earlier step failed and
        // the render was skipped.
        if (receipt_ != nullptr) {
            suite_.checkinFrame(receipt_);
        }
    }
    hostapi::FrameReceiptRef* out() noexcept { return &receipt_; }
    hostapi::FrameReceiptRef get() const noexcept { return receipt_; }

private:
    const hostapi::RenderSuite2& suite_;
    hostapi::FrameReceiptRef receipt_ = nullptr;
};

/// The layer's opacity at `compTime` as a fraction. The host gives it in
/// percent, as it shows it.
hostapi::Error layerOpacity(AegpSuites& suites, hostapi::LayerRef layer, const hostapi::Time& compTime,
                            double& opacity)
{
    hostapi::StreamValue value{};
    const hostapi::Error error = suites.get<hostapi::StreamSuite4>().layerStreamValue(
        effectGlobals().aegpPluginId, layer, hostapi::kStreamOpacity, &compTime, &value);
    // 50 percent becomes 0.5. NaN is tested first because std::clamp would hand it through. The
    // value starts at zero, so opacity is set even when the caller is about to see an error.
    opacity = std::isnan(value.value) ? 0.0 : std::clamp(value.value * 0.01, 0.0, 1.0);
    return error;
}

/// The sample as bytes (255 = full), scaled by the opacity.
void sampleBytes(const ObscurationSample& sample, FrameDepth depth, double opacity, std::uint8_t bytes[4]) noexcept
{
    for (int channel = 0; channel < 4; ++channel) {
        double value = 0.0;
        switch (depth) {
        case FrameDepth::Bits8:
            // Already on the byte scale, so only the opacity applies: 200 at 0.5 gives 100.
            value = sample.bits8[channel] * opacity;
            break;
        case FrameDepth::Bits16:
            // Full is 32768 here, so 16384 at full opacity gives 127.5, which truncates to 127.
            value = sample.bits16[channel] / 32768.0 * opacity * 255.0;
            break;
        case FrameDepth::Float:
            value = static_cast<double>(sample.floats[channel]) * opacity * 255.0;
            break;
        }
        bytes[channel] = truncClamped<std::uint8_t>(value);
    }
}

/// A layer the line of sight crosses: where, in the layer's own pixels.
struct LayerHit {
    bool hit;
    double x;
    double y;
};

/// Where the line of sight from the camera to the light crosses the plane
/// of a layer whose layer-to-world transform is `toWorld`.
LayerHit crossing(const CameraWithView& camera, const hostapi::Matrix4& toWorld, const double eye[3],
                  const double light[3]) noexcept
{
    double a[4];
    double b[4];
    double c[4];
    // The layer's origin and a point 5 pixels along each of its axes span its plane. All three go
    // to camera space, where the eye and the light already are.
    layerToView(0.0, 0.0, toWorld, camera.view, a);
    layerToView(5.0, 0.0, toWorld, camera.view, b);
    layerToView(0.0, 5.0, toWorld, camera.view, c);
    // segmentMeetsPlane writes just the first three components, so the w of 1 that the 4D
    // transforms below need is set here.
    double hit[4] = {0.0, 0.0, 0.0, 1.0};
    hostapi::Matrix4 toLayer{};
    // The hit is useful only if it can be carried back into layer pixels, so a transform without
    // an inverse counts as a miss as well.
    if (!segmentMeetsPlane(eye, light, a, b, c, hit) || !invertMatrix(toWorld, toLayer)) {
        return {false, 0.0, 0.0};
    }
    double world[4];
    double local[4];
    // Goes back the way layerToView came: the camera's matrix leads from camera space to the
    // world, and the inverted layer transform from there to the layer.
    transformPoint(hit, camera.camera.matrix, world);
    transformPoint(world, toLayer, local);
    return {true, local[0], local[1]};
}

/// Renders the layer's source and samples it at the crossing; `counted`
/// stays false when the crossing lies outside the rendered frame.
hostapi::Error sampleLayerAt(const PluginHost_AE_Impl& host, const hostapi::InData& in, AegpSuites& suites,
                             hostapi::LayerRef layer, const hostapi::Time& compTime, const LayerHit& at,
                             double halfSize, double threshold, std::uint8_t bytes[4], bool& counted)
{
    // Cleared before the first host call, so each early return leaves the layer uncounted.
    counted = false;
    hostapi::ItemRef item = nullptr;
    hostapi::Time layerTime{};
    const auto& layers = suites.get<hostapi::LayerSuite12>();
    if (const hostapi::Error error = layers.sourceItem(layer, &item); error != hostapi::kErrNone) {
        return error;
    }
    if (const hostapi::Error error = layers.currentLayerTime(layer, &layerTime); error != hostapi::kErrNone) {
        return error;
    }
    const auto& optionsSuite = suites.get<hostapi::RenderOptionsSuite1>();
    const auto& renderSuite = suites.get<hostapi::RenderSuite2>();
    const auto& worldSuite = suites.get<hostapi::RenderedWorldSuite3>();
    // Declared before the frame and hence destroyed after it: the frame is checked in first, then
    // the options it was rendered with are disposed.
    RenderOptions options(optionsSuite);
    hostapi::Error error = optionsSuite.newFromItem(effectGlobals().aegpPluginId, item, options.out());
    if (error == hostapi::kErrNone) {
        error = optionsSuite.setTime(options.get(), layerTime);
    }
    RenderedFrame frame(renderSuite);
    // Each step runs only if the one before succeeded, because it uses that step's result; the
    // first error falls through to the single return below.
    if (error == hostapi::kErrNone) {
        error = renderSuite.renderAndCheckoutFrame(options.get(), frame.out());
    }
    hostapi::RenderedWorldRef rendered = nullptr;
    if (error == hostapi::kErrNone) {
        error = renderSuite.receiptWorld(frame.get(), &rendered);
    }
    hostapi::World world{};
    if (error == hostapi::kErrNone) {
        error = worldSuite.fillOutEffectWorld(rendered, &world);
    }
    if (error != hostapi::kErrNone) {
        return error;
    }
    // The render is of the source item, so the layer's opacity has to be fetched separately and
    // applied to the sample.
    double opacity = 0.0;
    if (const hostapi::Error opacityError = layerOpacity(suites, layer, compTime, opacity);
        opacityError != hostapi::kErrNone) {
        return opacityError;
    }
    const FrameDepth depth = outputDepthCode(outputPixelFormat(host, world));
    // The crossing is in full-resolution layer pixels, while the rendered world follows the
    // downsampling: at a factor of 0.5, x = 300 becomes 150.
    const double x = at.x * downsampleFactor(in.downsampleX);
    const double y = at.y * downsampleFactor(in.downsampleY);
    // A crossing beside the layer's frame passes the layer by; sampling
    // would read the frame's nearest edge pixels instead.
    if (!isUsableWorld(world, depth) || !(x >= 0.0 && x < world.width && y >= 0.0 && y < world.height)) {
        return hostapi::kErrNone;
    }
    // Truncation comes after the range test, since -0.5 would otherwise become 0 and pass as
    // inside. The sampling must finish before the frame guard checks the pixels in at the end of
    // the scope.
    const ObscurationSample sample = sampleObscuration(world, depth, halfSize, std::trunc(x), std::trunc(y), threshold);
    sampleBytes(sample, depth, opacity, bytes);
    counted = true;
    return hostapi::kErrNone;
}

/// Whether a layer can hide the light: not the effect's own, video on,
/// audio-visual and 3D; its transform at the composition time when it can.
hostapi::Error obscuringLayer(AegpSuites& suites, const EffectComposition& composition, hostapi::LayerRef layer,
                              hostapi::Matrix4& toWorld, bool& candidate)
{
    const auto& layers = suites.get<hostapi::LayerSuite5>();
    // Stays false for a layer that is merely unsuitable, which is not an error; the caller skips
    // it.
    candidate = false;
    if (layer == composition.effectLayer) {
        return hostapi::kErrNone;
    }
    // The zero defaults make the chain stop by itself: a query that is skipped or fails leaves
    // threeD at 0, and the transform is never requested.
    std::uint8_t videoOn = 0;
    std::int32_t type = -1;
    std::uint8_t threeD = 0;
    hostapi::Error error = layers.isVideoReallyOn(layer, &videoOn);
    if (error == hostapi::kErrNone && videoOn != 0) {
        error = layers.objectType(layer, &type);
    }
    if (error == hostapi::kErrNone && type == hostapi::kObjectAudioVisual) {
        error = layers.is3D(layer, &threeD);
    }
    if (error == hostapi::kErrNone && threeD != 0) {
        error = layers.layerToWorld(layer, &composition.compTime, &toWorld);
        // toWorld holds the layer's transform only when this is true.
        candidate = error == hostapi::kErrNone;
    }
    return error;
}

} // namespace

bool segmentMeetsPlane(const double from[3], const double to[3], const double a[3], const double b[3],
                       const double c[3], double hit[3]) noexcept
{
    double ab[3];
    double ac[3];
    subtract(b, a, ab);
    subtract(c, a, ac);
    // The cross product of the two edges. It is not normalised, so its length grows with the
    // distance between the points.
    const double normal[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                              ab[0] * ac[1] - ab[1] * ac[0]};
    double direction[3];
    double offset[3];
    subtract(to, from, direction);
    subtract(from, a, offset);
    // Solves normal · (from + t × direction − a) = 0 for t = v / u. With from at z = 0, to at z =
    // 10 and the plane at z = 4 spanned by edges of 5, the normal is (0, 0, 25), u is 250, v is
    // 100 and t is 0.4, so the hit lies at z = 4.
    const double u = dot(normal, direction);
    const double v = -dot(normal, offset);
    // Written as a negated comparison so that a NaN from a broken transform is rejected too; it
    // also keeps the division below away from 0.
    if (!(std::fabs(u) >= kParallel)) {
        return false;
    }
    const double t = v / u;
    // 0 is the camera and 1 the light, so a plane behind the camera or beyond the light hides
    // nothing. Both ends count as hits.
    if (!(t >= 0.0 && t <= 1.0)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        hit[i] = from[i] + t * direction[i];
    }
    return true;
}

hostapi::Error measureObscuration(const PluginHost_AE_Impl& host, const hostapi::InData& in, AegpSuites& suites,
                                  std::int32_t time, const LightRecord& light, double halfSize, double threshold,
                                  Obscuration3D& result)
{
    // The neutral result: nothing hit and all light let through. A composition without layers
    // returns it unchanged.
    result = {{0, 0, 0, 0}, 1.0, 0};
    EffectComposition composition{};
    if (const hostapi::Error error = effectComposition(in, suites, time, composition);
        error != hostapi::kErrNone || composition.layerCount <= 0) {
        return error;
    }
    CameraWithView camera{};
    if (const hostapi::Error error = getLightCamera(in, suites, time, camera); error != hostapi::kErrNone) {
        return error;
    }
    // The line of sight in camera space: from the camera to the light.
    const double* position = camera.camera.matrix.m + 12;
    double eye[4];
    transformPoint(position, camera.view, eye);
    const auto& layers = suites.get<hostapi::LayerSuite5>();
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::int32_t index = 0; index < composition.layerCount; ++index) {
        hostapi::LayerRef layer = nullptr;
        if (const hostapi::Error error = layers.layerByIndex(composition.comp, index, &layer);
            error != hostapi::kErrNone) {
            return error;
        }
        bool candidate = false;
        hostapi::Matrix4 toWorld{};
        if (const hostapi::Error error = obscuringLayer(suites, composition, layer, toWorld, candidate);
            error != hostapi::kErrNone) {
            return error;
        }
        if (!candidate) {
            continue;
        }
        const LayerHit at = crossing(camera, toWorld, eye, light.view);
        if (!at.hit) {
            continue;
        }
        std::uint8_t bytes[4] = {};
        bool counted = false;
        if (const hostapi::Error error =
                sampleLayerAt(host, in, suites, layer, composition.compTime, at, halfSize, threshold, bytes, counted);
            error != hostapi::kErrNone) {
            return error;
        }
        if (!counted) {
            continue;
        }
        for (int channel = 0; channel < 4; ++channel) {
            sums[channel] += bytes[channel] / 255.0;
        }
        // Only alpha dims the light, and the layers multiply: alpha bytes 51 and 102 let through
        // 0.8 × 0.6 = 0.48.
        result.transmittance *= 1.0 - bytes[0] / 255.0;
        // A layer hit at a fully transparent pixel still counts. It leaves the transmittance alone
        // but lowers the average sample.
        ++result.count;
    }
    // Guards the division, and leaves the sample at zero when no layer was hit.
    if (result.count > 0) {
        for (int channel = 0; channel < 4; ++channel) {
            // The plain mean, so alphas of 0.2 and 0.4 give 0.3, or byte 76; unlike the
            // transmittance it does not build up with more layers.
            result.sample[channel] = truncClamped<std::uint8_t>(sums[channel] / result.count * 255.0);
        }
    }
    return hostapi::kErrNone;
}
