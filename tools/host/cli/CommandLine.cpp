/*
 * Turns the argument list into a chosen command with its ToolOptions, and builds the help pages
 * from the same option and command tables. parseCommandLine works in two passes: it first sorts
 * the arguments into known options, unknown flags and positionals, then finds the command, and
 * only after that checks and stores the options against it. Input it rejects leaves as a
 * UsageError, with near matches from suggestion for misspelt names. The help pages are put
 * together from option rows and paragraphs, which pass through wrapText, and from synopses and
 * examples, which keep the line breaks written in the command table.
 */
#include "tools/host/cli/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace hostcli {

namespace {

constexpr std::string_view kProgram = "orvane-host";
constexpr std::size_t kLineWidth = 79;
// Column where the meanings in an option list start; with lines of 79 characters it leaves 53 for
// the text.
constexpr std::size_t kOptionColumn = 26;

bool isHelpFlag(std::string_view argument)
{
    return argument == "--help" || argument == "-h";
}

bool looksLikeOption(std::string_view argument)
{
    // The length test keeps a lone "-" out of the options, so it counts as a positional when it
    // does not follow an option as its value.
    return argument.size() > 1 && argument.front() == '-';
}

// Matches the whole flag, case included, and points at the table's own row. parseCommandLine
// compares these addresses to notice a repeated option.
const OptionSpec* findOption(std::string_view flag)
{
    for (const OptionSpec& option : optionTable()) {
        if (option.flag == flag) {
            return &option;
        }
    }
    return nullptr;
}

const CommandSpec* findCommand(std::string_view name, std::span<const CommandSpec> commands)
{
    for (const CommandSpec& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

bool isGlobal(std::string_view flag)
{
    const auto globals = globalFlags();
    return std::find(globals.begin(), globals.end(), flag) != globals.end();
}

bool takes(const CommandSpec& command, std::string_view flag)
{
    return isGlobal(flag) || std::any_of(command.options.begin(), command.options.end(),
                                         [&](const CommandOption& option) { return option.flag == flag; });
}

/// The flags `command` takes (every flag when there is no command).
std::vector<std::string> flagsOf(const CommandSpec* command)
{
    std::vector<std::string> flags;
    for (const OptionSpec& option : optionTable()) {
        if (command == nullptr || takes(*command, option.flag)) {
            flags.emplace_back(option.flag);
        }
    }
    // The parser recognises --help before it consults the table, so it is added by hand to be
    // among the suggestions.
    flags.emplace_back("--help");
    return flags;
}

std::string lower(std::string_view text)
{
    std::string result(text);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold for bytes outside ASCII.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Counts the insertions, deletions and substitutions that turn `a` into `b`, keeping two rows of
// the table instead of the whole. "sise" to "size" costs 1; two swapped neighbours, as in "szie",
// cost 2.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // The finished row becomes `previous`, so the result is read from there after the loop.
        // With an empty `a` the loop is skipped and the first row already holds the answer, the
        // length of `b`.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace

std::string wrapText(std::string_view text, std::size_t indent)
{
    std::string result;
    std::size_t column = indent;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view word = text.substr(start, end - start);
        // `column > indent` means the line already holds a word. A 10-character word after column
        // 68 still fits (68 + 1 + 10 = 79), but after column 69 it moves down. A word too long for
        // any line is put on one of its own and runs past the margin, never split.
        if (column > indent && column + 1 + word.size() > kLineWidth) {
            result += '\n';
            result.append(indent, ' ');
            column = indent;
        } else if (column > indent) {
            result += ' ';
            ++column;
        }
        result += word;
        column += word.size();
        start = end + 1;
    }
    return result;
}

namespace {

/// Paragraphs (separated by blank lines in `text`) wrapped at the margin.
std::string paragraphs(std::string_view text)
{
    std::string result;
    std::size_t start = 0;
    // `<=` lets empty text through once, giving a single newline; the break below ends the loop
    // when the last paragraph reaches the end of the text.
    while (start <= text.size()) {
        std::size_t end = text.find("\n\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        result += wrapText(text.substr(start, end - start), 0) + "\n";
        if (end == text.size()) {
            break;
        }
        result += "\n";
        start = end + 2;
    }
    return result;
}

/// One row of an option list: the flag and its value, then its meaning
/// and default wrapped beside them.
std::string optionRow(std::string_view label, std::string_view meaning, std::string_view fallback)
{
    std::string row = "  ";
    row += label;
    // Two leading spaces and at least two before the meaning leave 22 characters for the label. A
    // label of 23 stands alone on its line, and the meaning starts on the next at the same column.
    if (row.size() + 2 > kOptionColumn) {
        row += '\n';
        row.append(kOptionColumn, ' ');
    } else {
        row.append(kOptionColumn - row.size(), ' ');
    }
    std::string text(meaning);
    if (!fallback.empty()) {
        text += " (default: ";
        text += fallback;
        text += ')';
    }
    return row + wrapText(text, kOptionColumn) + "\n";
}

std::string optionLabel(const OptionSpec& option)
{
    std::string label(option.flag);
    if (!option.value.empty()) {
        label += ' ';
        label += option.value;
    }
    if (option.repeatable) {
        label += " ...";
    }
    return label;
}

std::string globalOptionRows()
{
    std::string rows;
    for (const std::string_view flag : globalFlags()) {
        // The result is dereferenced unchecked, so each flag in globalFlags() must have a row in
        // optionTable().
        const OptionSpec& option = *findOption(flag);
        rows += optionRow(optionLabel(option), option.meaning, option.fallback);
    }
    return rows + optionRow("-h, --help", "show this help and exit", {});
}

std::string exampleRows(const std::vector<std::string_view>& examples)
{
    std::string rows;
    for (const std::string_view example : examples) {
        rows += "  ";
        rows += example;
        rows += '\n';
    }
    return rows;
}

/// The synopsis with its continuation lines indented under the first.
std::string usageLine(std::string_view head, std::string_view synopsis)
{
    std::string line = "usage: ";
    line += head;
    // Continuation lines start under the first character after the head: "usage: orvane-host
    // render" is 25 characters, so they are indented by 26. Lines are not wrapped here; the
    // synopsis has to bring its own breaks.
    const std::size_t indent = line.size() + 1;
    std::size_t start = 0;
    bool first = true;
    while (start <= synopsis.size()) {
        std::size_t end = synopsis.find('\n', start);
        if (end == std::string_view::npos) {
            end = synopsis.size();
        }
        if (first) {
            line += ' ';
        } else {
            line += '\n';
            line.append(indent, ' ');
        }
        line += synopsis.substr(start, end - start);
        first = false;
        start = end + 1;
    }
    return line + "\n";
}

std::string quotedIfSpaced(const std::string& name)
{
    return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

} // namespace

// Options may come before the command's name, so they are collected first and judged once the
// command is known. Errors about a missing or unwanted value are thrown while collecting, and
// therefore come even when help is asked for.
ParsedCommandLine parseCommandLine(std::span<const std::string> arguments, std::span<const CommandSpec> commands)
{
    ParsedCommandLine parsed;
    std::vector<std::pair<const OptionSpec*, std::string>> given;
    std::vector<std::string> unknown;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (isHelpFlag(argument)) {
            parsed.help = true;
            continue;
        }
        if (!looksLikeOption(argument)) {
            positional.push_back(argument);
            continue;
        }
        // Splits at the first '=' only, so "--param=Brightness=150" gives the flag --param and the
        // value "Brightness=150". Without '=' the substr below takes the whole argument.
        const std::size_t equals = argument.find('=');
        const std::string flag = argument.substr(0, equals);
        const OptionSpec* option = findOption(flag);
        if (option == nullptr) {
            // Kept for later, so that help can still be shown and the message can name the command
            // and suggest its flags.
            unknown.push_back(flag);
            continue;
        }
        std::string value;
        if (option->value.empty()) {
            if (equals != std::string::npos) {
                throw UsageError(flag + " takes no value");
            }
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, which lets "-" or a negative
            // number be a value; the increment keeps the loop from reading it again.
            value = arguments[++i];
        } else {
            throw UsageError(flag + " needs a value (" + std::string(option->value) + ")");
        }
        given.emplace_back(option, std::move(value));
    }

    std::size_t next = 0;
    // Only the first positional is read as the help command; "help render" then goes on to find
    // render, just as "render --help" does.
    if (next < positional.size() && positional[next] == "help") {
        parsed.help = true;
        ++next;
    }
    if (next < positional.size()) {
        parsed.command = findCommand(positional[next], commands);
        if (parsed.command == nullptr) {
            std::vector<std::string> names;
            for (const CommandSpec& command : commands) {
                names.emplace_back(command.name);
            }
            throw UsageError("unknown command " + positional[next] + suggestion(positional[next], names));
        }
        ++next;
    }
    // Returns before the options are checked or stored: with help, unknown flags are ignored and
    // `options` keeps its defaults. An unknown command has already been refused above.
    if (parsed.help) {
        return parsed;
    }
    if (parsed.command == nullptr) {
        throw UsageError(unknown.empty() ? "no command given" : "unknown option " + unknown.front());
    }
    const std::string commandName(parsed.command->name);
    // Comes before the check for stray arguments, because the value of an unknown flag lands among
    // the positionals and would otherwise be blamed instead of the flag.
    if (!unknown.empty()) {
        throw UsageError(commandName + ": unknown option " + unknown.front() +
                         suggestion(unknown.front(), flagsOf(parsed.command)));
    }
    if (next < positional.size()) {
        throw UsageError(commandName + ": unexpected argument " + positional[next]);
    }
    std::vector<const OptionSpec*> seen;
    for (const auto& [option, value] : given) {
        const std::string flag(option->flag);
        if (!takes(*parsed.command, option->flag)) {
            throw UsageError(commandName + " does not take " + flag);
        }
        // Compares table rows, not text, so "--size 1x1 --size=2x2" counts as a repeat. Repeatable
        // options are stored in the order given.
        if (!option->repeatable && std::find(seen.begin(), seen.end(), option) != seen.end()) {
            throw UsageError(flag + " is given more than once");
        }
        seen.push_back(option);
        option->store(parsed.options, value);
    }
    return parsed;
}

std::string programHelp(std::span<const CommandSpec> commands)
{
    std::string text = usageLine(kProgram, "[--module M.aex] COMMAND [OPTIONS]");
    // Seven spaces, the width of "usage: ", line this second form up with the first.
    text += "       ";
    text += kProgram;
    text += " COMMAND --help\n\n";
    text += paragraphs("The stand-in host of the Orvane lens-flare effect: it loads the effect module and sends it "
                       "the commands a compositing host sends, to render flares into image files and to inspect "
                       "presets and parameters.");
    text += "\ncommands:\n";
    for (const CommandSpec& command : commands) {
        text += optionRow(command.name, command.summary, {});
    }
    text += optionRow("help [COMMAND]", "show this help, or a command's", {});
    text += "\noptions of every command:\n" + globalOptionRows();
    std::vector<std::string_view> examples;
    // Takes just the first example of each command, so that one should be the simplest to start
    // from.
    for (const CommandSpec& command : commands) {
        if (!command.examples.empty()) {
            examples.push_back(command.examples.front());
        }
    }
    text += "\nexamples:\n" + exampleRows(examples);
    text += '\n';
    text += paragraphs("Exit status: 0 when the command succeeded, 1 when it failed (a message on standard "
                              "error says why), 2 when the command line was not understood.");
    return text;
}

std::string commandHelp(const CommandSpec& command)
{
    std::string head(kProgram);
    head += ' ';
    head += command.name;
    std::string text = usageLine(head, command.synopsis);
    text += '\n';
    text += paragraphs(command.description);
    if (!command.options.empty()) {
        text += "\noptions:\n";
        for (const CommandOption& use : command.options) {
            const OptionSpec& option = *findOption(use.flag);
            // The command's own wording replaces the table's meaning, but the default still comes
            // from the table. The flag must have a row there, as the lookup is not checked.
            text += optionRow(optionLabel(option), use.meaning.empty() ? option.meaning : use.meaning,
                              option.fallback);
        }
    }
    text += "\noptions of every command:\n" + globalOptionRows();
    if (!command.examples.empty()) {
        text += "\nexamples:\n" + exampleRows(command.examples);
    }
    return text;
}

std::vector<std::string> closestNames(std::string_view name, std::span<const std::string> candidates,
                                      std::size_t limit)
{
    const std::string wanted = lower(name);
    // An empty name would otherwise be one edit away from any one-character candidate.
    if (wanted.empty()) {
        return {};
    }
    // Within about a third of the name's length in edits; a misspelling of
    // a short name may differ in one place only.
    const std::size_t reach = std::clamp<std::size_t>(wanted.size() / 3, 1, 3);
    std::vector<std::pair<std::size_t, std::string>> ranked;
    for (const std::string& candidate : candidates) {
        const std::string folded = lower(candidate);
        const std::size_t distance = editDistance(wanted, folded);
        // A 5-letter name allows 1 edit, so "rendr" finds "render"; 6 letters allow 2, and 9 or
        // more allow 3.
        if (distance <= reach) {
            ranked.emplace_back(distance, candidate);
        } else if (wanted.size() >= 3 && folded.find(wanted) != std::string::npos) {
            // Ranks behind every match by edits. "flat" is 3 edits from "flatten", beyond its
            // reach of 1, but is contained in it and so gets rank 2.
            ranked.emplace_back(reach + 1, candidate);
        }
    }
    // A stable sort keeps candidates of equal rank in the order the caller listed them.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (auto& [distance, candidate] : ranked) {
        if (names.size() == limit) {
            break;
        }
        // Dropping duplicates after the sort keeps the best-ranked copy, and they do not use up
        // the limit.
        if (std::find(names.begin(), names.end(), candidate) == names.end()) {
            names.push_back(std::move(candidate));
        }
    }
    return names;
}

std::string suggestion(std::string_view name, std::span<const std::string> candidates)
{
    const std::vector<std::string> names = closestNames(name, candidates);
    if (names.empty()) {
        return {};
    }
    std::string text = " (did you mean ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // Joins three names as "A, B or C" and two as "A or B".
            text += i + 1 == names.size() ? " or " : ", ";
        }
        text += quotedIfSpaced(names[i]);
    }
    return text + "?)";
}

} // namespace hostcli
