#include "host/GlobalCommands.h"

#include "host/abstraction/HostHandle.h"
#include "host/abstraction/HostSuites.h"
#include "host/state/EffectGlobals.h"
#include "render/gl/QFRendererGpu.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFImageConvert.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <span>

namespace {

constexpr const char* kEffectFullName = "Zarnel Orvane";
constexpr const char* kMatchName = "QVLT Custom Flare";
constexpr const char* kNotice = "Copyright 2026 Quillane. All rights reserved.";

/// Output flags the effect declares beyond its property list at global
/// set-up: custom UI, its own dialog, flattened sequence data.
constexpr std::uint32_t kGlobalSetupOutFlags =
    hostapi::kOutCustomUI | hostapi::kOutIDoDialog | hostapi::kOutSequenceDataNeedsFlattening;
constexpr std::uint32_t kGlobalSetupOutFlags2 = hostapi::kOut2UsesCamera | hostapi::kOut2UsesLights |
                                                hostapi::kOut2GroupStartCollapsedFlag |
                                                hostapi::kOut2SupportsSmartRender | hostapi::kOut2FloatColorAware;

/// A new global-data handle holding both tables; null when the host has
/// none.
hostapi::Handle newGlobalTables(const hostapi::InData& in) noexcept
{
    OwnedHandle handle(in, newHostHandle(in, kGlobalTablesBytes));
    const HandleLock lock(in, handle.get());
    if (lock.size() < kGlobalTablesBytes) {
        return nullptr;
    }
    buildScreenTable(lock.bytes().first<kScreenTableSize>());
    buildDivideTable(lock.data() + kDivideTableOffset);
    return handle.release();
}

/// The threads a renderer draws a pass with: ORVANE_RENDER_THREADS when it
/// holds a whole number from 1 to 256, else one per processor.
std::int16_t renderThreads() noexcept
{
    const char* const text = std::getenv("ORVANE_RENDER_THREADS");
    if (text == nullptr) {
        return 0;
    }
    char* end = nullptr;
    const long threads = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && threads >= 1 && threads <= 256 ? static_cast<std::int16_t>(threads) : 0;
}

void configureRenderer(QFRenderer& renderer) noexcept
{
    disableDirectPbuffer(renderer);
    setGLWindowOption(renderer, true);
    renderer.workers = renderThreads();
}

void installAllocationHooks(QFRenderer& renderer) noexcept
{
    renderer.allocHook = &engineAlloc;
    renderer.zeroAllocHook = &zeroAllocHook;
    renderer.freeHook = &engineFree;
    setAllocHook(&engineAlloc);
    setZeroAllocHook(&zeroAllocHook);
    setFreeHook(&engineFree);
}

/// Registers the effect with the composition services; the id is kept for
/// their later calls.
void registerWithHost(const hostapi::InData& in)
{
    AegpSuites suites(in);
    const auto& utility = suites.get<hostapi::UtilitySuite7>();
    hostapi::PluginId id = 0;
    throwIfHostError(utility.registerWithHost(nullptr, kMatchName, &id));
    effectGlobals().aegpPluginId = id;
}

hostapi::Error globalSetup(hostapi::InData& in, hostapi::OutData& out)
{
    EffectGlobals& globals = effectGlobals();
    configureRenderer(globals.effectRenderer);
    configureRenderer(globals.spareRenderer);
    if (out.globalData == nullptr) {
        const hostapi::Handle tables = newGlobalTables(in);
        if (tables == nullptr) {
            return hostapi::kErrOutOfMemory;
        }
        out.globalData = tables;
    }
    out.version = kEffectVersion;
    installAllocationHooks(globals.effectRenderer);
    out.flags2 |= kGlobalSetupOutFlags2;
    if (in.appId != hostapi::kAppPremierePro) {
        registerWithHost(in);
    }
    // FreeImage is not touched here: the image libraries are mapped when an
    // image is first read or written (each reader initialises FreeImage
    // first), so that a host that only renders never loads them.
    return hostapi::kErrNone;
}

} // namespace

hostapi::Error about(const hostapi::InData& in, hostapi::OutData& out) noexcept
{
    if (in.utils != nullptr && in.utils->formatText != nullptr) {
        in.utils->formatText(out.returnMessage, sizeof(out.returnMessage), "%s, v%d.%d.%d\r%s", kEffectFullName, 3,
                             0, 0, kNotice);
    }
    return hostapi::kErrNone;
}

hostapi::Error globalSetupCommand(hostapi::InData& in, hostapi::OutData& out)
{
    EffectGlobals& globals = effectGlobals();
    globals.hostMainWindow = nullptr;
    if (in.utils != nullptr && in.utils->platformData != nullptr) {
        in.utils->platformData(in.effectRef, hostapi::kPlatformMainWindow, &globals.hostMainWindow);
    }
    const hostapi::Error error = globalSetup(in, out);
    out.flags |= kGlobalSetupOutFlags;
    if (in.appId == hostapi::kAppPremierePro) {
        out.flags2 |= hostapi::kOut2NoSequenceDataClone;
    }
    return error;
}

hostapi::Error globalSetdownCommand(hostapi::InData& in, hostapi::OutData& out) noexcept
{
    EffectGlobals& globals = effectGlobals();
    {
        const std::lock_guard<std::recursive_mutex> lock(renderLock());
        globals.cachedHostFrame.release();
        globals.cachedFrameRowsDoubled = false;
    }
    // The GL layer holds a context, a pbuffer and the display: all go.
    disableGpu(globals.effectRenderer);
    disableGpu(globals.spareRenderer);
    shutdownGpu();
    if (in.globalData != nullptr) {
        disposeHostHandle(in, in.globalData);
        in.globalData = nullptr;
        out.globalData = nullptr;
    }
    return hostapi::kErrNone;
}
