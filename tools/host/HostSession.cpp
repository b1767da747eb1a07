/*
 * Plays the host for one effect: it sends commands to the effect's entry point and answers the
 * calls the effect makes back while a command runs. The callbacks are plain functions gathered in
 * tables, and they reach the session through one file-wide pointer. Declaring parameters fills a
 * list of declarations, from which the current values are copied behind an extra input layer at
 * index 0; text settings change those values and renders pass them on. Handles and worlds the
 * effect asks for are owned by the session and found by address. Parameters should be set up
 * before values are set by name, and teardown sends the set-down commands while callbacks still
 * work.
 */
#include "tools/host/HostSession.h"

#include "tools/host/ImageFiles.h"
#include "tools/host/NumberText.h"
#include "tools/host/RowBands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

/// The host's memory behind a handle: fixed in place, so locking only
/// counts.
struct hostapi::HandleBlock {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint64_t size = 0;
    // The count goes up and down with lock and unlock, but the block is freed on disposal whatever
    // it says.
    int locks = 0;
};

namespace standin {

namespace {

// Set by the constructor and cleared by the destructor. The callbacks ignore the effect reference
// they are given and use this pointer, which is why two sessions cannot exist side by side.
HostSession* activeSession = nullptr;

/// Time in the effect's records: 30 frames per second in units of 1/3000 s.
constexpr std::uint32_t kTimeScale = 3000;
// 3000 units a second over 30 frames a second makes 100 units a frame.
constexpr std::int32_t kTimeStep = 100;
// Thirty seconds, or 90000 units; setTime lengthens it when a later time is shown.
constexpr std::int32_t kTotalTime = 30 * kTimeScale;
/// The composition's size until a render names its input.
constexpr std::int32_t kDefaultWidth = 1920;
constexpr std::int32_t kDefaultHeight = 1080;
/// Largest handle the host hands out.
constexpr std::uint64_t kLargestHandle = std::uint64_t{1} << 31;

// ---- Utility callbacks ------------------------------------------------------------

hostapi::Handle newHandle(std::uint64_t size)
{
    return HostSession::active().callbackNewHandle(size);
}
void* lockHandle(hostapi::Handle handle)
{
    return HostSession::active().callbackLockHandle(handle);
}
void unlockHandle(hostapi::Handle handle)
{
    HostSession::active().callbackUnlockHandle(handle);
}
void disposeHandle(hostapi::Handle handle)
{
    HostSession::active().callbackDisposeHandle(handle);
}
std::uint64_t handleSize(hostapi::Handle handle)
{
    return HostSession::active().callbackHandleSize(handle);
}
// Serves both the utility table and the fill suite. A null rectangle is allowed and stands for the
// whole world, so it is not among the refused arguments.
hostapi::Error fill(hostapi::EffectRef, const hostapi::Pixel8* color, const hostapi::Rect* rect, hostapi::World* world)
{
    if (color == nullptr || world == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    return fillWorld(*color, rect, *world);
}
hostapi::Error copy(hostapi::EffectRef, const hostapi::World* source, hostapi::World* dest,
                    const hostapi::Rect* sourceRect, const hostapi::Rect* destRect)
{
    if (source == nullptr || dest == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    return copyWorld(*source, *dest, sourceRect, destRect);
}
std::int32_t formatText(char* buffer, std::size_t size, const char* format, ...)
{
    // A zero size must leave here, since size - 1 below would wrap to a huge number.
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text would have had, or a negative number on failure.
    // The result is held to what the buffer really contains: 12 characters printed into 8 bytes
    // return 7, and a failure returns 0.
    return std::clamp(length, 0, static_cast<int>(size - 1));
}
hostapi::Error platformData(hostapi::EffectRef, std::int32_t kind, void* out)
{
    if (kind != hostapi::kPlatformMainWindow || out == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    // Null unless the stand-in opened its window.
    *static_cast<void**>(out) = HostSession::active().panel.mainWindow();
    return hostapi::kErrNone;
}

// The initialisers are matched to the members by position, so this order has to follow the
// declaration of the struct.
const hostapi::UtilityCallbacks kUtilities{&newHandle, &lockHandle, &unlockHandle, &disposeHandle, &handleSize,
                                           &fill,      &copy,       &formatText,   &platformData};

// ---- Interaction callbacks ------------------------------------------------------------

hostapi::Error checkoutParam(hostapi::EffectRef, std::int32_t index, std::int32_t, std::int32_t, std::uint32_t,
                             hostapi::ParamDef* out)
{
    return HostSession::active().callbackCheckout(index, out);
}
hostapi::Error checkinParam(hostapi::EffectRef, hostapi::ParamDef*)
{
    return HostSession::active().callbackCheckin();
}
hostapi::Error addParam(hostapi::EffectRef, std::int32_t index, const hostapi::ParamDef* def)
{
    return HostSession::active().callbackAddParam(index, def);
}
hostapi::Error progress(hostapi::EffectRef, std::int32_t done, std::int32_t total)
{
    return HostSession::active().callbackProgress(done, total);
}

// ---- Suites ---------------------------------------------------------------------------

hostapi::Error acquireSuite(const char* name, std::int32_t version, const void** suite)
{
    return HostSession::active().callbackAcquireSuite(name, version, suite);
}
hostapi::Error releaseSuite(const char* name, std::int32_t version)
{
    // The panel is told of each release, including suites that came from the table below, and its
    // answer does not affect the result.
    HostSession::active().panel.release(name, version);
    return hostapi::kErrNone;
}
const hostapi::BasicSuite kBasicSuite{&acquireSuite, &releaseSuite};

hostapi::Error newWorld(hostapi::EffectRef, std::int32_t width, std::int32_t height, std::uint8_t,
                        hostapi::PixelFormat format, hostapi::World* out)
{
    return HostSession::active().callbackNewWorld(width, height, format, out);
}
hostapi::Error disposeWorld(hostapi::EffectRef, hostapi::World* world)
{
    return HostSession::active().callbackDisposeWorld(world);
}
hostapi::Error worldPixelFormat(const hostapi::World* world, hostapi::PixelFormat* out)
{
    const Frame* frame = Frame::of(world);
    if (frame == nullptr || out == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = pixelFormatOf(frame->depth());
    return hostapi::kErrNone;
}
const hostapi::WorldSuite2 kWorldSuite{&newWorld, &disposeWorld, &worldPixelFormat};

/// Premiere Pro names its formats in its own codes: the stand-in's 8-bit
/// and float worlds (alpha first) are the formats it calls "argb" and
/// "ARgb"; it has no 16-bit one.
hostapi::Error premierePixelFormat(const hostapi::World* world, hostapi::PixelFormat* out)
{
    const Frame* frame = Frame::of(world);
    if (frame == nullptr || out == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    // An unsupported depth is still a successful call; the effect learns of it from the format it
    // receives.
    switch (frame->depth()) {
    case Depth::Bits8:
        *out = hostapi::kPixelFormatArgb32;
        break;
    case Depth::Float:
        *out = hostapi::kPremiereArgbFloat;
        break;
    default:
        *out = hostapi::kPremiereInvalidFormat;
        break;
    }
    return hostapi::kErrNone;
}
const hostapi::PixelFormatSuite1 kPixelFormatSuite{&premierePixelFormat};
const hostapi::ColorParamSuite1 kColorParamSuite{};

hostapi::Error updateParamUI(hostapi::EffectRef, std::int32_t index, const hostapi::ParamDef* def)
{
    return HostSession::active().callbackUpdateParamUI(index, def);
}
const hostapi::ParamUtilsSuite2 kParamUtilsSuite{&updateParamUI};

const hostapi::FillMatteSuite2 kFillMatteSuite{&fill};

hostapi::Error registerWithHost(void*, const char* matchName, hostapi::PluginId* id)
{
    return HostSession::active().callbackRegister(matchName, id);
}
const hostapi::UtilitySuite7 kUtilitySuite{&registerWithHost};

struct SuiteEntry {
    const char* name;
    std::int32_t version;
    const void* suite;
};
// Looked up by callbackAcquireSuite on exact name and version. The suites have different types,
// hence the untyped pointers, and they are static objects, so a pointer the effect keeps stays
// valid between commands.
const SuiteEntry kSuites[] = {
    {hostapi::WorldSuite2::kName, hostapi::WorldSuite2::kVersion, &kWorldSuite},
    {hostapi::ColorParamSuite1::kName, hostapi::ColorParamSuite1::kVersion, &kColorParamSuite},
    {hostapi::ParamUtilsSuite2::kName, hostapi::ParamUtilsSuite2::kVersion, &kParamUtilsSuite},
    {hostapi::FillMatteSuite2::kName, hostapi::FillMatteSuite2::kVersion, &kFillMatteSuite},
    {hostapi::UtilitySuite7::kName, hostapi::UtilitySuite7::kVersion, &kUtilitySuite},
    {hostapi::PixelFormatSuite1::kName, hostapi::PixelFormatSuite1::kVersion, &kPixelFormatSuite},
};

// ---- Smart render callbacks --------------------------------------------------------

hostapi::Error checkoutLayer(hostapi::EffectRef, std::int32_t, std::int32_t, const hostapi::RenderRequest* request,
                             std::int32_t, std::int32_t, std::uint32_t, hostapi::CheckoutResult* out)
{
    // The identifying numbers are dropped: whichever layer is asked for, the answer describes the
    // render's input.
    return HostSession::active().callbackCheckoutLayer(request, out);
}
const hostapi::PreRenderCallbacks kPreRenderCallbacks{&checkoutLayer};

hostapi::Error checkoutLayerPixels(hostapi::EffectRef, std::int32_t, hostapi::World** out)
{
    return HostSession::active().callbackLayerPixels(out);
}
hostapi::Error checkinLayerPixels(hostapi::EffectRef, std::int32_t)
{
    // Checking pixels out allocates nothing, as the frame belongs to the caller of the render, so
    // there is nothing to give back.
    return hostapi::kErrNone;
}
hostapi::Error checkoutOutput(hostapi::EffectRef, hostapi::World** out)
{
    return HostSession::active().callbackOutput(out);
}
const hostapi::SmartRenderCallbacks kSmartRenderCallbacks{&checkoutLayerPixels, &checkinLayerPixels,
                                                          &checkoutOutput};

// ---- Parameter text ------------------------------------------------------------------

bool parseNumber(const std::string& text, double& value)
{
    return parseDecimal(text, value);
}

/// `number` held to a float slider's valid range. The range is declared in
/// single precision, where a bound such as 0.1 rounds up: a number is in
/// range when it rounds into it, so that the bound as written is taken,
/// and is then held inside it. False when it lies outside.
bool fitFloatRange(double& number, float validMin, float validMax)
{
    // Converting a double beyond the range of float is undefined, so the number is held to that
    // range before the cast.
    constexpr double kWidest = std::numeric_limits<float>::max();
    const auto single = static_cast<float>(std::clamp(number, -kWidest, kWidest));
    // Written as a negated test so that a NaN, which fails both comparisons, is refused as well.
    if (!(single >= validMin && single <= validMax)) {
        return false;
    }
    // With a lower bound of 0.1f, about 0.1000000015, the text 0.1 rounds onto the bound and
    // passes, and is then raised to it here. The stored double therefore never lies below the
    // bound the effect declared.
    number = std::clamp(number, static_cast<double>(validMin), static_cast<double>(validMax));
    return true;
}

bool parsePair(const std::string& text, double& a, double& b)
{
    // The split is at the first comma, so a further comma ends up in the second piece. The first
    // output may already be set when the second piece fails.
    const std::size_t comma = text.find(',');
    return comma != std::string::npos && parseNumber(text.substr(0, comma), a) &&
           parseNumber(text.substr(comma + 1), b);
}

bool parseColour(const std::string& text, hostapi::Pixel8& colour)
{
    if (text.size() == 7 && text[0] == '#') {
        // strtoul alone would take a sign, leading spaces or a 0x prefix and stop quietly at the
        // first bad character. The lambda takes unsigned char because isxdigit is undefined for
        // negative values.
        if (!std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
            return false;
        }
        const unsigned long rgb = std::strtoul(text.c_str() + 1, nullptr, 16);
        // The casts keep the low 8 bits of each shift: #FF8000 gives 255, 128 and 0. Alpha is
        // opaque in both notations.
        colour = {255, static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                  static_cast<std::uint8_t>(rgb)};
        return true;
    }
    double channels[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // The first two pieces must end at a comma; the third takes the rest of the text, so a
        // fourth number would become part of it and go to the number parser.
        const std::size_t end = i < 2 ? text.find(',', start) : text.size();
        if (end == std::string::npos || !parseNumber(text.substr(start, end - start), channels[i]) ||
            channels[i] < 0 || channels[i] > 255) {
            return false;
        }
        start = end + 1;
    }
    // The cast drops a fraction: 127.9 becomes 127.
    colour = {255, static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
              static_cast<std::uint8_t>(channels[2])};
    return true;
}

bool parseSwitch(const std::string& text, bool& on)
{
    if (text == "on" || text == "true" || text == "1") {
        on = true;
        return true;
    }
    if (text == "off" || text == "false" || text == "0") {
        on = false;
        return true;
    }
    return false;
}

// Returns the choice's number counted from 1, which leaves 0 free to mean no match. Names are
// tried before numbers, so with the choices "10|20" the text "20" is choice 2 by name.
std::int32_t popupChoice(const hostapi::PopupParam& popup, const std::string& text)
{
    const std::string choices = popup.choices != nullptr ? popup.choices : "";
    std::size_t start = 0;
    for (std::int32_t choice = 1; start <= choices.size(); ++choice) {
        // The last name has no separator after it, so its end is the end of the string. The next
        // start then lies one past the size, which stops the loop before compare could throw.
        const std::size_t end = std::min(choices.find('|', start), choices.size());
        if (choices.compare(start, end - start, text) == 0) {
            return choice;
        }
        start = end + 1;
    }
    double number = 0;
    // Only a whole number within the declared count is taken, so 2.5 is refused instead of being
    // rounded to a neighbour.
    if (parseNumber(text, number) && number >= 1 && number <= popup.choiceCount && number == std::floor(number)) {
        return static_cast<std::int32_t>(number);
    }
    return 0;
}

hostapi::Fixed fixedOf(double value)
{
    // Scales to 16.16 and rounds to nearest: 1.5 becomes 98304 and -0.25 becomes -16384. The
    // scaled value has to fit the integer type, so setValue checks the size of a number before it
    // converts it.
    return static_cast<hostapi::Fixed>(std::lround(value * 65536.0));
}

/// `value` with the decimals a parameter shows.
std::string decimal(double value, int precision)
{
    // The longest text comes from the largest float with six decimals: a sign, 39 digits, a point
    // and 6 digits make 47 characters, which fits.
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", std::clamp(precision, 0, 6), value);
    return text;
}

/// "A, B or C" from a popup's "A|B|C".
std::string choiceList(const char* choices)
{
    const std::string all = choices != nullptr ? choices : "";
    std::string list;
    const std::size_t last = all.rfind('|');
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find('|', start), all.size());
        if (start > 0) {
            // The character before a piece is its separator. In "A|B|C" the last one is at 3, so
            // B, starting at 2, gets a comma and C, starting at 4, gets the "or". A single name
            // has no separator and is copied as it is.
            list += start - 1 == last ? " or " : ", ";
        }
        list.append(all, start, end - start);
        start = end + 1;
    }
    return list;
}

} // namespace

// ---- Session --------------------------------------------------------------------------

HostSession::HostSession(hostapi::EntryPointFunction entry, SessionOptions options)
    : entry_(entry), options_(options), composition_(scene_, in_)
{
    // Checked before the pointer is touched. A constructor that throws does not run its
    // destructor, so the session already active keeps its place.
    if (activeSession != nullptr) {
        throw std::logic_error("only one host session at a time");
    }
    activeSession = this;
    in_.inter = hostapi::InteractCallbacks{&checkoutParam, &checkinParam, &addParam, &progress};
    in_.utils = &kUtilities;
    in_.basicSuite = &kBasicSuite;
    // An opaque, non-null value for the effect to hand back; the callbacks here do not read it.
    in_.effectRef = reinterpret_cast<hostapi::EffectRef>(this);
    in_.appId = options.appId;
    in_.versionMajor = options.versionMajor;
    in_.versionMinor = options.versionMinor;
    in_.quality = 1;
    in_.timeScale = kTimeScale;
    in_.timeStep = kTimeStep;
    in_.localTimeStep = kTimeStep;
    in_.totalTime = kTotalTime;
    in_.width = kDefaultWidth;
    in_.height = kDefaultHeight;
    in_.downsampleX = {1, 1};
    in_.downsampleY = {1, 1};
    in_.pixelAspectRatio = {1, 1};
}

HostSession::~HostSession()
{
    // The set-down commands may call back into the host, so they have to be sent while the session
    // is still the active one.
    teardown();
    activeSession = nullptr;
}

HostSession& HostSession::active()
{
    if (activeSession == nullptr) {
        throw std::logic_error("host callback outside a session");
    }
    return *activeSession;
}

void HostSession::setTime(double seconds) noexcept
{
    // The limit of an hour is 10800000 units, which fits easily in 32 bits. Half a second gives
    // 1500.
    in_.currentTime = static_cast<std::int32_t>(std::lround(std::clamp(seconds, 0.0, 3600.0) * kTimeScale));
    // The composition lasts at least a frame beyond the time shown.
    in_.totalTime = std::max(kTotalTime, in_.currentTime + kTimeStep);
}

hostapi::Error HostSession::send(hostapi::Command command, hostapi::ParamDef** params, hostapi::World* output,
                                 void* extra)
{
    // As a host does, the output record starts each command with the data
    // the host holds for the effect.
    out_.globalData = in_.globalData;
    out_.sequenceData = in_.sequenceData;
    // Without this a command that leaves no message would seem to repeat the one before it.
    out_.returnMessage[0] = '\0';
    // Requests that concern one command only start cleared.
    out_.flags &= ~(hostapi::kOutDisplayErrorMessage | hostapi::kOutRefreshUI | hostapi::kOutForceRerender);
    const hostapi::Error error =
        entry_(static_cast<std::int32_t>(command), &in_, &out_, params, output, extra);
    // What the effect put in the output record becomes the host's copy for the next command, even
    // when this one failed. An effect that clears a field in its set-down thereby clears it here
    // too, and teardown relies on these fields to see what is still held.
    in_.globalData = out_.globalData;
    in_.sequenceData = out_.sequenceData;
    return error;
}

hostapi::Error HostSession::about(std::string& text)
{
    const hostapi::Error error = send(hostapi::Command::About);
    text = out_.returnMessage;
    // Line breaks that arrive as carriage returns become newlines. The text is filled in whatever
    // the error, so a failed command may give an empty one.
    std::replace(text.begin(), text.end(), '\r', '\n');
    return error;
}

hostapi::Error HostSession::globalSetup()
{
    return send(hostapi::Command::GlobalSetup);
}

hostapi::Error HostSession::globalSetdown()
{
    return send(hostapi::Command::GlobalSetdown);
}

hostapi::Error HostSession::paramsSetup()
{
    // callbackAddParam appends to this list while the command runs, so entries from an earlier
    // setup must go first.
    declared_.clear();
    const hostapi::Error error = send(hostapi::Command::ParamsSetup);
    // Index 0 is the input layer, which the effect does not declare. So value i belongs to
    // declaration i - 1, and three declared parameters give a count of 4. The list is built from
    // whatever was declared, even if the command reports an error.
    values_.assign(1, hostapi::ParamDef{});
    values_[0].type = hostapi::ParamType::Layer;
    values_.insert(values_.end(), declared_.begin(), declared_.end());
    in_.paramCount = static_cast<std::int32_t>(values_.size());
    // Points start out following the layer's size; setValue takes a point off this list once it
    // has a value of its own.
    pointsAtDefault_.clear();
    for (std::size_t index = 1; index < values_.size(); ++index) {
        if (values_[index].type == hostapi::ParamType::Point) {
            pointsAtDefault_.insert(static_cast<std::int32_t>(index));
        }
    }
    return error;
}

hostapi::Error HostSession::sequenceSetup()
{
    return send(hostapi::Command::SequenceSetup);
}

hostapi::Error HostSession::sequenceResetup(hostapi::Handle handle)
{
    // The handle becomes the sequence data the effect sees in this command. Any handle held until
    // now is replaced, not disposed of.
    in_.sequenceData = handle;
    return send(hostapi::Command::SequenceResetup);
}

hostapi::Error HostSession::sequenceResetupFromPreset(std::span<const std::uint8_t> preset)
{
    // These four bytes go in front of the preset's own, so a preset of 10 bytes reaches the effect
    // as a handle of 14.
    std::vector<std::uint8_t> flat = {0x00, 0x01, 0x00, 0x06};
    flat.insert(flat.end(), preset.begin(), preset.end());
    const hostapi::Handle handle = newHandle(flat);
    // A refused handle ends the attempt before any command is sent, which leaves the current
    // sequence data in place.
    if (handle == nullptr) {
        return hostapi::kErrOutOfMemory;
    }
    return sequenceResetup(handle);
}

hostapi::Error HostSession::sequenceFlatten()
{
    return send(hostapi::Command::SequenceFlatten);
}

hostapi::Error HostSession::sequenceSetdown()
{
    return send(hostapi::Command::SequenceSetdown);
}

// The pointers lead into the live values, so what the effect writes through them stays after the
// command. They go stale when the list is rebuilt, which is why they are collected afresh for each
// command that passes them.
std::vector<hostapi::ParamDef*> HostSession::paramPointers()
{
    std::vector<hostapi::ParamDef*> pointers;
    for (hostapi::ParamDef& def : values_) {
        pointers.push_back(&def);
    }
    return pointers;
}

hostapi::Error HostSession::userChangedParam(std::int32_t index)
{
    std::vector<hostapi::ParamDef*> params = paramPointers();
    hostapi::UserChangedParamExtra extra{index};
    return send(hostapi::Command::UserChangedParam, params.data(), nullptr, &extra);
}

hostapi::Error HostSession::updateParamsUI()
{
    std::vector<hostapi::ParamDef*> params = paramPointers();
    return send(hostapi::Command::UpdateParamsUI, params.data());
}

hostapi::Error HostSession::arbitrary(hostapi::ArbitraryExtra& extra)
{
    return send(hostapi::Command::ArbitraryCallback, nullptr, nullptr, &extra);
}

hostapi::Error HostSession::event(hostapi::EventExtra& extra)
{
    std::vector<hostapi::ParamDef*> params = paramPointers();
    return send(hostapi::Command::Event, params.data(), nullptr, &extra);
}

// The setup both render paths share. It keeps pointers to the caller's frames and leaves them set
// after the render, so the frames must live as long as the effect may still call back for them.
void HostSession::prepareRender(Frame* input, Frame& output)
{
    // The effect asks the host to copy the input into the output, which the
    // band threads do; they start while the effect gets the frame ready.
    startBandThreads();
    renderDepth_ = output.depth();
    composition_.setDepth(renderDepth_);
    renderInput_ = input;
    renderOutput_ = &output;
    // The input's size is the layer's size when there is an input, even if the output has another;
    // it also scales the default points.
    const Frame& sized = input != nullptr ? *input : output;
    in_.width = sized.width();
    in_.height = sized.height();
    // A session that has not run paramsSetup still needs the input layer at index 0.
    if (values_.empty()) {
        values_.assign(1, hostapi::ParamDef{});
        in_.paramCount = 1;
    }
    values_[0].type = hostapi::ParamType::Layer;
    values_[0].u.layer.world = input != nullptr ? input->world() : hostapi::World{};
    // Comes last because it reads the width and height set above.
    placeDefaultPoints();
}

void HostSession::placeDefaultPoints()
{
    // A point's declared default is a percentage of the layer's size; the
    // value the effect reads is in the layer's pixels.
    for (const std::int32_t index : pointsAtDefault_) {
        hostapi::PointParam& point = values_[static_cast<std::size_t>(index)].u.point;
        // The default is a percentage in 16.16. For 50 %, stored as 3276800, and a width of 1920
        // the result is 960 pixels, stored as 62914560. It starts from the default each time, so a
        // change of size between renders does not add up.
        point.x = fixedOf(point.defaultX / 65536.0 * in_.width / 100.0);
        point.y = fixedOf(point.defaultY / 65536.0 * in_.height / 100.0);
    }
}

hostapi::Error HostSession::render(Frame* input, Frame& output)
{
    prepareRender(input, output);
    std::vector<hostapi::ParamDef*> params = paramPointers();
    return send(hostapi::Command::Render, params.data(), &output.world());
}

// Unlike a render, this sets no output and leaves the default points where they were. Without an
// input, the size and depth of the last use stay in force.
hostapi::Error HostSession::doDialog(Frame* input)
{
    renderInput_ = input;
    if (input != nullptr) {
        renderDepth_ = input->depth();
        in_.width = input->width();
        in_.height = input->height();
    }
    if (values_.empty()) {
        values_.assign(1, hostapi::ParamDef{});
        in_.paramCount = 1;
    }
    values_[0].type = hostapi::ParamType::Layer;
    values_[0].u.layer.world = input != nullptr ? input->world() : hostapi::World{};
    std::vector<hostapi::ParamDef*> params = paramPointers();
    const hostapi::Error error = send(hostapi::Command::DoDialog, params.data());
    // The frame was lent for the dialog alone; later checkouts of the input get an empty world
    // until another call supplies one.
    renderInput_ = nullptr;
    return error;
}

hostapi::Error HostSession::smartRender(Frame* input, Frame& output)
{
    prepareRender(input, output);
    hostapi::PreRenderInput preInput{};
    preInput.outputRequest.rect = {0, 0, output.width(), output.height()};
    // Bytes per pixel times two gives the bits per channel, as a pixel has four channels: 4, 8 and
    // 16 bytes become 8, 16 and 32 bits.
    preInput.bitDepth = static_cast<std::int16_t>(pixelBytes(output.depth()) * 2);
    hostapi::PreRenderOutput preOutput{};
    hostapi::PreRenderExtra preExtra{&preInput, &preOutput, &kPreRenderCallbacks};
    // The effect gets no parameter list in either stage and has to check parameters out by index.
    // If the first stage fails, the second is not sent.
    if (const hostapi::Error error = send(hostapi::Command::SmartPreRender, nullptr, nullptr, &preExtra);
        error != hostapi::kErrNone) {
        return error;
    }
    // Whatever the effect left in preRenderData is passed on untouched; it is the link between its
    // two stages.
    hostapi::SmartRenderInput smartInput{preInput.bitDepth, 0, preOutput.preRenderData};
    hostapi::SmartRenderExtra smartExtra{&smartInput, &kSmartRenderCallbacks};
    return send(hostapi::Command::SmartRender, nullptr, nullptr, &smartExtra);
}

// The effect releases its own data, so the request goes to its callback instead of erasing the
// handle here. The handle is a separate argument because a parameter's current value and its
// default are both disposed of this way.
hostapi::Error HostSession::disposeArbitrary(const hostapi::ParamDef& def, hostapi::Handle handle)
{
    hostapi::ArbitraryExtra extra{};
    extra.function = hostapi::ArbitraryFunction::Dispose;
    extra.id = def.u.arbitrary.id;
    extra.refcon = def.u.arbitrary.refcon;
    extra.u.dispose.data = handle;
    return arbitrary(extra);
}

hostapi::Error HostSession::disposeArbitraryValues()
{
    hostapi::Error result = hostapi::kErrNone;
    for (std::size_t index = 1; index < values_.size(); ++index) {
        hostapi::ParamDef& def = values_[index];
        if (def.type != hostapi::ParamType::ArbitraryData) {
            continue;
        }
        const hostapi::ParamDef& declaration = declared_[index - 1];
        // Until a value is set, the current value and the default are the same handle. Once the
        // effect has disposed of it through the host, it is no longer in handles_, and the second
        // pass skips it.
        for (hostapi::Handle handle : {def.u.arbitrary.value, declaration.u.arbitrary.defaultValue}) {
            if (handle == nullptr || handles_.count(handle) == 0) {
                continue;
            }
            if (const hostapi::Error error = disposeArbitrary(def, handle); error != hostapi::kErrNone) {
                // The loop goes on after a failure so that the remaining values still get
                // released; the last error is the one returned.
                result = error;
            }
        }
        def.u.arbitrary.value = nullptr;
    }
    return result;
}

void HostSession::teardown()
{
    if (tornDown_) {
        return;
    }
    // Set before any command goes out, so an explicit teardown followed by the destructor's sends
    // nothing twice.
    tornDown_ = true;
    // Disposal runs inside the effect, so it comes before the set-downs, while the effect still
    // has its sequence and global data. The sequence then goes before the global data, the reverse
    // of setup, and a level with no data left gets no command.
    disposeArbitraryValues();
    if (in_.sequenceData != nullptr) {
        sequenceSetdown();
    }
    if (in_.globalData != nullptr) {
        globalSetdown();
    }
}

// ---- Parameters ---------------------------------------------------------------------

hostapi::ParamDef& HostSession::value(std::int32_t index)
{
    // Index 0 is the input layer. An index out of range throws, and so does a negative one, which
    // turns into a huge number in the cast.
    return values_.at(static_cast<std::size_t>(index));
}

std::int32_t HostSession::indexOf(const std::string& name) const noexcept
{
    // The first match wins when two parameters share a name. The result is an index into the
    // values, hence the 1 added for the input layer.
    for (std::size_t i = 0; i < declared_.size(); ++i) {
        if (name == declared_[i].name) {
            return static_cast<std::int32_t>(i + 1);
        }
    }
    return -1;
}

bool HostSession::setValue(const std::string& name, const std::string& text, std::string& error)
{
    const std::int32_t index = indexOf(name);
    if (index < 0) {
        error = "no parameter \"" + name + "\"";
        return false;
    }
    hostapi::ParamDef& def = value(index);
    // Slider limits are read from the declaration because the effect can write to the live values
    // through the pointers it receives. The live value is changed only after the text has passed
    // its checks.
    const hostapi::ParamDef& declaration = declared_[static_cast<std::size_t>(index - 1)];
    double number = 0;
    double second = 0;
    bool on = false;
    hostapi::Pixel8 colour{};
    switch (def.type) {
    case hostapi::ParamType::FloatSlider:
        if (!parseNumber(text, number) ||
            !fitFloatRange(number, declaration.u.floatSlider.validMin, declaration.u.floatSlider.validMax)) {
            const int precision = declaration.u.floatSlider.precision;
            error = name + " takes a number from " + decimal(declaration.u.floatSlider.validMin, precision) +
                    " to " + decimal(declaration.u.floatSlider.validMax, precision);
            return false;
        }
        def.u.floatSlider.value = number;
        break;
    // The number is compared after conversion to 16.16, so it is rounded the same way as the
    // bound: with a lower bound of 6554, the text 0.1 gives 6553.6, rounds to 6554 and is
    // accepted.
    case hostapi::ParamType::FixedSlider:
        // Beyond ±32767 a number has no 16.16 value to compare.
        if (!parseNumber(text, number) || std::fabs(number) > 32767.0 ||
            fixedOf(number) < declaration.u.fixedSlider.validMin ||
            fixedOf(number) > declaration.u.fixedSlider.validMax) {
            const int precision = declaration.u.fixedSlider.precision;
            error = name + " takes a number from " + decimal(declaration.u.fixedSlider.validMin / 65536.0, precision) +
                    " to " + decimal(declaration.u.fixedSlider.validMax / 65536.0, precision);
            return false;
        }
        def.u.fixedSlider.value = fixedOf(number);
        break;
    case hostapi::ParamType::Angle:
        // The angle is stored as given and not reduced to a single turn, so the number of whole
        // turns reaches the effect.
        if (!parseNumber(text, number) || std::fabs(number) > kLargestPointOrAngle) {
            error = name + " takes an angle in degrees from " + decimal(-kLargestPointOrAngle, 0) + " to " +
                    decimal(kLargestPointOrAngle, 0);
            return false;
        }
        def.u.angle.value = fixedOf(number);
        break;
    case hostapi::ParamType::Checkbox:
        if (!parseSwitch(text, on)) {
            error = name + " takes on or off";
            return false;
        }
        def.u.checkbox.value = on ? 1 : 0;
        break;
    case hostapi::ParamType::Popup: {
        const std::int32_t choice = popupChoice(def.u.popup, text);
        if (choice == 0) {
            error = name + " takes one of " + choiceList(def.u.popup.choices) + ", or the choice's number from 1 to " +
                    std::to_string(def.u.popup.choiceCount);
            return false;
        }
        def.u.popup.value = choice;
        break;
    }
    case hostapi::ParamType::Color:
        if (!parseColour(text, colour)) {
            error = name + " takes #RRGGBB or r,g,b, each from 0 to 255";
            return false;
        }
        def.u.color.value = colour;
        break;
    case hostapi::ParamType::Point:
        if (!parsePair(text, number, second) || std::fabs(number) > kLargestPointOrAngle ||
            std::fabs(second) > kLargestPointOrAngle) {
            error = name + " takes x,y in pixels, each from " + decimal(-kLargestPointOrAngle, 0) + " to " +
                    decimal(kLargestPointOrAngle, 0);
            return false;
        }
        def.u.point.x = fixedOf(number);
        def.u.point.y = fixedOf(second);
        // From now on renders leave this point alone; otherwise placeDefaultPoints would overwrite
        // it with the declared default.
        pointsAtDefault_.erase(index);
        break;
    case hostapi::ParamType::Layer: {
        // Tested before the scene is searched, so a layer that is itself named "none" cannot be
        // picked.
        if (text == "none") {
            def.u.layer.layerId = 0;
            break;
        }
        const auto found = std::find_if(scene_.layers.begin(), scene_.layers.end(),
                                        [&](const SceneLayer& layer) { return layer.name == text; });
        if (found == scene_.layers.end()) {
            error = "the scene has no layer \"" + text + "\"";
            return false;
        }
        if (found->isLight()) {
            error = "\"" + text + "\" is a light, not a layer with pixels";
            return false;
        }
        // Layer ids count from 1 so that 0 can mean no layer: the third layer in the scene gets id
        // 3, and layerWorld subtracts the 1 again.
        def.u.layer.layerId = static_cast<std::int32_t>(found - scene_.layers.begin()) + 1;
        break;
    }
    case hostapi::ParamType::ArbitraryData: {
        // The host turns text into the parameter's data through the
        // effect's own scan callback, as it does for pasted text.
        const std::string printed = "1\n" + text;
        hostapi::Handle scanned = nullptr;
        hostapi::ArbitraryExtra extra{};
        extra.function = hostapi::ArbitraryFunction::Scan;
        extra.id = def.u.arbitrary.id;
        extra.refcon = def.u.arbitrary.refcon;
        // The text is lent for the length of the call, and the effect returns its new handle
        // through the last member.
        extra.u.scan = {printed.c_str(), static_cast<std::uint32_t>(printed.size()), &scanned};
        // Success without a handle counts as a refusal too, so the old value is given up only when
        // there is a new one to replace it.
        if (arbitrary(extra) != hostapi::kErrNone || scanned == nullptr) {
            error = "the effect did not take \"" + text + "\" for " + name;
            return false;
        }
        // The declaration still refers to the default handle, and disposeArbitraryValues releases
        // it later, so only a value set since then is disposed of here.
        if (def.u.arbitrary.value != declaration.u.arbitrary.defaultValue) {
            disposeArbitrary(def, def.u.arbitrary.value);
        }
        def.u.arbitrary.value = scanned;
        break;
    }
    case hostapi::ParamType::GroupStart:
    case hostapi::ParamType::GroupEnd:
        error = name + " is a group, not a value";
        return false;
    }
    // Reached only after a value was stored. The effect sees the flag in the parameter it is
    // passed next.
    def.changeFlags = hostapi::kChangeValue;
    return true;
}

// ---- Data ---------------------------------------------------------------------------

hostapi::Handle HostSession::newHandle(std::span<const std::uint8_t> bytes)
{
    const hostapi::Handle handle = callbackNewHandle(bytes.size());
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (handle != nullptr && !bytes.empty()) {
        std::memcpy(handles_.at(handle)->bytes.get(), bytes.data(), bytes.size());
    }
    return handle;
}

std::vector<std::uint8_t> HostSession::bytesOf(hostapi::Handle handle) const
{
    const auto found = handles_.find(handle);
    // An unknown handle and an empty one both give an empty result.
    if (found == handles_.end()) {
        return {};
    }
    const hostapi::HandleBlock& block = *found->second;
    return std::vector<std::uint8_t>(block.bytes.get(), block.bytes.get() + block.size);
}

// ---- Callbacks ----------------------------------------------------------------------

hostapi::Handle HostSession::callbackNewHandle(std::uint64_t size)
{
    // Refusal by size comes first; refuseHandle, when set, can then turn down a smaller request,
    // which lets a caller play out a lack of memory.
    if (size > kLargestHandle || (refuseHandle && refuseHandle(size))) {
        return nullptr;
    }
    auto block = std::make_unique<hostapi::HandleBlock>();
    // At least one zeroed byte is allocated, so locking an empty handle still gives a pointer,
    // while the recorded size stays 0.
    block->bytes = std::make_unique<std::uint8_t[]>(std::max<std::uint64_t>(size, 1));
    block->size = size;
    const hostapi::Handle handle = block.get();
    // The block's address is both the handle and the key. The block itself does not move when the
    // map grows, so pointers from a lock hold until the handle is disposed of.
    handles_.emplace(handle, std::move(block));
    return handle;
}

void* HostSession::callbackLockHandle(hostapi::Handle handle) noexcept
{
    const auto found = handles_.find(handle);
    // The handle serves as a key and is not followed, so one that was already disposed of gives
    // null here.
    if (found == handles_.end()) {
        return nullptr;
    }
    ++found->second->locks;
    return found->second->bytes.get();
}

void HostSession::callbackUnlockHandle(hostapi::Handle handle) noexcept
{
    // An unlock without a matching lock is ignored, which keeps the count from going below zero.
    if (const auto found = handles_.find(handle); found != handles_.end() && found->second->locks > 0) {
        --found->second->locks;
    }
}

void HostSession::callbackDisposeHandle(hostapi::Handle handle) noexcept
{
    handles_.erase(handle);
}

std::uint64_t HostSession::callbackHandleSize(hostapi::Handle handle) const noexcept
{
    const auto found = handles_.find(handle);
    return found != handles_.end() ? found->second->size : 0;
}

hostapi::World HostSession::layerWorld(std::int32_t layerId)
{
    // Layers are drawn only once a render has named its output. Before that, and for id 0, the
    // effect gets an empty world.
    if (layerId <= 0 || renderOutput_ == nullptr) {
        return {};
    }
    const Frame* frame = composition_.layerFrame(static_cast<std::size_t>(layerId - 1));
    return frame != nullptr ? frame->world() : hostapi::World{};
}

hostapi::Error HostSession::callbackCheckout(std::int32_t index, hostapi::ParamDef* out)
{
    if (out == nullptr || index < 0 || static_cast<std::size_t>(index) >= values_.size()) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = values_[static_cast<std::size_t>(index)];
    // The effect gets a copy, so what it writes there does not change the stored value. The world
    // of a layer is filled in at this moment: the input from the current frame, another layer from
    // the composition.
    if (index == 0) {
        out->u.layer.world = renderInput_ != nullptr ? renderInput_->world() : hostapi::World{};
    } else if (out->type == hostapi::ParamType::Layer) {
        out->u.layer.world = layerWorld(out->u.layer.layerId);
    }
    // A refused checkout is not counted, so the counter returns to zero when each successful one
    // is checked in. A negative count means too many checkins.
    ++outstandingCheckouts_;
    return hostapi::kErrNone;
}

hostapi::Error HostSession::callbackCheckin() noexcept
{
    --outstandingCheckouts_;
    return hostapi::kErrNone;
}

hostapi::Error HostSession::callbackAddParam(std::int32_t index, const hostapi::ParamDef* def)
{
    // Parameters can only be appended, which is what -1 asks for; inserting at a position is
    // refused.
    if (def == nullptr || index != -1) {
        return hostapi::kErrBadCallbackParam;
    }
    // The hook can refuse a parameter before it is recorded, so a refused one does not take up an
    // index.
    if (addParamAnswer) {
        if (const hostapi::Error error = addParamAnswer(*def); error != hostapi::kErrNone) {
            return error;
        }
    }
    declared_.push_back(*def);
    return hostapi::kErrNone;
}

hostapi::Error HostSession::callbackProgress(std::int32_t done, std::int32_t total)
{
    // Recorded before the hook answers, so a report that leads to a cancel is in the list too.
    // Without a hook the effect is told to go on.
    progressReports.emplace_back(done, total);
    return progressAnswer ? progressAnswer(done, total) : hostapi::kErrNone;
}

hostapi::Error HostSession::callbackAcquireSuite(const char* name, std::int32_t version, const void** suite)
{
    *suite = nullptr;
    // Suites named as missing are refused in every version, ahead of the search. After that the
    // fixed table is tried, then the composition and last the panel.
    if (name == nullptr || missingSuites.count(name) != 0) {
        return hostapi::kErrBadCallbackParam;
    }
    for (const SuiteEntry& entry : kSuites) {
        if (entry.version == version && std::strcmp(entry.name, name) == 0) {
            *suite = entry.suite;
            return hostapi::kErrNone;
        }
    }
    *suite = Composition::suite(name, version);
    if (*suite == nullptr) {
        *suite = panel.acquire(name, version);
    }
    return *suite != nullptr ? hostapi::kErrNone : hostapi::kErrBadCallbackParam;
}

hostapi::Error HostSession::callbackNewWorld(std::int32_t width, std::int32_t height, hostapi::PixelFormat format,
                                             hostapi::World* out)
{
    constexpr std::int32_t kLargest = 16384;
    // An unknown format falls through to 8 bits, so the test below checks the format again for
    // that depth. The size limit keeps a row of float pixels to 262144 bytes.
    const Depth depth = format == hostapi::kPixelFormatArgb64    ? Depth::Bits16
                        : format == hostapi::kPixelFormatArgb128 ? Depth::Float
                                                                  : Depth::Bits8;
    if (out == nullptr || width < 1 || height < 1 || width > kLargest || height > kLargest ||
        (depth == Depth::Bits8 && format != hostapi::kPixelFormatArgb32)) {
        return hostapi::kErrBadCallbackParam;
    }
    auto frame = std::make_unique<Frame>(depth, width, height);
    *out = frame->world();
    // std::move by itself moves nothing; the pointer is taken over inside emplace, after get() has
    // been evaluated as the key. The record given out leads back to this frame, so the entry must
    // stay until the effect disposes of the world.
    effectWorlds_.emplace(frame.get(), std::move(frame));
    return hostapi::kErrNone;
}

hostapi::Error HostSession::callbackDisposeWorld(hostapi::World* world) noexcept
{
    const Frame* frame = Frame::of(world);
    // Only worlds made by callbackNewWorld are in this map, so the render's input and output are
    // refused. Blanking the record afterwards means a second disposal through it finds no frame
    // and returns an error.
    if (frame == nullptr || effectWorlds_.erase(frame) == 0) {
        return hostapi::kErrBadCallbackParam;
    }
    *world = hostapi::World{};
    return hostapi::kErrNone;
}

hostapi::Error HostSession::callbackUpdateParamUI(std::int32_t index, const hostapi::ParamDef* def)
{
    if (def == nullptr || index < 1 || static_cast<std::size_t>(index) >= values_.size()) {
        return hostapi::kErrBadCallbackParam;
    }
    // The whole definition is kept for the caller to inspect, but only the interface flags are
    // applied; a changed value in it has no effect.
    uiUpdates.push_back({index, *def});
    values_[static_cast<std::size_t>(index)].uiFlags = def->uiFlags;
    return hostapi::kErrNone;
}

hostapi::Error HostSession::callbackRegister(const char* matchName, hostapi::PluginId* id)
{
    registeredMatchName = matchName != nullptr ? matchName : "";
    *id = Composition::kPluginId;
    return hostapi::kErrNone;
}

hostapi::Error HostSession::callbackCheckoutLayer(const hostapi::RenderRequest* request, hostapi::CheckoutResult* out)
{
    if (request == nullptr || out == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    lastPreRenderRequest = *request;
    // The whole input is offered whatever area was requested, and an empty rectangle when there is
    // no input. The request is kept so that a caller can see what the effect asked for.
    const hostapi::Rect layer = renderInput_ != nullptr
                                    ? hostapi::Rect{0, 0, renderInput_->width(), renderInput_->height()}
                                    : hostapi::Rect{};
    out->resultRect = layer;
    out->maxResultRect = layer;
    return hostapi::kErrNone;
}

// Gives out the frame's own record, not a copy. Having no input is a valid case, reported as
// success with a null world, while callbackOutput treats a missing output as an error.
hostapi::Error HostSession::callbackLayerPixels(hostapi::World** out) noexcept
{
    *out = renderInput_ != nullptr ? &renderInput_->world() : nullptr;
    return hostapi::kErrNone;
}

hostapi::Error HostSession::callbackOutput(hostapi::World** out) noexcept
{
    *out = renderOutput_ != nullptr ? &renderOutput_->world() : nullptr;
    return renderOutput_ != nullptr ? hostapi::kErrNone : hostapi::kErrBadCallbackParam;
}

} // namespace standin
