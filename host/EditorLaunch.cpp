#include "host/EditorLaunch.h"

#include "host/abstraction/CheckedOutParam.h"
#include "host/abstraction/HostHandle.h"
#include "host/abstraction/HostSuites.h"
#include "host/abstraction/ParamArrayView.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/frame/LayerBuffer.h"
#include "host/params/EffectParams.h"
#include "host/params/RenderSettings.h"
#include "host/state/EffectGlobals.h"
#include "host/state/ORVBufferDesc.h"
#include "host/state/SequenceData.h"
#include "platform/CRand.h"

#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr const char* kNoSequenceData = "Flare invoked without globals";

constinit FlareEditorEntry installedEditor = nullptr;

/// Where the editor opens the light: "Light Source Location" as fractions
/// of the layer, and "Scale"; the centre at scale 1 for a layer of no size.
EditorLaunchOptions launchValues(const hostapi::InData& in, hostapi::ParamDef** params,
                                 const RenderSettings& settings) noexcept
{
    EditorLaunchOptions options;
    if (in.width != 0 && in.height != 0) {
        const ParamPoint location = ParamArrayView(in, params).pointValue(kParamLightLocation);
        options.locationX = static_cast<float>(location.x / in.width);
        options.locationY = static_cast<float>(location.y / in.height);
        options.scale = static_cast<float>(settings.scale);
    }
    return options;
}

/// Premiere Pro renders again only when a parameter changes: the hidden
/// "DUMMY_PARAM" gets a new random value, never the one it holds.
void touchDummyParam(const hostapi::InData& in, hostapi::ParamDef** params) noexcept
{
    const ParamArrayView view(in, params);
    const double old = view.floatValue(kParamDummy);
    double value = old;
    for (int draw = 0; draw < 8 && value == old; ++draw) {
        value = platform::CRand::next() / static_cast<double>(platform::CRand::kRandMax);
    }
    if (value == old) {
        value = old < 0.5 ? 1.0 : 0.0;
    }
    view.setFloatValue(kParamDummy, value);
}

/// A copy of the instance's flare, or null without live sequence data.
std::unique_ptr<QFFlareRecord> copyOfInstanceFlare(const hostapi::InData& in, const hostapi::OutData& out)
{
    const HandleLock sequence(in, out.sequenceData);
    SequenceFlareData* live = liveSequenceData(sequence);
    if (live == nullptr) {
        return nullptr;
    }
    attachSequenceData(effectGlobals().effectRenderer, live);
    return std::make_unique<QFFlareRecord>(live->flare);
}

/// Writes the edited flare into the sequence data the command holds now
/// (the host may have given the instance another handle meanwhile).
bool writeBackToInstance(const hostapi::InData& in, const hostapi::OutData& out, const QFFlareRecord& edited)
{
    const HandleLock sequence(in, out.sequenceData);
    SequenceFlareData* live = liveSequenceData(sequence);
    if (live == nullptr) {
        return false;
    }
    copyFlare(edited, live->flare);
    attachSequenceData(effectGlobals().effectRenderer, live);
    return true;
}

} // namespace

void setFlareEditorEntry(FlareEditorEntry entry) noexcept
{
    installedEditor = entry;
}

FlareEditorEntry flareEditorEntry() noexcept
{
    return installedEditor;
}

bool openFlareEditor(QFFlareRecord* flare, const ORVBufferDesc* frame, float x, float y, float scale,
                     void* hostWindow, bool asyncPreview)
{
    const FlareEditorEntry editor = flareEditorEntry();
    if (editor == nullptr) {
        return false;
    }
    EditorLaunchOptions options;
    options.locationX = x;
    options.locationY = y;
    options.scale = scale;
    options.hostRange16 = 1;
    bool changed = false;
    const bool result = editor(hostWindow, flare, frame, &options, &changed, asyncPreview);
    return !result && changed;
}

hostapi::Error doDialog(hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                        hostapi::World* output, void* hostWindow)
{
    const std::lock_guard<std::recursive_mutex> lock(renderLock());
    PluginHost_AE_Impl host(in, out, params, output);
    RenderSettings settings;
    readRenderSettings(host, settings);

    const bool premiere = in.appId == hostapi::kAppPremierePro;
    std::optional<CheckedOutParam> input;
    ORVBufferDesc frame;
    TempFrameBuffer fields;
    const ORVBufferDesc* editorFrame = &frame;
    if (!premiere) {
        input.emplace(in, kParamInput, in.currentTime, in.timeStep, in.timeScale);
        if (input->error() != hostapi::kErrNone) {
            return input->error();
        }
        bool bottomUp = false;
        checkoutLayerBuffer(host, input->def().u.layer.world, frame, true, bottomUp);
    } else {
        editorFrame = &cachedFrameForEditor(fields);
    }

    // The editor works on a copy: the instance's data stays untouched (and
    // unlocked) for the whole run and gets the result only at the end.
    std::unique_ptr<QFFlareRecord> working = copyOfInstanceFlare(in, out);
    if (!working) {
        setErrorMessage(in, out, kNoSequenceData);
        return hostapi::kErrInternalDamage;
    }
    const EditorLaunchOptions values = launchValues(in, params, settings);
    hostapi::Error error = hostapi::kErrNone;
    if (openFlareEditor(working.get(), editorFrame, values.locationX, values.locationY, values.scale, hostWindow,
                        true) &&
        !writeBackToInstance(in, out, *working)) {
        setErrorMessage(in, out, kNoSequenceData);
        error = hostapi::kErrInternalDamage;
    }

    out.flags |= hostapi::kOutForceRerender;
    if (premiere) {
        touchDummyParam(in, params);
        effectGlobals().skipNextParamsUIUpdate = true;
    }
    return error;
}
