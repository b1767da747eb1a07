#pragma once

#include "host/api/HostFlags.h"
#include "host/api/HostParams.h"
#include "host/api/HostSuites.h"
#include "host/api/HostTypes.h"
#include "host/api/HostWorld.h"

#include <cstddef>
#include <cstdint>

namespace hostapi {

/// Platform data the effect can ask the host for.
inline constexpr std::int32_t kPlatformMainWindow = 0;

/// Memory, drawing and text services the host offers every command.
struct UtilityCallbacks {
    /// A new handle of `size` bytes (contents unspecified), or null.
    Handle (*newHandle)(std::uint64_t size);
    /// The handle's memory, fixed until unlocked; null for a null handle.
    void* (*lockHandle)(Handle handle);
    void (*unlockHandle)(Handle handle);
    /// Frees the handle; null is ignored.
    void (*disposeHandle)(Handle handle);
    /// Bytes the handle holds; 0 for a null handle.
    std::uint64_t (*handleSize)(Handle handle);
    /// Fills `rect` of `world` (the whole world when null) with `color`,
    /// converted to the world's depth.
    Error (*fill)(EffectRef effect, const Pixel8* color, const Rect* rect, World* world);
    /// Copies `sourceRect` of `source` (the whole world when null) into
    /// `destRect` of `dest` (the whole world when null), scaling when the
    /// two differ in size.
    Error (*copy)(EffectRef effect, const World* source, World* dest, const Rect* sourceRect, const Rect* destRect);
    /// printf into `buffer` of `size` bytes, always terminated; returns the
    /// length written.
    std::int32_t (*formatText)(char* buffer, std::size_t size, const char* format, ...);
    /// Writes the platform datum `kind` (kPlatformMainWindow: a window
    /// handle) to `out`.
    Error (*platformData)(EffectRef effect, std::int32_t kind, void* out);
};

/// Parameter and progress services of the current command.
struct InteractCallbacks {
    /// The value of parameter `index` at `time` (in `scale` units), into
    /// `out`; check it in again with checkinParam.
    Error (*checkoutParam)(EffectRef effect, std::int32_t index, std::int32_t time, std::int32_t step,
                           std::uint32_t scale, ParamDef* out);
    Error (*checkinParam)(EffectRef effect, ParamDef* param);
    /// Declares a parameter at `index` (-1: append).
    Error (*addParam)(EffectRef effect, std::int32_t index, const ParamDef* def);
    /// Progress `done` of `total`; non-zero asks the effect to stop
    /// (kErrUserCancel: the user cancelled).
    Error (*progress)(EffectRef effect, std::int32_t done, std::int32_t total);
};

/// What the host tells the effect with every command.
struct InData {
    InteractCallbacks inter;
    const UtilityCallbacks* utils;
    const BasicSuite* basicSuite;
    EffectRef effectRef;
    std::uint32_t appId; ///< kAppPremierePro, kAppFixedSliders, ...
    std::int32_t versionMajor; ///< host API version
    std::int32_t versionMinor;
    std::int32_t quality; ///< 0 draft, 1 high
    std::int32_t paramCount; ///< entries of the command's parameter array
    Handle globalData;
    Handle sequenceData;
    std::int32_t currentTime;
    std::int32_t timeStep;
    std::int32_t localTimeStep;
    std::int32_t totalTime;
    std::uint32_t timeScale;
    std::int32_t width; ///< the input layer's size
    std::int32_t height;
    std::int32_t outputOriginX; ///< where the input's top-left lies in the output
    std::int32_t outputOriginY;
    Rational downsampleX;
    Rational downsampleY;
    Rational pixelAspectRatio;
    std::int32_t field; ///< 0 whole frame, 1 upper, 2 lower field
    Fixed shutterAngle;
    Fixed shutterPhase;
};

/// Longest return message, terminator included.
inline constexpr std::size_t kReturnMessageBytes = 256;

/// What the effect hands back to the host.
struct OutData {
    std::uint32_t version;
    std::int32_t paramCount;
    Handle globalData;
    Handle sequenceData;
    std::int32_t flatDataSize;
    std::uint32_t flags;  ///< kOut... flags
    std::uint32_t flags2; ///< kOut2... flags
    char returnMessage[kReturnMessageBytes];
};

/// The entry point every command goes through.
using EntryPointFunction = Error (*)(std::int32_t command, InData* in, OutData* out, ParamDef* params[],
                                     World* output, void* extra);
inline constexpr const char* kEntryPointName = "EntryPointFunc";

} // namespace hostapi
