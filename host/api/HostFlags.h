#pragma once

#include <cstdint>

// Flag values of the host API's records.

namespace hostapi {

// Output flags (OutData::flags).
inline constexpr std::uint32_t kOutWideTimeInput = 0x2;
inline constexpr std::uint32_t kOutSequenceDataNeedsFlattening = 0x10;
inline constexpr std::uint32_t kOutIDoDialog = 0x20;
inline constexpr std::uint32_t kOutDisplayErrorMessage = 0x100;
inline constexpr std::uint32_t kOutCustomUI = 0x8000;
inline constexpr std::uint32_t kOutRefreshUI = 0x20000;
inline constexpr std::uint32_t kOutIUseShutterAngle = 0x80000;
inline constexpr std::uint32_t kOutForceRerender = 0x400000;
inline constexpr std::uint32_t kOutPiPLOverridesOutDataFlags = 0x800000;
inline constexpr std::uint32_t kOutDeepColorAware = 0x2000000;

// Output flags 2 (OutData::flags2).
inline constexpr std::uint32_t kOut2UsesCamera = 0x2;
inline constexpr std::uint32_t kOut2UsesLights = 0x4;
inline constexpr std::uint32_t kOut2GroupStartCollapsedFlag = 0x8;
inline constexpr std::uint32_t kOut2SupportsSmartRender = 0x400;
inline constexpr std::uint32_t kOut2FloatColorAware = 0x1000;
/// Premiere Pro: do not clone sequence data for rendering.
inline constexpr std::uint32_t kOut2NoSequenceDataClone = 0x8000;

// Parameter flags (ParamDef::flags).
inline constexpr std::int32_t kParamCannotTimeVary = 0x2;
inline constexpr std::int32_t kParamStartCollapsed = 0x20;
inline constexpr std::int32_t kParamSupervise = 0x40;

// Parameter UI flags (ParamDef::uiFlags).
inline constexpr std::int32_t kUICustomControl = 0x2;
inline constexpr std::int32_t kUINoEffectControls = 0x8;
inline constexpr std::int32_t kUIDisabled = 0x20;
inline constexpr std::int32_t kUIInvisible = 0x200;

// Parameter change flags (ParamDef::changeFlags).
inline constexpr std::int32_t kChangeValue = 0x1;

// Smart pre-render output flags.
inline constexpr std::int32_t kPreRenderReturnsExtraPixels = 0x1;

// World flags (World::flags).
inline constexpr std::int32_t kWorldDeep = 0x1;

} // namespace hostapi
