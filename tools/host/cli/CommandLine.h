#pragma once

#include "tools/host/cli/ToolOptions.h"

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hostcli {

/// A command line that cannot be run as given: exit status 2, the message
/// and a hint at the help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A command that could not do its work: exit status 1 and the message.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One option: its flag, the value it takes, what it means, its default
/// and where it is stored. The same row parses the option and describes it
/// in the help.
struct OptionSpec {
    std::string_view flag;     ///< "--size"
    std::string_view value;    ///< "WxH"; empty for a switch
    std::string_view meaning;  ///< one sentence, lower case
    std::string_view fallback; ///< the default in words; empty when there is none to tell
    /// Stores the option's value (empty for a switch); throws UsageError
    /// for a value it cannot take.
    void (*store)(ToolOptions& options, const std::string& value);
    bool repeatable = false;
};

/// An option as one command takes it; `meaning` (when not empty) says what
/// it means there instead of the option's own words.
struct CommandOption {
    std::string_view flag;
    std::string_view meaning = {};
};

/// One command: its name, the options it takes, its help text and what it
/// runs.
struct CommandSpec {
    std::string_view name;
    std::string_view synopsis; ///< the options part of the usage line
    std::string_view summary;  ///< one line for the list of commands
    std::string_view description;
    std::vector<CommandOption> options;
    std::vector<std::string_view> examples;
    /// Runs the command; returns the exit status.
    int (*run)(const ToolOptions& options);
};

/// Every option of the program, global ones first.
std::span<const OptionSpec> optionTable();
/// The options every command takes (the module, help).
std::span<const std::string_view> globalFlags();

/// What a command line asks for.
struct ParsedCommandLine {
    const CommandSpec* command = nullptr; ///< null: none named
    bool help = false;                    ///< --help, -h or the help command
    ToolOptions options;
};

/// Reads `arguments` (without the program name) against `commands`. Throws
/// UsageError for an unknown command or option, a missing or bad value, an
/// option the command does not take, or a stray argument.
ParsedCommandLine parseCommandLine(std::span<const std::string> arguments, std::span<const CommandSpec> commands);

/// The program's help: usage, commands, global options, examples.
std::string programHelp(std::span<const CommandSpec> commands);
/// A command's help: usage, description, every option with its meaning and
/// default, examples.
std::string commandHelp(const CommandSpec& command);

/// `text` broken at spaces into lines of at most 79 characters, every line
/// after the first starting with `indent` spaces (the first is taken to
/// start at that column).
std::string wrapText(std::string_view text, std::size_t indent);

/// The candidates closest to `name` (ignoring case), best first: those
/// within a few edits of it, or that contain it; at most `limit`.
std::vector<std::string> closestNames(std::string_view name, std::span<const std::string> candidates,
                                      std::size_t limit = 3);
/// " (did you mean A or B?)" for the closest candidates, or "".
std::string suggestion(std::string_view name, std::span<const std::string> candidates);

} // namespace hostcli
