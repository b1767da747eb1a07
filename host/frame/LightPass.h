#pragma once

#include "host/api/HostTypes.h"
#include "host/frame/FrameRender.h"
#include "host/params/RenderSettings.h"

#include <cstdint>

struct QFRenderContext;

/// One engine pass for one light (or the single location) into `context`:
/// the edge-reaction settings go into the context, then the flare is drawn
/// unless the scale or the brightness is 0. Returns 0, the host's status
/// of the pass, or 512 for anything thrown.
hostapi::Error renderLight(const RenderTarget& target, QFRenderContext& context, const RenderSettings& settings,
                           std::int32_t lightIndex, std::int32_t lightCount) noexcept;
