#pragma once

#include "host/api/HostWorld.h"

#include <cstdint>

class PluginHost_AE_Impl;

/// The channel depth a host world is drawn at.
enum class FrameDepth : std::int32_t {
    Bits8 = 0,  ///< 'argb', 4 bytes per pixel
    Bits16 = 1, ///< 'ae16', 8 bytes per pixel, white 0x8000 at the host
    Float = 2,  ///< 'ae32', 16 bytes per pixel, white 1.0
};

/// The pixel format of `world`: from the world suite from API 12.12 on,
/// else 'ae16' when the world is deep and 'argb' otherwise.
hostapi::PixelFormat outputPixelFormat(const PluginHost_AE_Impl& host, const hostapi::World& world) noexcept;
/// 2 for 'ae32', 1 for 'ae16', 0 for every other format (the un-multiply's
/// depth code).
FrameDepth outputDepthCode(hostapi::PixelFormat format) noexcept;
bool isFloatOutput(hostapi::PixelFormat format) noexcept;

/// Bytes per pixel of a depth: 4, 8 or 16.
std::int32_t bytesPerPixel(FrameDepth depth) noexcept;
/// Bits per channel of a depth as the render context holds them: 8, 16, 32.
std::int16_t bitDepth(FrameDepth depth) noexcept;

/// True when `world` has pixels the effect can walk: a positive size that
/// fits the engine's 16-bit fields and rows long enough for `depth`.
bool isUsableWorld(const hostapi::World& world, FrameDepth depth) noexcept;

/// The world's extent hint clipped to the world.
hostapi::Rect clippedExtent(const hostapi::World& world) noexcept;
bool isEmpty(const hostapi::Rect& rect) noexcept;
hostapi::Rect intersect(const hostapi::Rect& a, const hostapi::Rect& b) noexcept;
