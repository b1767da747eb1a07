/*
 * Turns the parameter table an effect declared into text, in one form for users and one that stays
 * close to the raw declaration. The user's listing filters the table through userSettable and
 * words each range and default in the units a user types, while the declared table shows every
 * entry with its flags. Both walk session.declared() in order, so the set-up that declares the
 * parameters has to come first. A data parameter's default is the one value the effect itself is
 * asked to print.
 */
#include "tools/host/cli/ParamListing.h"

#include "host/api/EffectEvents.h"
#include "host/api/HostFlags.h"
#include "tools/host/cli/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace hostcli {

namespace {

using hostapi::ParamDef;
using hostapi::ParamType;

// Column where the description starts, counted from the start of the line and so including the
// two-space indent before the name.
constexpr std::size_t kNameColumn = 27;

double fromFixed(hostapi::Fixed value)
{
    // Fixed values carry 16 fraction bits: 65536 is 1.0 and 98304 is 1.5. Dividing by a double
    // keeps the fraction.
    return value / 65536.0;
}

std::string decimal(double value, int precision)
{
    char text[64];
    // The precision comes from the effect's declaration, so it is held to 0 to 6 digits: 9 prints
    // as 6, and -1 as 0.
    std::snprintf(text, sizeof(text), "%.*f", std::clamp(precision, 0, 6), value);
    return text;
}

std::string hexColour(const hostapi::Pixel8& colour)
{
    // Room for seven characters and the terminator, as in "#FF8000".
    char text[8];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

/// The popup's choices ("A|B|C"), each a string.
std::vector<std::string> choicesOf(const hostapi::PopupParam& popup)
{
    std::vector<std::string> choices;
    // A null list is read as an empty one, and an empty one gives a single empty choice, so the
    // result has at least one entry.
    const std::string_view all = popup.choices != nullptr ? popup.choices : "";
    std::size_t start = 0;
    // The test is "up to and including the size", so that text ending in a bar still gives its
    // last, empty choice. For "A|B" the starts are 0 and 2; the next is 4, past the size of 3, and
    // the loop ends.
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find('|', start), all.size());
        choices.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
    return choices;
}

std::string joinChoices(const std::vector<std::string>& choices)
{
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // The first item is tested before the last, so a single choice gets no separator. Three
        // give "A, B or C".
        text += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    }
    return text;
}

/// The text the effect prints for the arbitrary-data parameter's default,
/// without its version line.
std::string printedDefault(standin::HostSession& session, const ParamDef& def)
{
    // Starts out as an empty string, so it can be read even if the effect reports success without
    // writing to it.
    char buffer[256] = "";
    hostapi::ArbitraryExtra extra{};
    extra.function = hostapi::ArbitraryFunction::Print;
    extra.id = def.u.arbitrary.id;
    extra.refcon = def.u.arbitrary.refcon;
    extra.u.print = {0, def.u.arbitrary.defaultValue, sizeof(buffer), buffer};
    if (session.arbitrary(extra) != hostapi::kErrNone) {
        // A failed print is not an error for the listing; the default just shows as empty quotes.
        return {};
    }
    std::string text = buffer;
    const std::size_t firstBreak = text.find('\n');
    // Drops everything up to the first line break, so "1\nSun\n" leaves "Sun" once the trailing
    // break is trimmed. Text without a break counts as the version line alone and gives nothing.
    text = firstBreak == std::string::npos ? std::string() : text.substr(firstBreak + 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

/// What a parameter takes and its default, in the parameter's own units.
std::string takesAndDefault(standin::HostSession& session, const ParamDef& def)
{
    switch (def.type) {
    case ParamType::FloatSlider: {
        const hostapi::FloatSliderParam& s = def.u.floatSlider;
        return decimal(s.validMin, s.precision) + " to " + decimal(s.validMax, s.precision) + "; default " +
               decimal(s.defaultValue, s.precision);
    }
    case ParamType::FixedSlider: {
        const hostapi::FixedSliderParam& s = def.u.fixedSlider;
        return decimal(fromFixed(s.validMin), s.precision) + " to " + decimal(fromFixed(s.validMax), s.precision) +
               "; default " + decimal(fromFixed(s.defaultValue), s.precision);
    }
    case ParamType::Angle:
        // No limits are read from an angle's declaration, so the range shown is the tool's own,
        // the same one points use below.
        return decimal(-standin::kLargestPointOrAngle, 0) + " to " + decimal(standin::kLargestPointOrAngle, 0) +
               " degrees; default " + decimal(fromFixed(def.u.angle.defaultValue), 1);
    case ParamType::Checkbox:
        return std::string("on or off; default ") + (def.u.checkbox.defaultValue != 0 ? "on" : "off");
    case ParamType::Color:
        return "#RRGGBB or r,g,b, each 0 to 255; default " + hexColour(def.u.color.defaultValue);
    case ParamType::Point:
        // The two parts differ in unit: a user types pixels, but the default is declared as a
        // fixed-point percentage, so a raw 3276800 shows as 50%.
        return "x,y in pixels, each " + decimal(-standin::kLargestPointOrAngle, 0) + " to " +
               decimal(standin::kLargestPointOrAngle, 0) + "; default " + decimal(fromFixed(def.u.point.defaultX), 0) +
               "%, " +
               decimal(fromFixed(def.u.point.defaultY), 0) + "% of the layer's width and height";
    case ParamType::Popup: {
        const std::vector<std::string> choices = choicesOf(def.u.popup);
        // Popup values count from 1. A default of 0 becomes -1 and wraps to a huge index, so the
        // one comparison below catches values off either end and shows "none".
        const auto chosen = static_cast<std::size_t>(def.u.popup.defaultValue - 1);
        return joinChoices(choices) + "; default " + (chosen < choices.size() ? choices[chosen] : "none");
    }
    case ParamType::Layer:
        return "a layer of the scene, or none; default none";
    case ParamType::ArbitraryData:
        return "a light name; default \"" + printedDefault(session, def) + "\"";
    // Group marks hold no value. The listing handles them before it would call this.
    case ParamType::GroupStart:
    case ParamType::GroupEnd:
        break;
    }
    return {};
}

const char* typeName(ParamType type)
{
    switch (type) {
    case ParamType::Layer:
        return "layer";
    case ParamType::FixedSlider:
        return "fixed";
    case ParamType::FloatSlider:
        return "float";
    case ParamType::Angle:
        return "angle";
    case ParamType::Checkbox:
        return "checkbox";
    case ParamType::Color:
        return "color";
    case ParamType::Point:
        return "point";
    case ParamType::Popup:
        return "popup";
    case ParamType::ArbitraryData:
        return "data";
    case ParamType::GroupStart:
        return "group";
    case ParamType::GroupEnd:
        return "end";
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets a
    // compiler warn when a new type is not named here.
    return "?";
}

std::string rawValues(const ParamDef& def)
{
    // Starts empty, so the types that print nothing below give an empty column. Longer text is cut
    // to fit by snprintf.
    char text[160] = "";
    switch (def.type) {
    case ParamType::FloatSlider: {
        const hostapi::FloatSliderParam& s = def.u.floatSlider;
        std::snprintf(text, sizeof(text), "%g..%g (slider %g..%g) default %g precision %d", s.validMin, s.validMax,
                      s.sliderMin, s.sliderMax, s.defaultValue, s.precision);
        break;
    }
    case ParamType::FixedSlider: {
        const hostapi::FixedSliderParam& s = def.u.fixedSlider;
        std::snprintf(text, sizeof(text), "%g..%g (slider %g..%g) default %g precision %d", fromFixed(s.validMin),
                      fromFixed(s.validMax), fromFixed(s.sliderMin), fromFixed(s.sliderMax),
                      fromFixed(s.defaultValue), s.precision);
        break;
    }
    case ParamType::Angle:
        std::snprintf(text, sizeof(text), "default %g", fromFixed(def.u.angle.defaultValue));
        break;
    case ParamType::Checkbox:
        std::snprintf(text, sizeof(text), "default %s", def.u.checkbox.defaultValue != 0 ? "on" : "off");
        break;
    case ParamType::Color:
        std::snprintf(text, sizeof(text), "default %s", hexColour(def.u.color.defaultValue).c_str());
        break;
    case ParamType::Point:
        std::snprintf(text, sizeof(text), "default %g, %g (percent)", fromFixed(def.u.point.defaultX),
                      fromFixed(def.u.point.defaultY));
        break;
    case ParamType::Popup:
        // Shows the choices with their bars and the default as its number from 1, where the user's
        // listing splits them and names the choice.
        std::snprintf(text, sizeof(text), "%s, default %d", def.u.popup.choices, def.u.popup.defaultValue);
        break;
    case ParamType::Layer:
        std::snprintf(text, sizeof(text), "default none");
        break;
    case ParamType::ArbitraryData:
    case ParamType::GroupStart:
    case ParamType::GroupEnd:
        break;
    }
    return text;
}

} // namespace

bool userSettable(const ParamDef& def)
{
    if (def.type == ParamType::GroupStart || def.type == ParamType::GroupEnd ||
        (def.uiFlags & hostapi::kUIInvisible) != 0) {
        return false;
    }
    const bool outOfControls = (def.uiFlags & hostapi::kUINoEffectControls) != 0;
    const bool fixedInTime = (def.flags & hostapi::kParamCannotTimeVary) != 0;
    // Either flag alone leaves the parameter settable: one kept out of the effect controls can
    // still be reached in the timeline if it may vary over time.
    return !(outOfControls && fixedInTime);
}

std::vector<std::string> userParamNames(const standin::HostSession& session)
{
    std::vector<std::string> names;
    for (const ParamDef& def : session.declared()) {
        if (userSettable(def)) {
            names.emplace_back(def.name);
        }
    }
    return names;
}

std::string userParamListing(standin::HostSession& session)
{
    std::string text;
    for (const ParamDef& def : session.declared()) {
        // Has to come before the userSettable test, which is false for group marks and would drop
        // the heading. A heading is printed even when nothing under it can be set.
        if (def.type == ParamType::GroupStart) {
            text += std::string(def.name) + "\n";
            continue;
        }
        if (!userSettable(def)) {
            continue;
        }
        std::string row = "  ";
        row += def.name;
        // Keeps at least two spaces after the name. A name of 23 characters makes a row of 25 and
        // just fits; one of 24 gets its own line, with the description starting on the next.
        if (row.size() + 2 > kNameColumn) {
            row += '\n';
            row.append(kNameColumn, ' ');
        } else {
            row.append(kNameColumn - row.size(), ' ');
        }
        text += row + wrapText(takesAndDefault(session, def), kNameColumn) + "\n";
    }
    return text;
}

std::string declaredParamTable(standin::HostSession& session)
{
    std::string text;
    char line[512];
    // The widths match those of the rows below, where "0x" and four digits fill the six columns
    // given to each flags heading.
    std::snprintf(line, sizeof(line), "%3s  %-10s  %-8s  %-28s  %-6s  %-6s  %s\n", "#", "id", "type", "name", "flags",
                  "ui", "values");
    text += line;
    // Numbering starts at 1 because the input layer, which is not in declared(), comes before
    // these entries.
    int index = 1;
    for (const ParamDef& def : session.declared()) {
        std::snprintf(line, sizeof(line), "%3d  %-10d  %-8s  %-28s  0x%-4X  0x%-4X  %s\n", index++, def.id,
                      typeName(def.type), def.name, static_cast<unsigned>(def.flags),
                      static_cast<unsigned>(def.uiFlags), rawValues(def).c_str());
        text += line;
    }
    // The first number is the effect's own report and the second is what it really declared, so a
    // mismatch can be seen: 12 declared go with a count of 13.
    std::snprintf(line, sizeof(line), "parameters reported to the host: %d (the input layer and %zu declared)\n",
                  session.out().paramCount, session.declared().size());
    return text + line;
}

} // namespace hostcli
