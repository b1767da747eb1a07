#pragma once

#include "host/api/HostParams.h"
#include "tools/host/HostSession.h"

#include <string>
#include <vector>

namespace hostcli {

/// Whether a user can set the parameter: it holds a value and the host
/// shows it somewhere (not made invisible, and not kept both out of the
/// effect controls and out of the timeline, as a fixed hidden value is).
bool userSettable(const hostapi::ParamDef& def);

/// The names of the parameters a user can set, in declaration order.
std::vector<std::string> userParamNames(const standin::HostSession& session);

/// The parameters a user can set, under their groups: name, what it takes,
/// and its default in the parameter's own units.
std::string userParamListing(standin::HostSession& session);

/// The declared table as the effect handed it over: index, id, type, name,
/// flags, UI flags and values.
std::string declaredParamTable(standin::HostSession& session);

} // namespace hostcli
