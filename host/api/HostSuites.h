#pragma once

#include "host/api/CompositionSuites.h"
#include "host/api/HostParams.h"
#include "host/api/HostTypes.h"
#include "host/api/HostWorld.h"

#include <cstdint>

// The host's suites: tables of functions the effect acquires by name and
// version through the basic suite and releases within the same command.

namespace hostapi {

/// The function table through which every other suite is had.
struct BasicSuite {
    /// Writes the suite's table to `suite`; non-zero (and null) when the
    /// host does not have that suite in that version.
    Error (*acquireSuite)(const char* name, std::int32_t version, const void** suite);
    Error (*releaseSuite)(const char* name, std::int32_t version);
};

struct WorldSuite2 {
    static constexpr const char* kName = "PF World Suite";
    static constexpr std::int32_t kVersion = 2;
    /// A new world of that size and format, cleared to transparent black
    /// when `clear` is 1.
    Error (*newWorld)(EffectRef effect, std::int32_t width, std::int32_t height, std::uint8_t clear,
                      PixelFormat format, World* out);
    Error (*disposeWorld)(EffectRef effect, World* world);
    Error (*pixelFormat)(const World* world, PixelFormat* out);
};

/// Acquired by the host layer with the world suite; the effect calls none
/// of its functions.
struct ColorParamSuite1 {
    static constexpr const char* kName = "PF ColorParamSuite";
    static constexpr std::int32_t kVersion = 1;
};

struct ParamUtilsSuite2 {
    static constexpr const char* kName = "PF Param Utils Suite";
    static constexpr std::int32_t kVersion = 2;
    /// Replaces the UI state (flags, name) of parameter `index` by that of
    /// `def`.
    Error (*updateParamUI)(EffectRef effect, std::int32_t index, const ParamDef* def);
};

struct FillMatteSuite2 {
    static constexpr const char* kName = "PF Fill Matte Suite";
    static constexpr std::int32_t kVersion = 2;
    /// Fills `rect` of `world` (the whole world when null) with `color`.
    Error (*fill)(EffectRef effect, const Pixel8* color, const Rect* rect, World* world);
};

/// Premiere Pro's pixel formats, first character in the lowest byte: the
/// formats the editor's frame conversion names by their memory order.
inline constexpr PixelFormat kPremiereBgraFloat = lowFirstCode("BGra");
inline constexpr PixelFormat kPremiereBgra8 = lowFirstCode("bgra");
inline constexpr PixelFormat kPremiereArgbFloat = lowFirstCode("ARgb");
/// The answer for a world whose format is not known.
inline constexpr PixelFormat kPremiereInvalidFormat = lowFirstCode("badf");

/// Premiere Pro's description of a world's pixels.
struct PixelFormatSuite1 {
    static constexpr const char* kName = "PF Pixel Format Suite";
    static constexpr std::int32_t kVersion = 1;
    Error (*pixelFormat)(const World* world, PixelFormat* out);
};

struct UtilitySuite7 {
    static constexpr const char* kName = "AEGP Utility Suite";
    static constexpr std::int32_t kVersion = 7;
    /// Registers the effect under its match name for the composition
    /// services and returns its id.
    Error (*registerWithHost)(void* globalRefcon, const char* matchName, PluginId* out);
};

/// Computes through the host's C library, so that results match the host's
/// own arithmetic.
struct AnsiSuite1 {
    static constexpr const char* kName = "PF ANSI Suite";
    static constexpr std::int32_t kVersion = 1;
    double (*hypot)(double x, double y);
    double (*exp)(double x);
};

} // namespace hostapi
