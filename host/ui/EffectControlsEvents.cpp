#include "host/ui/EffectControlsEvents.h"

#include "host/abstraction/HostSuites.h"
#include "host/abstraction/PluginContext_AE.h"
#include "host/params/EffectParams.h"
#include "host/params/LightNameData.h"
#include "host/ui/AETextField.h"
#include "host/ui/LightNameDialog.h"
#include "host/ui/WindowContext_AE.h"

#include <string>

namespace {

/// The grey of the panel when the host gives no colour.
constexpr std::uint32_t kPanelGrey = 0x585858;

/// Host API versions after this one know the panel's own colour.
constexpr std::int32_t kPanelColourApi = 1213;

/// The largest control area drawn, and how far from the panel's origin it
/// may lie: the toolkit measures in 32-bit coordinates and must not be
/// handed edges whose differences overflow.
constexpr std::int64_t kLargestArea = 16384;
constexpr std::int64_t kFarthestEdge = std::int64_t{1} << 20;

bool isDrawableArea(const hostapi::Rect& area) noexcept
{
    const auto within = [](std::int32_t v) { return v >= -kFarthestEdge && v <= kFarthestEdge; };
    const std::int64_t width = std::int64_t{area.right} - area.left;
    const std::int64_t height = std::int64_t{area.bottom} - area.top;
    return within(area.left) && within(area.top) && within(area.right) && within(area.bottom) && width > 0 &&
           height > 0 && width <= kLargestArea && height <= kLargestArea;
}

std::int32_t apiVersion(const hostapi::InData& in) noexcept
{
    return in.versionMajor * 100 + in.versionMinor;
}

/// The 8-bit colour 0xRRGGBB of a 16-bit host colour (each channel's high
/// byte).
std::uint32_t packed(const hostapi::AppColor& colour) noexcept
{
    return (std::uint32_t{static_cast<std::uint8_t>(colour.red >> 8)} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(colour.green >> 8)} << 8) |
           static_cast<std::uint8_t>(colour.blue >> 8);
}

/// The panel's background: the host's colour, or grey on Premiere Pro and
/// when the application suite is missing (then also the error to return).
std::uint32_t panelBackground(const hostapi::InData& in, hostapi::OutData& out, hostapi::Error& error)
{
    if (in.appId == hostapi::kAppPremierePro) {
        return kPanelGrey;
    }
    const ScopedSuite<hostapi::AppSuite6> app(in, out, "Failed to acquire PFAppSuite.", "Failed to release PFAppSuite.");
    if (!app) {
        error = app.error();
        return kPanelGrey;
    }
    hostapi::AppColor colour{0x5858, 0x5858, 0x5858};
    const hostapi::Error asked = apiVersion(in) > kPanelColourApi
                                     ? app->appColor(hostapi::kAppColorPanelBackground, &colour)
                                     : app->backgroundColor(&colour);
    return asked == hostapi::kErrNone ? packed(colour) : kPanelGrey;
}

hostapi::Handle lightNameHandle(hostapi::ParamDef** params) noexcept
{
    if (params == nullptr || params[kParamLightNaming] == nullptr ||
        params[kParamLightNaming]->type != hostapi::ParamType::ArbitraryData) {
        return nullptr;
    }
    return params[kParamLightNaming]->u.arbitrary.value;
}

void* hostMainWindow(const hostapi::InData& in) noexcept
{
    void* window = nullptr;
    if (in.utils != nullptr && in.utils->platformData != nullptr &&
        in.utils->platformData(in.effectRef, hostapi::kPlatformMainWindow, &window) != hostapi::kErrNone) {
        window = nullptr;
    }
    return window;
}

/// Clears what the process-wide field took from one event, however the
/// event ends.
class FieldEvent {
public:
    FieldEvent(AETextField& field, PluginContext_AE& context, WindowContext_AE& window) : field_(field)
    {
        field_.setPluginContext(&context);
        field_.setWindowContext(&window);
    }
    FieldEvent(const FieldEvent&) = delete;
    FieldEvent& operator=(const FieldEvent&) = delete;
    ~FieldEvent()
    {
        field_.clearWindowContext();
        field_.setPluginContext(nullptr);
    }

private:
    AETextField& field_;
};

} // namespace

hostapi::Error handleEvent(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                           hostapi::World* output, hostapi::EventExtra& event)
{
    if (event.eventType == hostapi::kEventClick) {
        return handleClick(in, out, params, output, event);
    }
    if (event.eventType == hostapi::kEventDraw && event.paramIndex == kParamLightNaming) {
        return handleLightNameUIEvent(in, out, params, output, event);
    }
    return hostapi::kErrNone;
}

hostapi::Error handleClick(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                           hostapi::World*, hostapi::EventExtra& event)
{
    if (event.windowType != hostapi::kWindowEffectControls || event.area != hostapi::kAreaControl) {
        return hostapi::kErrNone;
    }
    if (event.paramIndex == kParamLightNaming) {
        editLightName(in, out, params);
    }
    const ScopedSuite<hostapi::AppSuite6> app(in, out, "Failed to acquire PFAppSuite4.", "Failed to release PFAppSuite4.");
    if (app) {
        app->invalidateRect(event.context, nullptr);
    }
    event.outFlags = hostapi::kEventHandled;
    if (in.appId == hostapi::kAppPremierePro) {
        event.outFlags |= hostapi::kEventUpdateNow;
        out.flags |= hostapi::kOutRefreshUI;
    } else {
        event.outFlags |= hostapi::kEventAlwaysUpdate | hostapi::kEventUpdateNow;
    }
    return app.error();
}

bool editLightName(const hostapi::InData& in, hostapi::OutData&, hostapi::ParamDef** params)
{
    const hostapi::Handle block = lightNameHandle(params);
    std::string name = lightNameOf(in, block).value_or("??");
    if (!runLightNameDialog(hostMainWindow(in), name)) {
        return false;
    }
    // A value that is not the parameter's block is left as it is, and then
    // nothing has changed.
    if (!storeLightName(in, block, name)) {
        return false;
    }
    params[kParamLightNaming]->changeFlags |= hostapi::kChangeValue;
    return true;
}

hostapi::Error handleLightNameUIEvent(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                                      hostapi::World* output, hostapi::EventExtra& event)
{
    hostapi::Error error = hostapi::kErrNone;
    const std::uint32_t background = panelBackground(in, out, error);
    AETextField* const field = lightNameField(event.paramIndex);
    if (field == nullptr || !isDrawableArea(event.frame)) {
        return error;
    }
    try {
        PluginContext_AE context(in, out, params, output, event);
        WindowContext_AE window;
        const FieldEvent scope(*field, context, window);
        const hostapi::Rect& area = event.frame;
        field->setFrame(Rect{area.left, area.top, area.right, area.bottom});
        field->setBackgroundColour(background);
        field->redrawNow();
        event.outFlags |= hostapi::kEventHandled;
    } catch (...) {
        // A failed draw is silent: the host draws the controls again.
    }
    return error;
}
