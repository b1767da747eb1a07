// Include circle with Composition, PanelHost: context-free suite callbacks reach the session.
#pragma once

#include "host/api/EffectEvents.h"
#include "host/api/HostCommands.h"
#include "host/api/HostRecords.h"
#include "host/api/SmartRender.h"
#include "tools/host/Composition.h"
#include "tools/host/Frame.h"
#include "tools/host/PanelHost.h"
#include "tools/host/Scene.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace standin {

/// Who the host says it is.
struct SessionOptions {
    std::uint32_t appId = hostapi::kAppAfterEffects;
    std::int32_t versionMajor = 13; ///< host API 13.28: worlds report their format
    std::int32_t versionMinor = 28;
};

/// The largest magnitude a point's coordinate (pixels) or an angle
/// (degrees) set from text may have: well inside what the host's 16.16
/// fixed values hold.
inline constexpr double kLargestPointOrAngle = 30000.0;

/// A parameter UI change the effect asked for.
struct UIUpdate {
    std::int32_t index;
    hostapi::ParamDef def;
};

/// A host for one effect instance: it owns the records, handles, worlds,
/// parameter values, suites and the composition, and sends the effect its
/// commands as a host does. Only one session exists at a time (the host's
/// C callbacks find it as the active session).
class HostSession {
public:
    explicit HostSession(hostapi::EntryPointFunction entry, SessionOptions options = {});
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;
    /// Tears down (as teardown()) and frees whatever the effect left.
    ~HostSession();

    // ---- Commands -----------------------------------------------------------

    /// Sends a command with the session's records.
    hostapi::Error send(hostapi::Command command, hostapi::ParamDef** params = nullptr,
                        hostapi::World* output = nullptr, void* extra = nullptr);
    /// The about text, with the line break the effect sends as '\r'.
    hostapi::Error about(std::string& text);
    hostapi::Error globalSetup();
    hostapi::Error globalSetdown();
    /// Declares the parameters; their defaults become the current values
    /// (a point's default, a percentage of the layer's size, becomes pixels
    /// of the layer each render is given, until a value is set).
    hostapi::Error paramsSetup();
    hostapi::Error sequenceSetup();
    /// Re-set-up from `handle`, which the session then owns as the
    /// instance's data (as it does data it read from a saved project).
    hostapi::Error sequenceResetup(hostapi::Handle handle);
    /// Re-set-up from a preset file's bytes: 00 01 00 06 and the bytes.
    hostapi::Error sequenceResetupFromPreset(std::span<const std::uint8_t> preset);
    hostapi::Error sequenceFlatten();
    hostapi::Error sequenceSetdown();
    hostapi::Error userChangedParam(std::int32_t index);
    hostapi::Error updateParamsUI();
    hostapi::Error arbitrary(hostapi::ArbitraryExtra& extra);
    /// An event of the effect's custom controls, with the current values.
    hostapi::Error event(hostapi::EventExtra& extra);
    /// The render command over `input` (null: an empty layer) into `output`.
    hostapi::Error render(Frame* input, Frame& output);
    /// Smart pre-render, then smart render, as a host that supports it.
    hostapi::Error smartRender(Frame* input, Frame& output);
    /// The dialog command (the flare editor) over `input` as the current
    /// frame (null: an empty layer).
    hostapi::Error doDialog(Frame* input);
    /// Arbitrary-data dispose of the parameter values, then sequence and
    /// global set-down; afterwards the effect holds nothing of the host's.
    void teardown();

    // ---- Parameters ---------------------------------------------------------

    /// The definitions in the order the effect declared them.
    const std::vector<hostapi::ParamDef>& declared() const noexcept { return declared_; }
    /// The current value of host parameter `index` (0: the input layer).
    hostapi::ParamDef& value(std::int32_t index);
    /// The host index of the parameter called `name`, or -1.
    std::int32_t indexOf(const std::string& name) const noexcept;
    /// Sets a parameter from text as a user would: numbers (as
    /// parseDecimal reads them), "on"/"off", popup choices by name or
    /// number, "#RRGGBB" or "r,g,b", "x,y", a layer of the scene or "none",
    /// the light name. False with `error`, which states the range a number
    /// out of it must keep to.
    bool setValue(const std::string& name, const std::string& text, std::string& error);

    // ---- Data ---------------------------------------------------------------

    hostapi::Handle newHandle(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> bytesOf(hostapi::Handle handle) const;
    std::size_t liveHandles() const noexcept { return handles_.size(); }
    std::size_t liveEffectWorlds() const noexcept { return effectWorlds_.size(); }
    int outstandingCheckouts() const noexcept { return outstandingCheckouts_; }
    /// Render options and rendered layer frames the effect still holds.
    int outstandingRenders() const noexcept { return composition_.outstandingRenders(); }

    hostapi::InData& in() noexcept { return in_; }
    hostapi::OutData& out() noexcept { return out_; }
    Scene& scene() noexcept { return scene_; }
    Composition& composition() noexcept { return composition_; }
    /// The effect time of the next command; the composition is made to
    /// last at least a frame longer.
    void setTime(double seconds) noexcept;

    // ---- Recording and failure injection --------------------------------------

    std::vector<UIUpdate> uiUpdates;
    std::vector<std::pair<std::int32_t, std::int32_t>> progressReports;
    /// What the host answers a progress report; null: always 0.
    std::function<hostapi::Error(std::int32_t done, std::int32_t total)> progressAnswer;
    /// True refuses a new handle of that size.
    std::function<bool(std::uint64_t size)> refuseHandle;
    /// What the host answers a parameter declaration; null: always 0.
    std::function<hostapi::Error(const hostapi::ParamDef& def)> addParamAnswer;
    /// Suites the host pretends not to have.
    std::set<std::string> missingSuites;
    std::string registeredMatchName;
    /// The effect-controls panel and the host's main window.
    PanelHost panel;
    /// The render request of the last smart pre-render checkout.
    hostapi::RenderRequest lastPreRenderRequest{};

    // The host's C callbacks, reached through the active session.
    static HostSession& active();
    hostapi::Handle callbackNewHandle(std::uint64_t size);
    void* callbackLockHandle(hostapi::Handle handle) noexcept;
    void callbackUnlockHandle(hostapi::Handle handle) noexcept;
    void callbackDisposeHandle(hostapi::Handle handle) noexcept;
    std::uint64_t callbackHandleSize(hostapi::Handle handle) const noexcept;
    hostapi::Error callbackCheckout(std::int32_t index, hostapi::ParamDef* out);
    hostapi::Error callbackCheckin() noexcept;
    hostapi::Error callbackAddParam(std::int32_t index, const hostapi::ParamDef* def);
    hostapi::Error callbackProgress(std::int32_t done, std::int32_t total);
    hostapi::Error callbackAcquireSuite(const char* name, std::int32_t version, const void** suite);
    hostapi::Error callbackNewWorld(std::int32_t width, std::int32_t height, hostapi::PixelFormat format,
                                    hostapi::World* out);
    hostapi::Error callbackDisposeWorld(hostapi::World* world) noexcept;
    hostapi::Error callbackUpdateParamUI(std::int32_t index, const hostapi::ParamDef* def);
    hostapi::Error callbackRegister(const char* matchName, hostapi::PluginId* id);
    hostapi::Error callbackCheckoutLayer(const hostapi::RenderRequest* request, hostapi::CheckoutResult* out);
    hostapi::Error callbackLayerPixels(hostapi::World** out) noexcept;
    hostapi::Error callbackOutput(hostapi::World** out) noexcept;

private:
    void prepareRender(Frame* input, Frame& output);
    void placeDefaultPoints();
    hostapi::World layerWorld(std::int32_t layerId);
    hostapi::Error disposeArbitrary(const hostapi::ParamDef& def, hostapi::Handle handle);
    hostapi::Error disposeArbitraryValues();
    std::vector<hostapi::ParamDef*> paramPointers();

    hostapi::EntryPointFunction entry_;
    SessionOptions options_;
    hostapi::InData in_{};
    hostapi::OutData out_{};
    Scene scene_;
    Composition composition_;
    std::map<hostapi::Handle, std::unique_ptr<hostapi::HandleBlock>> handles_;
    std::vector<hostapi::ParamDef> declared_;
    std::vector<hostapi::ParamDef> values_;
    /// Point parameters still at their default.
    std::set<std::int32_t> pointsAtDefault_;
    std::map<const Frame*, std::unique_ptr<Frame>> effectWorlds_;
    Depth renderDepth_ = Depth::Bits8;
    Frame* renderInput_ = nullptr;
    Frame* renderOutput_ = nullptr;
    int outstandingCheckouts_ = 0;
    bool tornDown_ = false;
};

} // namespace standin
