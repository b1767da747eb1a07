// orvane-host: the stand-in host. Loads the effect module and drives its
// commands as a compositing host does. `orvane-host --help` lists the
// commands, `orvane-host COMMAND --help` explains one; the commands and
// their options are tables in cli/Commands.cpp and cli/Options.cpp.

#include "tools/host/cli/Commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

/// Where a user whose command line was not understood finds help: the
/// help of the command named, or the program's.
std::string helpHint(const std::vector<std::string>& arguments, std::span<const hostcli::CommandSpec> commands)
{
    for (const std::string& argument : arguments) {
        for (const hostcli::CommandSpec& command : commands) {
            if (argument == command.name) {
                return "orvane-host " + argument + " --help";
            }
        }
    }
    return "orvane-host --help";
}

/// Runs the command `arguments` name; returns the exit status.
int runCommandLine(const std::vector<std::string>& arguments)
{
    const auto commands = hostcli::commandTable();
    try {
        const hostcli::ParsedCommandLine parsed = hostcli::parseCommandLine(arguments, commands);
        if (parsed.help) {
            const std::string help = parsed.command != nullptr ? hostcli::commandHelp(*parsed.command)
                                                               : hostcli::programHelp(commands);
            std::fputs(help.c_str(), stdout);
            return 0;
        }
        return parsed.command->run(parsed.options);
    } catch (const hostcli::UsageError& error) {
        std::fprintf(stderr, "orvane-host: %s\nrun '%s' for the commands and their options\n", error.what(),
                     helpHint(arguments, commands).c_str());
        return kExitUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvane-host: %s\n", error.what());
        return kExitFailure;
    }
}

/// Whether everything the command printed reached standard output. A
/// listing or report written to a full disk or a closed descriptor is
/// lost, and its command has not done its work.
bool standardOutputWritten(int& reason)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    reason = errno;
    return flushed && std::ferror(stdout) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Standard output carries what a command is for (listings, reports, an
    // image with --out -): the effect's log lines go to standard error,
    // unless the caller chose otherwise.
    ::setenv("ORVANE_LOG", "stderr", 0);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = runCommandLine(arguments);
    int reason = 0;
    if (!standardOutputWritten(reason)) {
        std::fprintf(stderr, "orvane-host: cannot write to standard output%s%s\n", reason != 0 ? ": " : "",
                     reason != 0 ? std::strerror(reason) : "");
        return status == 0 ? kExitFailure : status;
    }
    return status;
}
