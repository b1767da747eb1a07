// Feeds arbitrary bytes to the effect as the host would hand them over:
// the first byte picks the road, the rest is the data.
//   0: sequence data re-set-up on After Effects, then flatten and set-down;
//   1: the same on Premiere Pro (live data in the earlier layout);
//   2: the "Light Source Naming" unflatten, then print and dispose.
// Every handle the effect makes must be given back, and the flare it keeps
// must flatten.

#include "host/EntryPoint.h"
#include "host/api/EffectEvents.h"
#include "tools/host/HostSession.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

/// One effect instance for the whole run: global and parameter set-up
/// happen once.
standin::HostSession& session()
{
    static const std::unique_ptr<standin::HostSession> instance = [] {
        auto made = std::make_unique<standin::HostSession>(&EntryPointFunc);
        require(made->globalSetup() == hostapi::kErrNone);
        require(made->paramsSetup() == hostapi::kErrNone);
        return made;
    }();
    return *instance;
}

void resetup(std::span<const std::uint8_t> bytes, std::uint32_t appId)
{
    standin::HostSession& host = session();
    host.in().appId = appId;
    const std::size_t before = host.liveHandles();
    const hostapi::Error error = host.sequenceResetup(host.newHandle(bytes));
    require(error == hostapi::kErrNone || error == hostapi::kErrInternalDamage);
    if (error == hostapi::kErrNone) {
        require(host.bytesOf(host.in().sequenceData).size() == 0x4800);
        require(host.sequenceFlatten() == hostapi::kErrNone);
    }
    require(host.sequenceSetdown() == hostapi::kErrNone);
    require(host.in().sequenceData == nullptr);
    // A rejected handle stays the host's until set-down disposes it.
    require(host.liveHandles() == before);
}

void unflatten(std::span<const std::uint8_t> bytes)
{
    standin::HostSession& host = session();
    const std::size_t before = host.liveHandles();
    hostapi::Handle block = nullptr;
    hostapi::ArbitraryExtra extra{};
    extra.function = hostapi::ArbitraryFunction::Unflatten;
    extra.refcon = reinterpret_cast<void*>(std::uintptr_t{0xCAFEBABE});
    extra.u.unflatten = {static_cast<std::uint32_t>(bytes.size()), bytes.data(), &block};
    require(host.arbitrary(extra) == hostapi::kErrNone);
    if (block == nullptr) {
        require(bytes.size() != 72);
        return;
    }
    std::vector<char> printed(864);
    extra = {};
    extra.function = hostapi::ArbitraryFunction::Print;
    extra.refcon = reinterpret_cast<void*>(std::uintptr_t{0xCAFEBABE});
    extra.u.print = {0, block, static_cast<std::uint32_t>(printed.size()), printed.data()};
    require(host.arbitrary(extra) == hostapi::kErrNone);
    // Version, line break, at most 63 name characters, line break.
    require(std::string(printed.data()).size() <= 11 + 1 + 63 + 1);
    extra = {};
    extra.function = hostapi::ArbitraryFunction::Dispose;
    extra.refcon = reinterpret_cast<void*>(std::uintptr_t{0xCAFEBABE});
    extra.u.dispose.data = block;
    require(host.arbitrary(extra) == hostapi::kErrNone);
    require(host.liveHandles() == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        resetup(bytes, hostapi::kAppAfterEffects);
        break;
    case 1:
        resetup(bytes, hostapi::kAppPremierePro);
        break;
    default:
        unflatten(bytes);
        break;
    }
    return 0;
}
