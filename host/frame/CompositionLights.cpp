/*
 * Finds the lights that a name text selects in the effect's composition, projects them into the
 * output image and orders them for the delay per light. enumerateLights resolves the composition
 * and its time first, reads one camera for the whole list, then filters each layer before it reads
 * a light's streams and position. orderLights works afterwards on the finished list and relies on
 * the name number and order key stored in each record.
 */
#include "host/frame/CompositionLights.h"

#include "host/frame/CameraProjection.h"
#include "host/state/EffectGlobals.h"
#include "platform/CRand.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr std::size_t kMostNameDigits = 19;

// Maps only ASCII a to z, whatever the locale; other bytes, such as those of accented letters,
// come back unchanged and must match exactly.
char upper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

/// Whether layer `layer` is a light that the name text selects and that is
/// on; its name and name number are filled either way.
hostapi::Error isWantedLight(AegpSuites& suites, hostapi::LayerRef layer, std::string_view nameText,
                             LightRecord& record, bool& wanted)
{
    const auto& layers = suites.get<hostapi::LayerSuite5>();
    wanted = false;
    std::int32_t type = -1;
    // A layer of another type leaves through the same return with kErrNone and `wanted` still
    // false, so the caller skips it without ending the list.
    if (const hostapi::Error error = layers.objectType(layer, &type);
        error != hostapi::kErrNone || type != hostapi::kObjectLight) {
        return error;
    }
    // The host writes at most 32 characters and a terminator; the last
    // byte is cleared again so that the name ends inside its field whatever
    // the host wrote.
    if (const hostapi::Error error = layers.layerName(layer, record.name); error != hostapi::kErrNone) {
        return error;
    }
    record.name[hostapi::kMaxLayerName] = '\0';
    const std::string_view name(record.name);
    // The optional is tested, not the position in it, so a match at index 0 counts.
    if (!findNoCase(name, nameText)) {
        return hostapi::kErrNone;
    }
    std::int32_t number = 0;
    record.nameNumber = firstNumberInName(name, number) ? number : 0;
    std::uint8_t videoOn = 0;
    const hostapi::Error error = layers.isVideoReallyOn(layer, &videoOn);
    wanted = error == hostapi::kErrNone && videoOn != 0;
    return error;
}

/// Type, colour, intensity and place of a light at `compTime`.
hostapi::Error readLight(AegpSuites& suites, hostapi::LayerRef layer, const hostapi::Time& compTime,
                         const CameraWithView& camera, const ImagePlane& plane, LightRecord& record)
{
    const hostapi::PluginId plugin = effectGlobals().aegpPluginId;
    const auto& streams = suites.get<hostapi::StreamSuite4>();
    if (const hostapi::Error error = suites.get<hostapi::LightSuite2>().lightType(layer, &record.lightType);
        error != hostapi::kErrNone) {
        return error;
    }
    hostapi::StreamValue colour{};
    if (const hostapi::Error error = streams.layerStreamValue(plugin, layer, hostapi::kStreamColor, &compTime, &colour);
        error != hostapi::kErrNone) {
        return error;
    }
    record.red = colour.color.red;
    record.green = colour.color.green;
    record.blue = colour.color.blue;
    hostapi::StreamValue intensity{};
    if (const hostapi::Error error =
            streams.layerStreamValue(plugin, layer, hostapi::kStreamIntensity, &compTime, &intensity);
        error != hostapi::kErrNone) {
        return error;
    }
    // The host's value is a percentage: 150 becomes 1.5.
    record.intensity = static_cast<float>(intensity.value * 0.01);
    hostapi::Matrix4 toWorld{};
    if (const hostapi::Error error = suites.get<hostapi::LayerSuite5>().layerToWorld(layer, &compTime, &toWorld);
        error != hostapi::kErrNone) {
        return error;
    }
    // Points are row vectors here, so the translation sits in entries 12 to 14. With w at 0
    // instead of 1, the view matrix's own translation would drop out of the product.
    std::copy(toWorld.m + 12, toWorld.m + 15, record.position);
    record.position[3] = 1.0;
    transformPoint(record.position, camera.view, record.view);
    record.depth = record.view[2];
    record.viewW = record.view[3];
    const ProjectedPoint projected = projectViewPoint(record.view, plane);
    record.projectedX = projected.x;
    record.projectedY = projected.y;
    return hostapi::kErrNone;
}

} // namespace

// Each step needs the handle from the one before: layer, then composition, then count. After an
// error the later steps are skipped and their fields keep the zeros set at the start.
hostapi::Error effectComposition(const hostapi::InData& in, AegpSuites& suites, std::int32_t time,
                                 EffectComposition& found)
{
    const auto& effect = suites.get<hostapi::EffectInterfaceSuite1>();
    const auto& layers = suites.get<hostapi::LayerSuite5>();
    found = {};
    hostapi::Error error = effect.effectToCompTime(in.effectRef, time, in.timeScale, &found.compTime);
    if (error == hostapi::kErrNone) {
        error = effect.effectLayer(in.effectRef, &found.effectLayer);
    }
    if (error == hostapi::kErrNone) {
        error = layers.parentComp(found.effectLayer, &found.comp);
    }
    if (error == hostapi::kErrNone) {
        error = layers.compLayerCount(found.comp, &found.layerCount);
    }
    return error;
}

// Appends to `lights` without clearing it, so entries the caller left there stay in front.
hostapi::Error enumerateLights(const hostapi::InData& in, AegpSuites& suites, std::int32_t time,
                               std::string_view nameText, std::vector<LightRecord>& lights)
{
    EffectComposition composition{};
    if (const hostapi::Error error = effectComposition(in, suites, time, composition);
        error != hostapi::kErrNone || composition.layerCount <= 0) {
        return error;
    }
    CameraWithView camera{};
    // The light camera's matrix comes without the pixel aspect ratio; the image plane below
    // carries it instead, so it is applied once.
    if (const hostapi::Error error = getLightCamera(in, suites, time, camera); error != hostapi::kErrNone) {
        return error;
    }
    const ImagePlane plane = imagePlane(in, camera.camera, pixelAspect(in));
    const auto& layers = suites.get<hostapi::LayerSuite5>();
    for (std::int32_t index = 0; index < composition.layerCount; ++index) {
        hostapi::LayerRef layer = nullptr;
        if (const hostapi::Error error = layers.layerByIndex(composition.comp, index, &layer);
            error != hostapi::kErrNone) {
            return error;
        }
        // A fresh zeroed record per layer keeps `orderKey` at 0 and lets nothing from a skipped
        // layer carry over.
        LightRecord record{};
        record.layerIndex = index;
        bool wanted = false;
        if (const hostapi::Error error = isWantedLight(suites, layer, nameText, record, wanted);
            error != hostapi::kErrNone) {
            return error;
        }
        if (!wanted) {
            continue;
        }
        if (const hostapi::Error error = readLight(suites, layer, composition.compTime, camera, plane, record);
            error != hostapi::kErrNone) {
            return error;
        }
        // At the camera's depth a light has no place on the image, and
        // behind the camera it is out of sight.
        if (record.depth > 0.0) {
            lights.push_back(record);
        }
    }
    return hostapi::kErrNone;
}

void orderLights(std::vector<LightRecord>& lights, LightOrder order, std::uint32_t seed)
{
    if (lights.size() < 2) {
        return;
    }
    switch (order) {
    case LightOrder::LayerOrder:
        std::stable_sort(lights.begin(), lights.end(),
                         [](const LightRecord& a, const LightRecord& b) { return a.orderKey < b.orderKey; });
        break;
    case LightOrder::NameForward:
        std::stable_sort(lights.begin(), lights.end(),
                         [](const LightRecord& a, const LightRecord& b) { return a.nameNumber < b.nameNumber; });
        break;
    case LightOrder::NameReverse:
        // Comparing with > instead of reversing a forward sort keeps ties in layer order: numbers
        // 3, 1, 3 give the first 3, the second 3, then 1.
        std::stable_sort(lights.begin(), lights.end(),
                         [](const LightRecord& a, const LightRecord& b) { return a.nameNumber > b.nameNumber; });
        break;
    case LightOrder::Randomize: {
        // Seeding on each call gives the same shuffle for the same seed and number of lights;
        // without it the order could change from one call to the next.
        platform::CRand::seed(seed);
        const auto count = static_cast<int>(std::min<std::size_t>(lights.size(), std::numeric_limits<int>::max()));
        for (int i = 0; i < count - 1; ++i) {
            // Picks j from i to count - 1. The + 1 keeps the quotient below count - i even for the
            // largest random value: with 3 lights left the divisor is just over a third of the
            // range, so the quotient is 0, 1 or 2.
            const int j = i + platform::CRand::next() / (platform::CRand::kRandMax / (count - i) + 1);
            std::swap(lights[static_cast<std::size_t>(i)], lights[static_cast<std::size_t>(j)]);
        }
        break;
    }
    }
}

std::optional<std::size_t> findNoCase(std::string_view text, std::string_view part) noexcept
{
    if (part.empty() || part.size() > text.size()) {
        return std::nullopt;
    }
    // The bound keeps text[at + i] inside the text; "light" in "Key Light" is found at 4.
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < part.size() && upper(text[at + i]) == upper(part[i])) {
            ++i;
        }
        if (i == part.size()) {
            return at;
        }
    }
    return std::nullopt;
}

bool firstNumberInName(std::string_view name, std::int32_t& number) noexcept
{
    const auto first = std::find_if(name.begin(), name.end(), isDigit);
    if (first == name.end()) {
        return false;
    }
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    std::size_t digits = 0;
    // Stops at the first other character or at the digit limit, which leading zeros use up too:
    // "Spot 12b7" gives 12, and "Spot -5" gives 5 because the sign is skipped.
    for (auto at = first; at != name.end() && isDigit(*at) && digits < kMostNameDigits; ++at, ++digits) {
        // Saturating as it goes: nineteen digits do not fit 64 bits either.
        value = std::min(value * 10 + (*at - '0'), kLargest);
    }
    number = static_cast<std::int32_t>(value);
    return true;
}
