/*
 * Acquires the four drawing suites as a unit and releases them again. A null pointer in
 * DrawbotSuites means "not held", and both the roll-back after a failed acquisition and the normal
 * release rely on it to skip suites.
 */
#include "host/abstraction/DrawbotSuites.h"

#include "host/abstraction/HostSuites.h"

namespace {

// On failure `suite` becomes null, which marks it as not held.
template <class Suite>
hostapi::Error acquireOne(const hostapi::InData& in, hostapi::OutData& out, const Suite*& suite) noexcept
{
    const void* found = nullptr;
    const hostapi::Error error = acquireSuite(in, out, Suite::kName, Suite::kVersion, &found);
    suite = static_cast<const Suite*>(found);
    return error;
}

// Leaves `result` alone on success, so an earlier failure survives later releases. Clearing the
// pointer makes a second release do nothing.
template <class Suite>
void releaseOne(const hostapi::InData& in, hostapi::OutData& out, const Suite*& suite, hostapi::Error& result) noexcept
{
    if (suite == nullptr) {
        return;
    }
    if (const hostapi::Error error = releaseSuite(in, out, Suite::kName, Suite::kVersion);
        error != hostapi::kErrNone) {
        result = error;
    }
    suite = nullptr;
}

} // namespace

hostapi::Error acquireDrawbotSuites(const hostapi::InData& in, hostapi::OutData& out, DrawbotSuites& suites) noexcept
{
    // Earlier pointers are overwritten without a release, so pass a record that holds nothing.
    suites = DrawbotSuites{};
    hostapi::Error error = acquireOne(in, out, suites.draw);
    if (error == hostapi::kErrNone) {
        error = acquireOne(in, out, suites.supplier);
    }
    if (error == hostapi::kErrNone) {
        error = acquireOne(in, out, suites.surface);
    }
    if (error == hostapi::kErrNone) {
        error = acquireOne(in, out, suites.path);
    }
    if (error != hostapi::kErrNone) {
        // A host counts what it hands out: what was had is given back.
        DrawbotSuites partial = suites;
        // If the surface suite fails, draw and supplier are released while the null surface and
        // path are skipped. Release errors go to `ignored` so that the acquisition error is the
        // one returned.
        hostapi::Error ignored = hostapi::kErrNone;
        releaseOne(in, out, partial.draw, ignored);
        releaseOne(in, out, partial.supplier, ignored);
        releaseOne(in, out, partial.surface, ignored);
        releaseOne(in, out, partial.path, ignored);
        suites = DrawbotSuites{};
        // Written last, because a failing release above would have replaced the message with its
        // own.
        setErrorMessage(in, out, kAcquireSuiteFailed);
    }
    return error;
}

hostapi::Error releaseDrawbotSuites(const hostapi::InData& in, hostapi::OutData& out, DrawbotSuites& suites) noexcept
{
    // A failed release does not stop the ones after it.
    hostapi::Error result = hostapi::kErrNone;
    releaseOne(in, out, suites.draw, result);
    releaseOne(in, out, suites.supplier, result);
    releaseOne(in, out, suites.surface, result);
    releaseOne(in, out, suites.path, result);
    return result;
}
