/*
 * Acquires and releases host suites by name and version, in two styles. The free functions report
 * failure through an error number and a message in the out record, while AegpSuites throws
 * HostError and holds its suites until it is destroyed.
 */
#include "host/abstraction/HostSuites.h"

#include <algorithm>
#include <cstring>

void setErrorMessage(const hostapi::InData& in, hostapi::OutData& out, std::string_view text) noexcept
{
    out.flags |= hostapi::kOutDisplayErrorMessage;
    // One byte is kept for the terminator, so longer text is cut.
    const std::size_t length = std::min(text.size(), sizeof(out.returnMessage) - 1);
    if (in.utils != nullptr && in.utils->formatText != nullptr) {
        // The text is passed as an argument, so percent signs in it are not read as formats, and
        // the precision bounds a view that need not end in a zero.
        in.utils->formatText(out.returnMessage, sizeof(out.returnMessage), "%.*s", static_cast<int>(length),
                             text.data());
        return;
    }
    std::memcpy(out.returnMessage, text.data(), length);
    out.returnMessage[length] = '\0';
}

hostapi::Error acquireSuite(const hostapi::InData& in, hostapi::OutData& out, const char* name,
                            std::int32_t version, const void** suite, const char* message) noexcept
{
    *suite = nullptr;
    if (in.basicSuite != nullptr && in.basicSuite->acquireSuite != nullptr) {
        const void* found = nullptr;
        // Success with a null suite counts as a failure too.
        if (in.basicSuite->acquireSuite(name, version, &found) == hostapi::kErrNone && found != nullptr) {
            *suite = found;
            return hostapi::kErrNone;
        }
    }
    setErrorMessage(in, out, message);
    return hostapi::kErrBadCallbackParam;
}

hostapi::Error releaseSuite(const hostapi::InData& in, hostapi::OutData& out, const char* name,
                            std::int32_t version, const char* message) noexcept
{
    if (in.basicSuite == nullptr || in.basicSuite->releaseSuite == nullptr) {
        setErrorMessage(in, out, message);
        return hostapi::kErrBadCallbackParam;
    }
    // The host's own answer is not looked at; only a missing callback is reported as an error.
    in.basicSuite->releaseSuite(name, version);
    return hostapi::kErrNone;
}

AegpSuites::~AegpSuites()
{
    // Releases in reverse order of acquisition: with three held, entries 2, 1, 0.
    for (std::size_t i = heldCount_; i-- > 0;) {
        basic_->releaseSuite(held_[i].name, held_[i].version);
    }
}

const void* AegpSuites::acquire(const char* name, std::int32_t version)
{
    // A suite already held is returned again without asking the host, so each entry needs exactly
    // one release.
    for (std::size_t i = 0; i < heldCount_; ++i) {
        if (held_[i].version == version && std::strcmp(held_[i].name, name) == 0) {
            return held_[i].suite;
        }
    }
    const void* suite = nullptr;
    // A full table is tested before the host is called, so no suite is acquired that could not be
    // recorded for release.
    if (basic_ == nullptr || basic_->acquireSuite == nullptr || heldCount_ == held_.size() ||
        basic_->acquireSuite(name, version, &suite) != hostapi::kErrNone || suite == nullptr) {
        throw HostError(hostapi::kErrBadCallbackParam);
    }
    // The name pointer is kept for the release, so it must outlive this object.
    held_[heldCount_++] = Held{name, version, suite};
    return suite;
}
