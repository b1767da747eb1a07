// orvane-host flatten, info and save-default: an instance's flare as data,
// a preset's elements, the built-in default flare as a preset.

#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "tools/host/cli/Commands.h"
#include "tools/host/cli/EffectInstance.h"
#include "tools/host/cli/OutputFile.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hostcli {

namespace {

/// Bytes of the version word before the flare in flattened sequence data.
constexpr std::size_t kVersionBytes = 4;

// Commands call this before they load the effect, so a missing name or a terminal as target costs
// no work.
void requireOut(const ToolOptions& options, const char* command)
{
    if (options.out.empty()) {
        throw UsageError(std::string(command) + " needs --out (a file, or - for standard output)");
    }
    requireOutputTarget(options.out);
}

/// The instance's flattened sequence data, from the preset or the built-in
/// default flare.
std::vector<std::uint8_t> flattenedInstance(const ToolOptions& options)
{
    EffectInstance instance(options);
    instance.setUp(options);
    standin::HostSession& session = instance.session();
    check(session, session.sequenceFlatten(), "flattening");
    // The bytes are copied out before finish, because teardown ends the instance the sequence data
    // belongs to.
    std::vector<std::uint8_t> flat = session.bytesOf(session.out().sequenceData);
    instance.finish();
    // Callers cut the version word off without a test of their own and rely on this one. Exactly
    // four bytes pass and leave an empty flare behind.
    if (flat.size() < kVersionBytes) {
        throw Failure("the effect's flattened data is too short");
    }
    return flat;
}

/// Where a message about written data goes: standard output, unless the
/// data went there.
std::FILE* reportStream(const ToolOptions& options)
{
    // Keeps the message out of the data when that is piped on from standard output.
    return options.out == "-" ? stderr : stdout;
}

std::string hexColour(const QFElementColor& colour)
{
    char text[8];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", colour.r, colour.g, colour.b);
    return text;
}

/// `text` with its control bytes (and backslashes) written as \xNN (and
/// \\): a name from a file goes to a terminal as what it says, never as
/// codes the terminal would act on.
std::string printable(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes.
        // As unsigned they pass, so UTF-8 names stay readable.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Four characters and the terminator: byte 0x1B becomes \x1B.
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            shown += escaped;
        } else if (c == '\\') {
            // Doubled so that a name which really contains the text \x1B cannot be confused with
            // an escaped byte.
            shown += "\\\\";
        } else {
            shown += c;
        }
    }
    return shown;
}

void printElements(const QFFlareRecord& flare)
{
    std::printf("%3s  %-20s  %9s  %10s  %8s  %-7s  %-11s  %s\n", "#", "type", "position", "brightness", "scale",
                "colour", "image", "name");
    // Reads as many elements as the reader put in the record, which for a damaged file can be just
    // a part of the flare.
    for (std::int32_t i = 0; i < flare.count; ++i) {
        const QFElementRecord& element = flare.elements[i];
        std::string type;
        elementTypeName(element.type, type);
        const QFElementImage& image = element.image;
        // The size is shown only when pixels are present; otherwise a dash fills the column,
        // whatever the width and height fields say.
        const std::string imageSize = image.imagePixels != nullptr
                                          ? std::to_string(image.imageWidth) + "x" + std::to_string(image.imageHeight)
                                          : "-";
        std::string name = printable(elementName(element));
        if (element.visible == 0) {
            // Added after printable has run, so the mark is the tool's own text and not part of
            // the escaped name.
            name += " (hidden)";
        }
        std::printf("%3d  %-20s  %9.4f  %10.4f  %8.4f  %-7s  %-11s  %s\n", i + 1, type.c_str(),
                    static_cast<double>(element.position), static_cast<double>(element.brightness),
                    static_cast<double>(element.scale), hexColour(element.color1).c_str(), imageSize.c_str(),
                    name.c_str());
    }
}

} // namespace

int runFlatten(const ToolOptions& options)
{
    requireOut(options, "flatten");
    const std::vector<std::uint8_t> flat = flattenedInstance(options);
    // Written with the version word still in front, unlike save-default, which drops it to make a
    // preset.
    writeOutput(options.out, flat);
    std::fprintf(reportStream(options), "wrote %zu bytes of flattened sequence data -> %s\n", flat.size(),
                 outputName(options.out).c_str());
    return 0;
}

int runSaveDefault(const ToolOptions& options)
{
    requireOut(options, "save-default");
    // Only the module is passed on. A --preset among the options would otherwise replace the
    // built-in flare this command is meant to save.
    const std::vector<std::uint8_t> flat = flattenedInstance(ToolOptions{.module = options.module});
    // A view into flat, not a copy, so flat has to live until the write is done.
    const std::span<const std::uint8_t> preset = std::span(flat).subspan(kVersionBytes);
    writeOutput(options.out, preset);
    std::fprintf(reportStream(options), "wrote the built-in default flare (%zu bytes) -> %s\n", preset.size(),
                 outputName(options.out).c_str());
    return 0;
}

int runInfo(const ToolOptions& options)
{
    std::vector<std::uint8_t> bytes;
    std::string source;
    if (options.preset.empty()) {
        bytes = flattenedInstance(options);
        // Drops the version word so that both branches hand the reader the same form of data, a
        // flare as a preset file holds it.
        bytes.erase(bytes.begin(), bytes.begin() + kVersionBytes);
        source = "the built-in default flare";
    } else {
        // Uses readFileBytes and not readPreset, which throws on any damage; this command is there
        // to show what a damaged file still holds.
        bytes = readFileBytes(options.preset);
        source = options.preset;
    }
    const auto flare = std::make_unique<QFFlareRecord>();
    FlareDamageReport damage;
    readFlattenedFlare(*flare, bytes.data(), bytes.size(), false, &damage);
    // Only data that is no flare at all stops here. Other damage goes on to the element list and
    // is reported after it.
    if (!damage.whole() && damage.kept().front().kind == FlareDamageKind::NotAFlare) {
        throw Failure(source + " is not a flare preset");
    }
    std::printf("%s: %d elements, %zu bytes\n", source.c_str(), flare->count, bytes.size());
    printElements(*flare);
    if (damage.whole()) {
        std::printf("the file is whole\n");
        return 0;
    }
    std::printf("%s is damaged: %s\n", source.c_str(), describeFlareDamage(damage).c_str());
    // The elements have been printed by now; the exit code lets a script tell a damaged preset
    // from a whole one.
    return 1;
}

} // namespace hostcli
