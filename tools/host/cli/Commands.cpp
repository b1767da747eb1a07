// The commands of orvane-host: what each takes and what its help says.
// Adding an option to a command: a row in Options.cpp (if it is new), its
// flag in the command's list here, and a field in ToolOptions.

#include "tools/host/cli/Commands.h"

#include <vector>

namespace hostcli {

namespace {

// The command table, whose rows are filled by position in the order of CommandSpec's fields, so a
// field added or moved there has to be matched in each row. Names must be unique, since the lookup
// stops at the first match. They must not start with '-', which the parser takes for an option,
// nor be "help", which it handles before searching the table. The order of the rows is the order
// in the program's help, and the order of a row's options is the order in that command's help;
// neither affects how options are parsed.
const std::vector<CommandSpec>& commands()
{
    // The texts are laid out by different rules. A '\n' in a synopsis starts a continuation line
    // that usageLine indents; for render that leaves 53 of 79 columns, and nothing wraps it
    // further. Descriptions are wrapped automatically, and only a blank line, "\n\n", separates
    // their paragraphs. Examples are printed as written after two spaces, so their continuation
    // lines carry their own six. Flags that globalFlags() lists need no entry in a row, because
    // the parser accepts them for every command. A second string beside a flag replaces the
    // option's general meaning, as --out does for each command that writes a file.
    static const std::vector<CommandSpec> table = {
        {
            "render",
            "[--preset F.qfp] [--scene S.json]\n"
            "(--background IMG | --size WxH) [--depth 8|16|32]\n"
            "[--param NAME=VALUE]... [--time SECONDS]\n"
            "[--shutter DEGREES] [--gpu on|off|auto]\n"
            "--out OUT [--png-level 0-9]",
            "render the flare over a layer into an image file",
            "Applies the effect to one layer and renders one frame, as a compositing host does: the "
            "module is loaded, an instance is set up (its flare from the preset, as from a saved project), "
            "the parameters are set, and the render command draws the flare over the layer.\n\n"
            "The image goes to OUT as PNG at 8 or 16 bits per channel, as TIFF at any depth, or as OpenEXR "
            "for 32-bit float, chosen by OUT's extension; with --out - it goes to standard output as PNG (as "
            "OpenEXR at 32 bits). A preset the flare reader cannot read whole is refused, and nothing is "
            "written. On a terminal, progress is shown on standard error; the last line says how long the "
            "whole command took.",
            {
                {"--preset"},
                {"--scene"},
                {"--background"},
                {"--size"},
                {"--depth"},
                {"--param"},
                {"--time"},
                {"--shutter"},
                {"--gpu"},
                {"--png-level"},
                {"--out", "the image to write (.png, .tif or .exr); - writes PNG (EXR at 32 bits) to standard "
                          "output"},
            },
            {
                "orvane-host render --size 1920x1080 --out flare.png",
                "orvane-host render --preset F.qfp --background plate.png --depth 16 \\\n"
                "      --param \"Light Source Location=1240,380\" --param Brightness=150 \\\n"
                "      --out flare.png",
                "orvane-host render --size 1280x720 \\\n"
                "      --scene tools/host/scenes/tracked-light.json \\\n"
                "      --param \"Location Layer=Tracker\" --time 1.5 --out - > frame.png",
            },
            &runRender,
        },
        {
            "flatten",
            "[--preset F.qfp] --out F.bin",
            "write an instance's flattened sequence data",
            "Sets up an instance (its flare from the preset, or the built-in default flare) and sends the "
            "flatten command. The output is what a host keeps in a saved project for the instance: the "
            "version word 00 01 00 06 followed by the flare in the preset format.",
            {
                {"--preset"},
                {"--out", "the file to write the flattened data to; - writes to standard output"},
            },
            {"orvane-host flatten --preset F.qfp --out F.bin"},
            &runFlatten,
        },
        {
            "info",
            "[--preset F.qfp]",
            "list a preset's elements and say whether the file is whole",
            "Lists each element of the flare: its type, position along the flare axis, brightness, "
            "scale, colour, the size of its image (for image sprites) and its name; then says whether the "
            "file was read whole, or what is damaged (exit status 1). Without --preset it lists the built-in "
            "default flare, as a new instance of the effect holds it.",
            {
                {"--preset", "the preset file to list"},
            },
            {"orvane-host info --preset F.qfp"},
            &runInfo,
        },
        {
            "save-default",
            "--out F.qfp",
            "write the built-in default flare as a preset",
            "Writes the flare a new instance of the effect holds, the built-in default flare, as a preset "
            "file that the render and info commands and the flare editor read.",
            {
                {"--out", "the preset file to write; - writes to standard output"},
            },
            {"orvane-host save-default --out default.qfp"},
            &runSaveDefault,
        },
        {
            "params",
            "[--raw]",
            "list the parameters a user can set",
            "Lists the parameters --param can set, under their groups: the name, what it takes and its "
            "default, in the parameter's own units. With --raw, the table the effect declares to the "
            "host instead, hidden parameters included.",
            {
                {"--raw"},
            },
            {"orvane-host params"},
            &runParams,
        },
        {
            "about",
            "",
            "print the effect's about text",
            "Sends the about command and prints the text the effect answers.",
            {},
            {"orvane-host about"},
            &runAbout,
        },
        {
            "edit",
            "[--preset F.qfp] [--background IMG] [--save F.qfp]",
            "open the flare editor on an instance and keep what it hands back",
            "Sets up an instance (its flare from the preset, or the built-in default flare), opens the "
            "host's main window and sends the dialog command over a frame, as a host does when the user "
            "asks for the effect's options: the flare editor runs modally over that window until OK, "
            "Cancel or its close box. When the flare it hands back differs from the one it was given, "
            "--save writes it as a preset. Needs a display.",
            {
                {"--preset"},
                {"--background", "the frame the editor shows behind the flare (default: a 320x240 gradient)"},
                {"--save"},
            },
            {
                "orvane-host edit --preset F.qfp --save edited.qfp",
                "orvane-host edit --background plate.png",
            },
            &runEdit,
        },
    };
    // Being a function-local static, the table is built once, on the first call, and lives until
    // the program ends. That is what makes it sound to return a reference here. Some help texts
    // repeat facts held in code elsewhere, such as the 320x240 gradient that edit uses as its
    // default background, and must be changed along with them.
    return table;
}

} // namespace

// Gives callers a view of the table without copying it. Pointers to its rows, such as the
// `command` that parseCommandLine returns, stay valid after the span itself is gone, because the
// rows belong to the static table and it is never modified.
std::span<const CommandSpec> commandTable()
{
    // The vector converts to a span over its elements; returning the table by value from
    // commands() instead would leave this span dangling.
    return commands();
}

} // namespace hostcli
