/*
 * Loads an effect module, runs one instance of it through its set-up calls, and turns a call that
 * fails into a thrown Failure. The constructor only loads the module and opens a session on its
 * entry point; setUp then runs global, parameter and sequence set-up in that order, and finish
 * ends the instance. A preset is decoded here first, so damaged bytes stop before they reach the
 * effect.
 */
#include "tools/host/cli/EffectInstance.h"

#include "flare/FlareReader.h"
#include "host/api/HostFlags.h"
#include "platform/RegularFile.h"
#include "tools/host/cli/CommandLine.h"

#include <cstdio>

namespace hostcli {

namespace {

/// Largest preset file read (a flare with a hundred large sprites stays far
/// below it).
constexpr std::uint64_t kLargestPreset = std::uint64_t{512} << 20;

std::string describeError(standin::HostSession& session, hostapi::Error error)
{
    std::string text = "error " + std::to_string(error);
    // The text is added only when the effect both raised the display flag and left a message, so
    // error 4 reads "error 4" or "error 4: " and the message.
    if ((session.out().flags & hostapi::kOutDisplayErrorMessage) != 0 && session.out().returnMessage[0] != '\0') {
        text += ": ";
        text += session.out().returnMessage;
    }
    return text;
}

} // namespace

void check(standin::HostSession& session, hostapi::Error error, const std::string& what)
{
    if (error != hostapi::kErrNone) {
        throw Failure(what + " failed with " + describeError(session, error));
    }
}

std::vector<std::uint8_t> readFileBytes(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!platform::readRegularFile(path, kLargestPreset, bytes, error)) {
        throw Failure(error);
    }
    return bytes;
}

std::vector<std::uint8_t> readPreset(const std::string& path)
{
    std::vector<std::uint8_t> bytes = readFileBytes(path);
    // The flare is decoded only to fill the damage report and is then dropped; the caller gets the
    // file's own bytes.
    const auto flare = std::make_unique<QFFlareRecord>();
    FlareDamageReport damage;
    readFlattenedFlare(*flare, bytes.data(), bytes.size(), false, &damage);
    if (!damage.whole()) {
        if (damage.kept().front().kind == FlareDamageKind::NotAFlare) {
            throw Failure(path + " is not a flare preset");
        }
        throw Failure(path + " is damaged: " + describeFlareDamage(damage));
    }
    return bytes;
}

EffectInstance::EffectInstance(const ToolOptions& options)
{
    std::string error;
    module_ = standin::EffectModule::load(options.module, error);
    if (module_ == nullptr) {
        throw Failure(error);
    }
    // The session works through the module's entry point, so the module is loaded first. The
    // header declares module_ before session_, which makes the session go first on destruction.
    session_ = std::make_unique<standin::HostSession>(module_->entryPoint());
}

void EffectInstance::declareParams()
{
    check(*session_, session_->globalSetup(), "global set-up");
    check(*session_, session_->paramsSetup(), "parameter set-up");
}

void EffectInstance::setUp(const ToolOptions& options)
{
    declareParams();
    if (options.preset.empty()) {
        check(*session_, session_->sequenceSetup(), "sequence set-up");
    } else {
        check(*session_, session_->sequenceResetupFromPreset(readPreset(options.preset)),
              "reading the preset " + options.preset);
    }
}

void EffectInstance::finish()
{
    session_->teardown();
    // Counted after teardown, so handles released there are not reported. Leftovers give a
    // warning, not a Failure.
    if (session_->liveHandles() != 0) {
        std::fprintf(stderr, "orvane-host: the effect left %zu handles behind\n", session_->liveHandles());
    }
}

} // namespace hostcli
