#pragma once

#include "tools/host/cli/CommandLine.h"

#include <span>

namespace hostcli {

/// The commands of orvane-host, in the order the help lists them.
std::span<const CommandSpec> commandTable();

int runRender(const ToolOptions& options);
int runFlatten(const ToolOptions& options);
int runInfo(const ToolOptions& options);
int runSaveDefault(const ToolOptions& options);
int runParams(const ToolOptions& options);
int runAbout(const ToolOptions& options);
int runEdit(const ToolOptions& options);

} // namespace hostcli
