#pragma once

#include "host/abstraction/HostSuites.h"
#include "host/api/HostRecords.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

/// One composition light as the per-light render sees it.
struct LightRecord {
    double position[4]; ///< world x, y, z of the light, w = 1
    double view[4];     ///< the position in camera space
    double projectedX;  ///< the light in output pixels (downsampling applied)
    double projectedY;
    double depth; ///< view z: distance in front of the camera
    double viewW;
    double red; ///< the light's colour, 0 to 1
    double green;
    double blue;
    float intensity;                         ///< 1 = 100 %
    char name[hostapi::kMaxLayerName + 1];   ///< the layer's name, always terminated
    std::int32_t lightType;                  ///< as the host reports it
    std::int32_t nameNumber;                 ///< the first number in the name, 0 without one
    float orderKey;                          ///< 0: layer order is list order
    std::int32_t layerIndex;                 ///< where the light lies among the composition's layers
};

/// How "Delay Order" orders the lights.
enum class LightOrder : std::int32_t {
    LayerOrder = 0,
    NameForward = 1,
    NameReverse = 2,
    Randomize = 3,
};

/// The composition the effect's layer lies in, its layer count, and the
/// composition time of an effect time.
struct EffectComposition {
    hostapi::Time compTime;
    hostapi::LayerRef effectLayer;
    hostapi::CompRef comp;
    std::int32_t layerCount;
};

hostapi::Error effectComposition(const hostapi::InData& in, AegpSuites& suites, std::int32_t time,
                                 EffectComposition& found);

/// Lists the composition's lights at effect time `time` whose names
/// contain `nameText` (letters in any case; an empty text matches none) and
/// whose video is on, top layer first. A light at or behind the camera is
/// left out: it cannot be seen. The first host error ends the list (the
/// lights found so far stay) and is returned; a missing suite throws.
hostapi::Error enumerateLights(const hostapi::InData& in, AegpSuites& suites, std::int32_t time,
                               std::string_view nameText, std::vector<LightRecord>& lights);

/// Orders the lights for the delay per light: layer order (kept), by the
/// number in their names up or down (ties keep layer order), or shuffled
/// by the C library sequence seeded with `seed`.
void orderLights(std::vector<LightRecord>& lights, LightOrder order, std::uint32_t seed);

/// Where `part` first occurs in `text`, letters compared without case;
/// nothing for an empty part.
std::optional<std::size_t> findNoCase(std::string_view text, std::string_view part) noexcept;

/// The first run of decimal digits in `name` (at most 19 digits read) as a
/// number, saturated at the int32 range; false when there is none.
bool firstNumberInName(std::string_view name, std::int32_t& number) noexcept;
