#pragma once

#include "host/api/HostWorld.h"

/// Host 16-bit channels run 0 to 0x8000, the engine's 0 to 0xFFFF. Both
/// directions round to nearest, so a value taken to the engine and back
/// is unchanged, and both touch red, green and blue (never alpha) of the
/// pixels in `rect` only. Values above the host's white are taken as
/// white.
void widenToEngine16(hostapi::World& world, const hostapi::Rect& rect) noexcept;
void narrowToHost16(hostapi::World& world, const hostapi::Rect& rect) noexcept;
