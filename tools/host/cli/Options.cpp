// The options of orvane-host: how each is read and how the help describes
// it. A command lists the ones it takes (Commands.cpp).

#include "tools/host/NumberText.h"
#include "tools/host/cli/CommandLine.h"

#include <array>

namespace hostcli {

namespace {

using standin::Depth;

void storeModule(ToolOptions& options, const std::string& value)
{
    options.module = value;
}

void storePreset(ToolOptions& options, const std::string& value)
{
    options.preset = value;
}

void storeScene(ToolOptions& options, const std::string& value)
{
    options.scene = value;
}

void storeBackground(ToolOptions& options, const std::string& value)
{
    options.background = value;
}

/// One side of --size: a whole number from 1 to 16384.
bool parseSide(std::string_view text, std::int32_t& side)
{
    std::int64_t value = 0;
    if (!standin::parseWholeNumber(text, 1, 16384, value)) {
        return false;
    }
    // The range check above keeps the value at 16384 or less, so narrowing it loses nothing.
    side = static_cast<std::int32_t>(value);
    return true;
}

// Splits at the first x, so 1920x1080 gives width 1920 and height 1080.
void storeSize(ToolOptions& options, const std::string& value)
{
    const std::size_t cross = value.find('x');
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The missing x has to be tested first: npos + 1 wraps to 0, and the second substr would then
    // take the whole text as the height.
    if (cross == std::string::npos || !parseSide(std::string_view(value).substr(0, cross), width) ||
        !parseSide(std::string_view(value).substr(cross + 1), height)) {
        throw UsageError("--size takes WxH, each from 1 to 16384");
    }
    // Stored only once both sides have parsed, so a refused value leaves the earlier size as it
    // was.
    options.width = width;
    options.height = height;
}

// Compares the exact text, so "08" or "16 " is refused. The value 32 selects the float depth, not
// a 32-bit integer one.
void storeDepth(ToolOptions& options, const std::string& value)
{
    if (value == "8") {
        options.depth = Depth::Bits8;
    } else if (value == "16") {
        options.depth = Depth::Bits16;
    } else if (value == "32") {
        options.depth = Depth::Float;
    } else {
        throw UsageError("--depth takes 8, 16 or 32");
    }
}

void storeParam(ToolOptions& options, const std::string& value)
{
    // The first equals sign ends the name, so "Name=a=b" sets Name to "a=b". An empty value is let
    // through here; an empty name is not.
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw UsageError("--param takes NAME=VALUE");
    }
    // Appended, not overwritten: repeated options are kept in the order given, and so are two
    // settings of the same name.
    options.params.emplace_back(value.substr(0, equals), value.substr(equals + 1));
}

void storeTime(ToolOptions& options, const std::string& value)
{
    double seconds = 0.0;
    // Both ends are allowed, so 0 and 3600 pass. The parse comes first in the condition because
    // the range tests read what it stored.
    if (!standin::parseDecimal(value, seconds) || seconds < 0.0 || seconds > 3600.0) {
        throw UsageError("--time takes seconds from 0 to 3600");
    }
    options.time = seconds;
}

void storeShutter(ToolOptions& options, const std::string& value)
{
    double degrees = 0.0;
    // Both ends are allowed here too; 0, the default in the table below, means no motion blur.
    if (!standin::parseDecimal(value, degrees) || degrees < 0.0 || degrees > 720.0) {
        throw UsageError("--shutter takes an angle in degrees from 0 to 720");
    }
    options.shutterAngle = degrees;
}

void storeGpu(ToolOptions& options, const std::string& value)
{
    // The match is exact and in lower case, so "On" is refused. The word itself is stored, which
    // keeps "auto" distinct from the option not being given.
    if (value != "on" && value != "off" && value != "auto") {
        throw UsageError("--gpu takes on, off or auto");
    }
    options.gpu = value;
}

void storeOut(ToolOptions& options, const std::string& value)
{
    // An empty name is refused here because the commands take an empty options.out to mean that
    // --out was not given. The name "-" passes and is told apart later.
    if (value.empty()) {
        throw UsageError("--out needs a file name, or - for standard output");
    }
    options.out = value;
}

void storePngLevel(ToolOptions& options, const std::string& value)
{
    std::int64_t level = 0;
    if (!standin::parseWholeNumber(value, 0, standin::kLargestPngLevel, level)) {
        throw UsageError("--png-level takes 0 (stored) to 9 (smallest)");
    }
    // The parse has bounded the level by kLargestPngLevel, so it fits an int.
    options.pngLevel = static_cast<int>(level);
}

void storeSave(ToolOptions& options, const std::string& value)
{
    // Unlike --out, this option has no standard output form, so "-" is refused and not taken as a
    // file name.
    if (value.empty() || value == "-") {
        throw UsageError("--save needs a file name");
    }
    options.save = value;
}

// A switch without a value: the unnamed parameter is there only so that the function has the same
// signature as the other store functions in the table.
void storeRaw(ToolOptions& options, const std::string&)
{
    options.raw = true;
}

// Each entry gives the option's name, the form of its value, its help text, its default as the
// help words it, and the function that stores it. Empty braces stand for a text that does not
// apply, such as the value form of --raw. The closing true is set only for --param, the one option
// whose store function adds to a list. The array takes its size from the entries, so a new option
// needs no count changed.
const std::array kOptions{
    OptionSpec{"--module", "M.aex", "the effect module to load",
               "the module this build made, or $ORVANE_MODULE when set", &storeModule},
    OptionSpec{"--preset", "F.qfp", "a flare preset file to use as the instance's flare",
               "the built-in default flare", &storePreset},
    OptionSpec{"--scene", "S.json",
               "the composition around the effect: its camera and the layers a layer parameter can pick; "
               "README.md describes the file",
               "no camera, no layers", &storeScene},
    OptionSpec{"--background", "IMG", "the layer the effect is applied to: an image file FreeImage reads", {},
               &storeBackground},
    OptionSpec{"--size", "WxH", "render over a generated background of this size (1 to 16384 pixels a side)", {},
               &storeSize},
    OptionSpec{"--depth", "8|16|32", "bits per channel of the render; 32 is float", "8", &storeDepth},
    OptionSpec{"--param", "NAME=VALUE",
               "set a parameter as a user would (orvane-host params lists them and what they take)", {},
               &storeParam, true},
    OptionSpec{"--time", "SECONDS", "the composition time of the frame, 0 to 3600", "0", &storeTime},
    OptionSpec{"--shutter", "DEGREES",
               "motion blur over this part of a frame (0 to 720); every tile is drawn once per sub-frame", "0",
               &storeShutter},
    OptionSpec{"--gpu", "on|off|auto",
               "the path the effect draws on: on draws the radial elements on the GPU first, off never uses "
               "the GPU, auto leaves it to the effect (the CPU, and the GPU when a pass fails); with this "
               "option the effect says on standard error which path drew each pass and why",
               "auto, without the line", &storeGpu},
    OptionSpec{"--out", "OUT", "the file to write; - writes to standard output", {}, &storeOut},
    OptionSpec{"--png-level", "0-9",
               "how hard a PNG output is compressed: 0 stores, 1 is fastest, 9 makes the smallest file", "1",
               &storePngLevel},
    OptionSpec{"--save", "F.qfp", "write the flare the editor hands back to this preset file, when it changed",
               "nothing is written", &storeSave},
    OptionSpec{"--raw", {}, "list the declared table as the effect hands it to the host", {}, &storeRaw},
};

// Names here have to be spelled as in kOptions, since the two tables are linked by text alone. The
// array's size is written out and has to grow with the list.
const std::array<std::string_view, 1> kGlobalFlags{"--module"};

} // namespace

std::span<const OptionSpec> optionTable()
{
    // The span views a constant with static lifetime, so callers may keep it for the whole run.
    return kOptions;
}

std::span<const std::string_view> globalFlags()
{
    return kGlobalFlags;
}

} // namespace hostcli
