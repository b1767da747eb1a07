/*
 * Builds progress objects whose callback recovers the host record from a plain pointer and answers
 * 0 when the host has no progress function.
 */
#include "host/frame/EngineProgress.h"

namespace {

std::int32_t reportToHost(void* host, std::int32_t done, std::int32_t total) noexcept
{
    const auto* in = static_cast<const hostapi::InData*>(host);
    return in->inter.progress != nullptr ? in->inter.progress(in->effectRef, done, total) : 0;
}

} // namespace

HostProgress hostProgress(const hostapi::InData& in, std::int32_t base, std::int32_t total) noexcept
{
    HostProgress progress;
    progress.base = base;
    progress.total = total;
    // Only borrowed: `in` must outlive the progress object.
    progress.host = const_cast<hostapi::InData*>(&in);
    progress.callback = &reportToHost;
    return progress;
}
