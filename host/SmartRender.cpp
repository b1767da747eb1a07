/*
 * Answers the host's two smart-render commands. The pre-render step checks out the input layer
 * under id 0 and reports its rectangles; the render step later fetches that layer's pixels by the
 * same id, so the two ids must stay equal. Rendering gathers parameters, input and output into a
 * classic parameter array and hands it to render(). Host resources sit in scoped objects, so early
 * returns and exceptions from the suites give them back too.
 */
#include "host/SmartRender.h"

#include "host/abstraction/HostError.h"
#include "host/abstraction/HostSuites.h"
#include "host/abstraction/OutputFormat.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/frame/FrameRender.h"
#include "host/params/EffectParams.h"

#include <array>

namespace {

// Both rectangles must have area: uniting an empty {0,0,0,0} with {50,50,60,60} would give
// {0,0,60,60}, stretched to the origin.
hostapi::Rect unite(const hostapi::Rect& a, const hostapi::Rect& b) noexcept
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

/// The union of two rectangles where both have area, else the one that has.
hostapi::Rect mergeResult(const hostapi::Rect& current, const hostapi::Rect& checkout) noexcept
{
    // With {0,0,100,50} and {20,10,140,40} the result is {0,0,140,50}. When both are empty the
    // checkout's rectangle is returned.
    if (!isEmpty(current) && !isEmpty(checkout)) {
        return unite(current, checkout);
    }
    return isEmpty(current) ? checkout : current;
}

/// Parameters 1 to 48 checked out at the current time into an array the
/// render command reads (entry 0 is the input layer), checked in again when
/// the array goes.
class CheckedOutParams {
public:
    explicit CheckedOutParams(const hostapi::InData& in) noexcept : in_(in)
    {
        // Every pointer is set before the first checkout, so the array has no null entries even if
        // a checkout fails.
        for (std::int32_t index = 0; index < kParamCount; ++index) {
            pointers_[static_cast<std::size_t>(index)] = &defs_[static_cast<std::size_t>(index)];
        }
        if (in.inter.checkoutParam == nullptr) {
            error_ = hostapi::kErrBadCallbackParam;
            return;
        }
        // Stops at the first failure, so the parameters held are always the unbroken run from 1 to
        // checkedOut_. If index 5 fails, checkedOut_ stays 4 and the destructor checks in 1 to 4.
        // Index 0 is skipped because smartRender fills the input layer itself.
        for (std::int32_t index = 1; index < kParamCount && error_ == hostapi::kErrNone; ++index) {
            error_ = in.inter.checkoutParam(in.effectRef, index, in.currentTime, in.timeStep, in.timeScale,
                                            &defs_[static_cast<std::size_t>(index)]);
            if (error_ == hostapi::kErrNone) {
                checkedOut_ = index;
            }
        }
    }
    // pointers_ refers to this object's own defs_; a copy would point into the original and check
    // the same parameters in twice.
    CheckedOutParams(const CheckedOutParams&) = delete;
    CheckedOutParams& operator=(const CheckedOutParams&) = delete;
    ~CheckedOutParams()
    {
        for (std::int32_t index = 1; index <= checkedOut_; ++index) {
            if (in_.inter.checkinParam != nullptr) {
                in_.inter.checkinParam(in_.effectRef, &defs_[static_cast<std::size_t>(index)]);
            }
        }
    }

    hostapi::Error error() const noexcept { return error_; }
    hostapi::ParamDef** array() noexcept { return pointers_.data(); }
    hostapi::ParamDef& input() noexcept { return defs_[kParamInput]; }

private:
    const hostapi::InData& in_;
    std::array<hostapi::ParamDef, kParamCount> defs_{};
    std::array<hostapi::ParamDef*, kParamCount> pointers_{};
    std::int32_t checkedOut_ = 0;
    hostapi::Error error_ = hostapi::kErrNone;
};

/// A world made through the world suite, disposed when the object goes.
class OwnedWorld {
public:
    OwnedWorld(const hostapi::InData& in, const hostapi::WorldSuite2& suite) noexcept : in_(in), suite_(suite) {}
    OwnedWorld(const OwnedWorld&) = delete;
    OwnedWorld& operator=(const OwnedWorld&) = delete;
    ~OwnedWorld()
    {
        if (made_) {
            suite_.disposeWorld(in_.effectRef, &world_);
        }
    }

    void make(std::int32_t width, std::int32_t height, hostapi::PixelFormat format)
    {
        throwIfHostError(suite_.newWorld(in_.effectRef, width, height, 0, format, &world_));
        // Set only after newWorld succeeded, so a failed creation is never disposed. Call make()
        // once per object, since a second world would overwrite the first without disposing it.
        made_ = true;
    }
    hostapi::World& world() noexcept { return world_; }

private:
    const hostapi::InData& in_;
    const hostapi::WorldSuite2& suite_;
    hostapi::World world_{};
    bool made_ = false;
};

// Turns a suite that could not be acquired into a HostError with the suite's own error. The
// reference is good only while the ScopedSuite lives.
template <class Suite>
const Suite& requireSuite(const ScopedSuite<Suite>& suite)
{
    if (!suite) {
        throw HostError(suite.error());
    }
    return *suite.get();
}

/// An opaque black frame of the input's size in the output's format, for a
/// layer that has no pixels; disposed when the object goes, also when
/// making it fails half-way.
class SubstituteInput {
public:
    // A missing world suite throws before any world exists. If a later step in the body throws,
    // the members are already complete, so their destructors still dispose the world and release
    // the suites.
    SubstituteInput(const hostapi::InData& in, hostapi::OutData& out, const hostapi::World& output)
        : worldSuite_(in, out), fillSuite_(in, out), world_(in, requireSuite(worldSuite_))
    {
        hostapi::PixelFormat format = 0;
        // The format is read from the output world, so that the substitute has the same channel
        // depth as the frame rendered into.
        throwIfHostError(worldSuite_->pixelFormat(&output, &format));
        world_.make(in.width, in.height, format);
        // Alpha comes first in a host pixel, so 255 is the opacity and the three zeros are the
        // colour.
        const hostapi::Pixel8 opaqueBlack{255, 0, 0, 0};
        throwIfHostError(requireSuite(fillSuite_).fill(in.effectRef, &opaqueBlack, nullptr, &world_.world()));
    }

    const hostapi::World& world() noexcept { return world_.world(); }

private:
    // The order of these members matters: world_ is built from worldSuite_ and, being last, is
    // destroyed first, while the suite that disposes it is still held.
    ScopedSuite<hostapi::WorldSuite2> worldSuite_;
    ScopedSuite<hostapi::FillMatteSuite2> fillSuite_;
    OwnedWorld world_;
};

} // namespace

hostapi::Error smartPreRender(const hostapi::InData& in, hostapi::PreRenderExtra& extra)
{
    if (extra.input == nullptr || extra.output == nullptr || extra.callbacks == nullptr ||
        extra.callbacks->checkoutLayer == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    // Starts from the host's own request so that the fields not set below keep their values. For a
    // 1920 by 1080 layer the rectangle becomes {0,0,1920,1080}, whatever part the host asked for.
    hostapi::RenderRequest request = extra.input->outputRequest;
    request.rect = {0, 0, in.width, in.height};
    request.field = 0;
    request.preserveRgbOfZeroAlpha = 1;

    // Zeroed first, so a failing checkout that writes nothing merges only empty rectangles below;
    // its error is still returned at the end.
    hostapi::CheckoutResult checkout{};
    const hostapi::Error error = extra.callbacks->checkoutLayer(in.effectRef, kParamInput, 0, &request,
                                                                in.currentTime, in.timeStep, in.timeScale, &checkout);
    hostapi::PreRenderOutput& result = *extra.output;
    result.resultRect = mergeResult(result.resultRect, checkout.resultRect);
    result.maxResultRect = mergeResult(result.maxResultRect, checkout.maxResultRect);
    // Tells the host that the result may be larger than the rectangle it requested.
    result.flags = hostapi::kPreRenderReturnsExtraPixels;
    result.preRenderData = nullptr;
    result.deletePreRenderData = nullptr;
    return error;
}

hostapi::Error smartRender(hostapi::InData& in, hostapi::OutData& out, hostapi::SmartRenderExtra& extra)
{
    const hostapi::SmartRenderCallbacks* callbacks = extra.callbacks;
    if (callbacks == nullptr || callbacks->checkoutLayerPixels == nullptr || callbacks->checkoutOutput == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    // Declared before the substitute input and alive until this function returns, so the
    // checked-out values outlast the render call that reads them.
    CheckedOutParams params(in);
    if (params.error() != hostapi::kErrNone) {
        return params.error();
    }
    hostapi::World* input = nullptr;
    // The 0 is the checkout id given in smartPreRender, not a parameter index.
    if (const hostapi::Error error = callbacks->checkoutLayerPixels(in.effectRef, 0, &input);
        error != hostapi::kErrNone) {
        return error;
    }
    hostapi::World* output = nullptr;
    if (const hostapi::Error error = callbacks->checkoutOutput(in.effectRef, &output); error != hostapi::kErrNone) {
        return error;
    }
    // A checkout can report success and still leave no world to draw into, so the pointer is
    // tested as well as the error.
    if (output == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    // The render command reads the array this command built, whatever the
    // host's own record says about its parameters.
    hostapi::InData renderIn = in;
    renderIn.paramCount = kParamCount;
    params.input().type = hostapi::ParamType::Layer;
    if (input != nullptr && input->data != nullptr) {
        // Copies the world record only; its data pointer still refers to the host's pixels.
        params.input().u.layer.world = *input;
        return render(renderIn, out, params.array(), output);
    }
    // Needs the output world for its pixel format, which is why the output is checked out before
    // this point. It stays alive until render() has returned.
    SubstituteInput substitute(in, out, *output);
    params.input().u.layer.world = substitute.world();
    return render(renderIn, out, params.array(), output);
}
