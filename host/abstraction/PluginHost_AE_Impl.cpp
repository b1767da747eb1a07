/*
 * Ties the host's suites to the lifetime of one command. The constructor acquires them where the
 * API version offers them and the destructor releases those that were obtained, with the shared
 * templates taking name and version from the suite type. Messages go to the command's output
 * record, so both records must outlive this object.
 */
#include "host/abstraction/PluginHost_AE_Impl.h"

#include "host/abstraction/HostSuites.h"

namespace {

template <class Suite>
const Suite* acquireOrNote(const hostapi::InData& in, hostapi::OutData& out, const char* message) noexcept
{
    const void* suite = nullptr;
    // The error code is dropped on purpose: a failure leaves the suite null, and callers test for
    // that.
    acquireSuite(in, out, Suite::kName, Suite::kVersion, &suite, message);
    return static_cast<const Suite*>(suite);
}

template <class Suite>
void releaseOrNote(const hostapi::InData& in, hostapi::OutData& out, const Suite* suite, const char* message) noexcept
{
    if (suite != nullptr) {
        releaseSuite(in, out, Suite::kName, Suite::kVersion, message);
    }
}

} // namespace

bool hasWorldSuite(const hostapi::InData& in) noexcept
{
    // Major and minor combine into one number: 12.12 gives 1212 and passes, 12.11 gives 1211 and
    // does not.
    return std::int64_t{in.versionMajor} * 100 + in.versionMinor > 1211;
}

PluginHost_AE_Impl::PluginHost_AE_Impl(hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                                       hostapi::World* output) noexcept
    : in_(in), out_(out), params_(params), output_(output)
{
    // On older hosts both pointers keep their null defaults, so the destructor has nothing to
    // release.
    if (hasWorldSuite(in)) {
        worldSuite_ = acquireOrNote<hostapi::WorldSuite2>(in, out, "Couldn't load kPFWorldSuite.");
        colorParamSuite_ = acquireOrNote<hostapi::ColorParamSuite1>(in, out, "Couldn't load kPFColorParamSuite.");
    }
}

PluginHost_AE_Impl::~PluginHost_AE_Impl()
{
    releaseOrNote(in_, out_, worldSuite_, "Couldn't release kPFWorldSuite.");
    releaseOrNote(in_, out_, colorParamSuite_, "Couldn't release kPFColorParamSuite.");
}

// Nothing sets a size override, so the size is the output world's, or the
// "no override" value -1 without one.
std::int32_t PluginHost_AE_Impl::width() const noexcept
{
    return output_ != nullptr ? output_->width : -1;
}

std::int32_t PluginHost_AE_Impl::height() const noexcept
{
    return output_ != nullptr ? output_->height : -1;
}
