#pragma once

#include "host/api/HostTypes.h"
#include "host/frame/RenderTarget.h"
#include "host/params/RenderSettings.h"

#include <cstdint>
#include <functional>

struct QFRenderContext;

/// Fills `end`, a copy of the pass's context before its behaviour, with the
/// light's state at the next frame (position, scale, colour and
/// brightness) by the rules that made the current frame's. Returns 0 or a
/// host error. Called only for a motion-blurred pass.
using EndStateBuilder = std::function<hostapi::Error(QFRenderContext& end)>;

/// One engine pass for one light (or the single location) into `context`:
/// the looping behaviour scales the brightness, the edge-reaction settings
/// go into the context, then the flare is drawn unless the scale or the
/// brightness is 0, directly or, when the host asks for motion blur, as
/// sub-frames between this frame's state and the next frame's, accumulated
/// per tile and screened over the output (nothing when the brightness is 0
/// at both). `lightIndex` of `lightCount` delays the behaviour per light
/// (count 0: the single location). Returns 0, the host's status of the
/// pass, 4 without memory for the motion blur, or 512 for anything thrown.
hostapi::Error renderLight(const RenderTarget& target, QFRenderContext& context, const RenderSettings& settings,
                           std::int32_t lightIndex, std::int32_t lightCount,
                           const EndStateBuilder& endState) noexcept;

/// The number of sub-frames for a light that moves `distance` pixels
/// between shutter open and close under a shutter angle of `shutterAngle`
/// degrees: 4 to 16 at high quality, 3 to 8 in draft.
std::int32_t subFrameCount(double distance, double shutterAngle, bool highQuality) noexcept;

/// Where sub-frame `k` of `count` lies between this frame's state (0) and
/// the next frame's (1): the shutter stays open for shutterAngle / 360 of
/// the frame, at most all of it.
float subFramePosition(std::int32_t k, std::int32_t count, double shutterAngle) noexcept;
