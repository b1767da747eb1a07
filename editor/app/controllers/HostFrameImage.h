#pragma once

#include "core/SharedRef.h"
#include "toolkit/graphics/ImageBuffer.h"

struct ORVBufferDesc;

namespace ORV {

/// Widest background a host frame becomes once its pixel aspect is applied.
inline constexpr int kMaxHostFrameWidth = 16384;

/// The host's frame as the preview's background: converted to 8-bit B, G,
/// R, A (`hostPixels16`: 16-bit channels end at the host's 0x8000) and, for
/// non-square pixels, resampled to width × aspect (truncated, at most
/// kMaxHostFrameWidth) so it shows undistorted. A ratio that is not a
/// positive finite number, or that leaves the width as it is, keeps the
/// frame's own width. Empty when the frame has no pixels or cannot be
/// converted ("Could not convert preview frame to suitable format" on
/// "App").
SharedRef<ImageBuffer> hostFrameImage(const ORVBufferDesc& frame, bool hostPixels16);

} // namespace ORV
