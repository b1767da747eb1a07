#pragma once

#include "host/abstraction/HostSuites.h"
#include "host/frame/CompositionLights.h"
#include "host/frame/RenderTarget.h"
#include "host/params/RenderSettings.h"

#include <cstdint>

struct QFRenderContext;

/// Renders the flare once at every composition light whose name holds the
/// "Light Source Naming" text, in "Delay Order" when a looping behaviour
/// is chosen: each pass at the light's place, with its colour, intensity,
/// depth scale and obscuration as the settings ask. The first error ends
/// the passes and is returned; no light, no pass.
hostapi::Error renderAtLights(const RenderTarget& target, QFRenderContext& context, const RenderSettings& settings);

/// Sets the context up for one light at effect time `time`: its projected
/// position, brightness (Brightness, or the light's intensity), the depth
/// scale from `cameraPosition`, its colour (the light's or "Color") and the
/// obscuration of the light by the 3D layers and by the obscuration layer.
/// Host errors are returned; a missing suite throws.
hostapi::Error setUpLightContext(const RenderTarget& target, AegpSuites& suites, const RenderSettings& settings,
                                 std::int32_t time, const LightRecord& light, const double cameraPosition[4],
                                 QFRenderContext& context);

/// The largest scale a light's depth factor gives: that of a light at the
/// camera.
inline constexpr double kMostDepthFactor = 5.0;

/// The flare's scale for a light `distance` pixels from the camera under
/// "Depth Scale" `depthScale`: 5 ÷ exp(distance ÷ depthScale), the depth
/// scale at least 1. `exp` is the host's.
double depthFactor(double distance, double depthScale, double (*exp)(double)) noexcept;
