// orvane-host: the stand-in host. Loads the effect module and drives its
// commands as a compositing host does.
//
//   orvane-host [--module M.aex] render [--preset F.qfp] [--scene S.json]
//               [--background IMG | --size WxH] [--depth 8|16|32]
//               [--param NAME=VALUE]... [--time SECONDS] [--shutter DEGREES] --out OUT
//   orvane-host [--module M.aex] flatten [--preset F.qfp] --out F.bin
//   orvane-host [--module M.aex] params
//   orvane-host [--module M.aex] about
//   orvane-host [--module M.aex] edit [--preset F.qfp] [--background IMG] [--save F.qfp]

#include "flare/FlareFile.h"
#include "flare/FlareReader.h"
#include "flare/FlareStreams.h"
#include "flare/FlareWriter.h"
#include "host/api/HostFlags.h"
#include "tools/host/EffectModule.h"
#include "tools/host/HostSession.h"
#include "tools/host/ImageFiles.h"

#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using standin::Depth;
using standin::Frame;
using standin::HostSession;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
/// Largest preset file read (a flare with a hundred large sprites stays far
/// below it).
constexpr std::uintmax_t kLargestPreset = std::uintmax_t{512} << 20;

constexpr const char* kUsage =
    "usage: orvane-host [--module M.aex] COMMAND [options]\n"
    "  render [--preset F.qfp] [--scene S.json] [--background IMG | --size WxH]\n"
    "         [--depth 8|16|32] [--param NAME=VALUE]... [--time SECONDS]\n"
    "         [--shutter DEGREES] --out OUT\n"
    "  flatten [--preset F.qfp] --out F.bin\n"
    "  params\n"
    "  about\n"
    "  edit [--preset F.qfp] [--background IMG] [--save F.qfp]\n";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string module = standin::defaultModulePath();
    std::string command;
    std::string preset;
    std::string scene;
    std::string background;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Depth depth = Depth::Bits8;
    std::vector<std::pair<std::string, std::string>> params;
    double time = 0.0;
    double shutterAngle = 0.0;
    std::string out;
    std::string save;
};

std::string nextValue(int& i, int argc, char** argv)
{
    if (i + 1 >= argc) {
        throw UsageError(std::string(argv[i]) + " needs a value");
    }
    return argv[++i];
}

/// One side of --size: decimal digits only, 1 to 16384.
bool parseSide(std::string_view text, std::int32_t& side)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, side);
    return error == std::errc{} && stop == end && side >= 1 && side <= 16384;
}

void parseSize(const std::string& text, Options& options)
{
    const std::size_t cross = text.find('x');
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (cross == std::string::npos || !parseSide(std::string_view(text).substr(0, cross), width) ||
        !parseSide(std::string_view(text).substr(cross + 1), height)) {
        throw UsageError("--size takes WxH, each from 1 to 16384");
    }
    options.width = width;
    options.height = height;
}

Depth parseDepth(const std::string& text)
{
    if (text == "8") {
        return Depth::Bits8;
    }
    if (text == "16") {
        return Depth::Bits16;
    }
    if (text == "32") {
        return Depth::Float;
    }
    throw UsageError("--depth takes 8, 16 or 32");
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--module") {
            options.module = nextValue(i, argc, argv);
        } else if (arg == "--preset") {
            options.preset = nextValue(i, argc, argv);
        } else if (arg == "--scene") {
            options.scene = nextValue(i, argc, argv);
        } else if (arg == "--background") {
            options.background = nextValue(i, argc, argv);
        } else if (arg == "--size") {
            parseSize(nextValue(i, argc, argv), options);
        } else if (arg == "--depth") {
            options.depth = parseDepth(nextValue(i, argc, argv));
        } else if (arg == "--param") {
            const std::string assignment = nextValue(i, argc, argv);
            const std::size_t equals = assignment.find('=');
            if (equals == std::string::npos || equals == 0) {
                throw UsageError("--param takes NAME=VALUE");
            }
            options.params.emplace_back(assignment.substr(0, equals), assignment.substr(equals + 1));
        } else if (arg == "--time") {
            char* end = nullptr;
            const std::string text = nextValue(i, argc, argv);
            options.time = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(options.time >= 0.0) || options.time > 3600.0) {
                throw UsageError("--time takes seconds from 0 to 3600");
            }
        } else if (arg == "--shutter") {
            char* end = nullptr;
            const std::string text = nextValue(i, argc, argv);
            options.shutterAngle = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(options.shutterAngle >= 0.0) || options.shutterAngle > 720.0) {
                throw UsageError("--shutter takes an angle in degrees from 0 to 720");
            }
        } else if (arg == "--out") {
            options.out = nextValue(i, argc, argv);
        } else if (arg == "--save") {
            options.save = nextValue(i, argc, argv);
        } else if (!arg.empty() && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            throw UsageError("unexpected argument " + arg);
        }
    }
    if (options.command.empty()) {
        throw UsageError("no command");
    }
    return options;
}

void require(bool condition, const std::string& message)
{
    if (!condition) {
        throw UsageError(message);
    }
}

std::string describeError(HostSession& session, hostapi::Error error)
{
    std::string text = "error " + std::to_string(error);
    if ((session.out().flags & hostapi::kOutDisplayErrorMessage) != 0 && session.out().returnMessage[0] != '\0') {
        text += ": ";
        text += session.out().returnMessage;
    }
    return text;
}

void check(HostSession& session, hostapi::Error error, const std::string& what)
{
    if (error != hostapi::kErrNone) {
        throw Failure(what + " failed with " + describeError(session, error));
    }
}

std::vector<std::uint8_t> readPreset(const std::string& path)
{
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    if (sizeError) {
        throw Failure("cannot read " + path + ": " + sizeError.message());
    }
    if (size > kLargestPreset) {
        throw Failure(path + " is too large for a preset");
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        throw Failure("cannot read " + path);
    }
    // The effect takes whatever part of a damaged flare it can read, as it
    // does with a damaged project; a user naming a file gets told instead.
    const auto flare = std::make_unique<QFFlareRecord>();
    if (!readFlattenedFlare(*flare, bytes.data(), bytes.size(), false)) {
        throw Failure(path + " is not a flare preset, or it is damaged");
    }
    return bytes;
}

/// The effect loaded and set up as a host does for a new instance, or for
/// one whose flare comes from a preset (as from a saved project).
class Instance {
public:
    Instance(const Options& options)
    {
        std::string error;
        module_ = standin::EffectModule::load(options.module, error);
        if (module_ == nullptr) {
            throw Failure(error);
        }
        session_ = std::make_unique<HostSession>(module_->entryPoint());
    }

    HostSession& session() { return *session_; }
    const standin::PropertyList& properties() const { return module_->properties(); }

    void setUp(const Options& options)
    {
        check(*session_, session_->globalSetup(), "global set-up");
        check(*session_, session_->paramsSetup(), "parameter set-up");
        if (options.preset.empty()) {
            check(*session_, session_->sequenceSetup(), "sequence set-up");
        } else {
            check(*session_, session_->sequenceResetupFromPreset(readPreset(options.preset)),
                  "reading the preset " + options.preset);
        }
    }

    /// Tears the instance down; the effect must give back every handle.
    void finish()
    {
        session_->teardown();
        if (session_->liveHandles() != 0) {
            std::fprintf(stderr, "orvane-host: the effect left %zu handles behind\n", session_->liveHandles());
        }
    }

private:
    std::unique_ptr<standin::EffectModule> module_;
    std::unique_ptr<HostSession> session_;
};

const char* depthName(Depth depth)
{
    switch (depth) {
    case Depth::Bits16:
        return "16-bit";
    case Depth::Float:
        return "32-bit float";
    case Depth::Bits8:
        break;
    }
    return "8-bit";
}

void applyParams(HostSession& session, const Options& options)
{
    for (const auto& [name, text] : options.params) {
        std::string error;
        if (!session.setValue(name, text, error)) {
            throw Failure(error);
        }
        const std::int32_t index = session.indexOf(name);
        if ((session.value(index).flags & hostapi::kParamSupervise) != 0) {
            check(session, session.userChangedParam(index), "changing " + name);
        }
    }
}

std::unique_ptr<Frame> makeBackground(const Options& options)
{
    if (!options.background.empty()) {
        std::string error;
        std::unique_ptr<Frame> frame = standin::readImage(options.background, options.depth, error);
        if (frame == nullptr) {
            throw Failure(error);
        }
        return frame;
    }
    return standin::gradientFrame(options.depth, options.width, options.height);
}

void checkSceneLayers(const standin::Scene& scene, const Frame& background, Depth depth)
{
    for (const standin::SceneLayer& layer : scene.layers) {
        if (layer.isLight()) {
            continue;
        }
        std::string error;
        if (standin::makeLayerFrame(layer, depth, background.width(), background.height(), error) == nullptr) {
            throw Failure("scene layer \"" + layer.name + "\": " + error);
        }
    }
}

int runRender(const Options& options)
{
    require(!options.out.empty(), "render needs --out");
    require(options.background.empty() != (options.width == 0), "render needs one of --background and --size");
    Instance instance(options);
    HostSession& session = instance.session();
    if (!options.scene.empty()) {
        std::string error;
        if (!standin::loadScene(options.scene, session.scene(), error)) {
            throw Failure(error);
        }
    }
    const std::unique_ptr<Frame> input = makeBackground(options);
    checkSceneLayers(session.scene(), *input, options.depth);
    Frame output(options.depth, input->width(), input->height());

    instance.setUp(options);
    applyParams(session, options);
    session.setTime(options.time);
    session.in().shutterAngle = static_cast<hostapi::Fixed>(std::lround(options.shutterAngle * 65536.0));

    const auto start = std::chrono::steady_clock::now();
    const bool smart = (instance.properties().outFlags2 & hostapi::kOut2SupportsSmartRender) != 0;
    const hostapi::Error error = smart ? session.smartRender(input.get(), output) : session.render(input.get(), output);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    check(session, error, "rendering");

    std::string writeError;
    if (!standin::writeImage(output, options.out, writeError)) {
        throw Failure(writeError);
    }
    instance.finish();
    std::printf("rendered %dx%d %s in %.1f ms -> %s\n", output.width(), output.height(), depthName(options.depth),
                elapsed.count(), options.out.c_str());
    return 0;
}

void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
            !file.flush()) {
            file.close();
            std::remove(temporary.c_str());
            throw Failure("cannot write " + path);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        throw Failure("cannot write " + path + ": " + error.message());
    }
}

int runFlatten(const Options& options)
{
    require(!options.out.empty(), "flatten needs --out");
    Instance instance(options);
    HostSession& session = instance.session();
    instance.setUp(options);
    check(session, session.sequenceFlatten(), "flattening");
    writeFileAtomically(options.out, session.bytesOf(session.out().sequenceData));
    instance.finish();
    return 0;
}

const char* typeName(hostapi::ParamType type)
{
    switch (type) {
    case hostapi::ParamType::Layer:
        return "layer";
    case hostapi::ParamType::FixedSlider:
        return "fixed";
    case hostapi::ParamType::FloatSlider:
        return "float";
    case hostapi::ParamType::Angle:
        return "angle";
    case hostapi::ParamType::Checkbox:
        return "checkbox";
    case hostapi::ParamType::Color:
        return "color";
    case hostapi::ParamType::Point:
        return "point";
    case hostapi::ParamType::Popup:
        return "popup";
    case hostapi::ParamType::ArbitraryData:
        return "data";
    case hostapi::ParamType::GroupStart:
        return "group";
    case hostapi::ParamType::GroupEnd:
        return "end";
    }
    return "?";
}

std::string describeValues(const hostapi::ParamDef& def)
{
    char text[160] = "";
    const auto fixed = [](hostapi::Fixed value) { return value / 65536.0; };
    switch (def.type) {
    case hostapi::ParamType::FloatSlider: {
        const hostapi::FloatSliderParam& s = def.u.floatSlider;
        std::snprintf(text, sizeof(text), "%g..%g (slider %g..%g) default %g precision %d", s.validMin, s.validMax,
                      s.sliderMin, s.sliderMax, s.defaultValue, s.precision);
        break;
    }
    case hostapi::ParamType::FixedSlider: {
        const hostapi::FixedSliderParam& s = def.u.fixedSlider;
        std::snprintf(text, sizeof(text), "%g..%g (slider %g..%g) default %g precision %d", fixed(s.validMin),
                      fixed(s.validMax), fixed(s.sliderMin), fixed(s.sliderMax), fixed(s.defaultValue), s.precision);
        break;
    }
    case hostapi::ParamType::Angle:
        std::snprintf(text, sizeof(text), "default %g", fixed(def.u.angle.defaultValue));
        break;
    case hostapi::ParamType::Checkbox:
        std::snprintf(text, sizeof(text), "default %s", def.u.checkbox.defaultValue != 0 ? "on" : "off");
        break;
    case hostapi::ParamType::Color:
        std::snprintf(text, sizeof(text), "default #%02X%02X%02X", def.u.color.defaultValue.red,
                      def.u.color.defaultValue.green, def.u.color.defaultValue.blue);
        break;
    case hostapi::ParamType::Point:
        std::snprintf(text, sizeof(text), "default %g, %g", fixed(def.u.point.defaultX), fixed(def.u.point.defaultY));
        break;
    case hostapi::ParamType::Popup:
        std::snprintf(text, sizeof(text), "%s, default %d", def.u.popup.choices, def.u.popup.defaultValue);
        break;
    case hostapi::ParamType::Layer:
        std::snprintf(text, sizeof(text), "default none");
        break;
    case hostapi::ParamType::ArbitraryData:
    case hostapi::ParamType::GroupStart:
    case hostapi::ParamType::GroupEnd:
        break;
    }
    return text;
}

int runParams(const Options& options)
{
    Instance instance(options);
    HostSession& session = instance.session();
    check(session, session.globalSetup(), "global set-up");
    check(session, session.paramsSetup(), "parameter set-up");
    std::printf("%3s  %-10s  %-8s  %-28s  %-6s  %-6s  %s\n", "#", "id", "type", "name", "flags", "ui", "values");
    int index = 1;
    for (const hostapi::ParamDef& def : session.declared()) {
        std::printf("%3d  %-10d  %-8s  %-28s  0x%-4X  0x%-4X  %s\n", index++, def.id, typeName(def.type), def.name,
                    static_cast<unsigned>(def.flags), static_cast<unsigned>(def.uiFlags), describeValues(def).c_str());
    }
    std::printf("parameters reported to the host: %d\n", session.out().paramCount);
    instance.finish();
    return 0;
}

/// The flare in the preset format, to compare two flares by.
std::vector<std::uint8_t> presetOf(const QFFlareRecord& flare)
{
    std::ostringstream stream(std::ios::binary);
    FlareStreamWriter writer{stream};
    writeFlare(flare, writer);
    const std::string bytes = std::move(stream).str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

/// The instance's flare, read back from its flattened sequence data.
std::unique_ptr<QFFlareRecord> instanceFlare(HostSession& session)
{
    check(session, session.sequenceFlatten(), "flattening");
    const std::vector<std::uint8_t> flat = session.bytesOf(session.out().sequenceData);
    auto flare = std::make_unique<QFFlareRecord>();
    if (flat.size() < 4 || !readFlattenedFlare(*flare, flat.data() + 4, flat.size() - 4, false)) {
        throw Failure("the effect's flattened flare cannot be read");
    }
    check(session, session.sequenceResetup(session.in().sequenceData), "restoring the instance");
    return flare;
}

int runEdit(const Options& options)
{
    Instance instance(options);
    HostSession& session = instance.session();
    // The editor runs modally over the host's main window.
    if (session.panel.openMainWindow() == nullptr) {
        throw Failure("edit needs a display");
    }
    instance.setUp(options);
    std::unique_ptr<Frame> frame;
    if (options.background.empty()) {
        frame = standin::gradientFrame(Depth::Bits8, 320, 240);
    } else {
        std::string error;
        frame = standin::readImage(options.background, Depth::Bits8, error);
        if (frame == nullptr) {
            throw Failure(error);
        }
    }
    const std::vector<std::uint8_t> before = presetOf(*instanceFlare(session));
    check(session, session.doDialog(frame.get()), "the flare editor");
    const std::unique_ptr<QFFlareRecord> edited = instanceFlare(session);
    if (presetOf(*edited) == before) {
        std::printf("the flare was not changed\n");
    } else if (!options.save.empty()) {
        if (!writeFlareFile(*edited, options.save)) {
            throw Failure("cannot write " + options.save);
        }
        std::printf("edited flare of %d elements -> %s\n", edited->count, options.save.c_str());
    } else {
        std::printf("edited flare of %d elements\n", edited->count);
    }
    instance.finish();
    return 0;
}

int runAbout(const Options& options)
{
    Instance instance(options);
    std::string text;
    check(instance.session(), instance.session().about(text), "about");
    std::printf("%s\n", text.c_str());
    instance.finish();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parseOptions(argc, argv);
        if (options.command == "render") {
            return runRender(options);
        }
        if (options.command == "flatten") {
            return runFlatten(options);
        }
        if (options.command == "params") {
            return runParams(options);
        }
        if (options.command == "about") {
            return runAbout(options);
        }
        if (options.command == "edit") {
            return runEdit(options);
        }
        throw UsageError("unknown command " + options.command);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "orvane-host: %s\n%s", error.what(), kUsage);
        return kExitUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvane-host: %s\n", error.what());
        return kExitFailure;
    }
}
