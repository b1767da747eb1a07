#pragma once

#include "tools/host/EffectModule.h"
#include "tools/host/HostSession.h"
#include "tools/host/cli/ToolOptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hostcli {

/// Throws Failure naming `what` and the effect's error (and its message)
/// when `error` is not 0.
void check(standin::HostSession& session, hostapi::Error error, const std::string& what);

/// The bytes of the regular file `path` (at most the size a preset may
/// have; a pipe or a device is refused at once).
/// Throws Failure naming the reason when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

/// The bytes of the preset file `path`, checked whole: a file that is not a
/// flare preset, or that the flare reader could not read whole, is refused
/// with a Failure naming the damage (the effect itself would take what it
/// can read, as it does from a damaged project).
std::vector<std::uint8_t> readPreset(const std::string& path);

/// The effect module loaded and one instance of it, set up as a host does
/// for a new instance or for one whose flare comes from a preset (as from a
/// saved project).
class EffectInstance {
public:
    /// Loads the module; throws Failure when it cannot.
    explicit EffectInstance(const ToolOptions& options);

    standin::HostSession& session() { return *session_; }
    const standin::PropertyList& properties() const { return module_->properties(); }

    /// Global and parameter set-up.
    void declareParams();
    /// declareParams, then sequence set-up, or re-set-up from the preset.
    void setUp(const ToolOptions& options);
    /// Tears the instance down; the effect must give back every handle.
    void finish();

private:
    std::unique_ptr<standin::EffectModule> module_;
    std::unique_ptr<standin::HostSession> session_;
};

} // namespace hostcli
