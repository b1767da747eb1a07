#pragma once

#include "host/api/HostWorld.h"

#include <cstdint>
#include <memory>

namespace standin {

/// The three channel depths a host frame comes in.
enum class Depth { Bits8, Bits16, Float };

/// Bytes per pixel of a depth: 4, 8 or 16.
std::int32_t pixelBytes(Depth depth) noexcept;
/// The world-suite pixel format of a depth.
hostapi::PixelFormat pixelFormatOf(Depth depth) noexcept;

/// A host frame: owned pixels (alpha, red, green, blue; 16-bit white
/// 0x8000, float white 1.0) behind the World record the effect sees. The
/// record's hostReserved points back at the frame, so the host can answer
/// questions about any copy of the record.
class Frame {
public:
    /// Whether a new frame is cleared: a frame whose every pixel is written
    /// before it is read (a decoded image, a generated background, the
    /// render's output, which the effect fills) need not be.
    enum class Start { cleared, uncleared };

    /// A frame cleared to transparent black (or left as the memory came,
    /// with Start::uncleared); extent hint = the whole frame.
    Frame(Depth depth, std::int32_t width, std::int32_t height, Start start = Start::cleared);
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    Depth depth() const noexcept { return depth_; }
    std::int32_t width() const noexcept { return world_.width; }
    std::int32_t height() const noexcept { return world_.height; }
    hostapi::World& world() noexcept { return world_; }
    const hostapi::World& world() const noexcept { return world_; }

    /// The frame a world record belongs to, or null for a record the host
    /// did not make.
    static Frame* of(const hostapi::World* world) noexcept;

    /// Channel c (0 alpha, 1 red, 2 green, 3 blue) of pixel (x, y) as a
    /// fraction of white.
    double channel(std::int32_t x, std::int32_t y, int c) const noexcept;
    /// Sets channel c of pixel (x, y) from a fraction of white (clamped to
    /// 0..1 for the integer depths, rounded to nearest).
    void setChannel(std::int32_t x, std::int32_t y, int c, double value) noexcept;

    /// The raw 16-bit channel value (16-bit frames only).
    std::uint16_t raw16(std::int32_t x, std::int32_t y, int c) const noexcept;
    void setRaw16(std::int32_t x, std::int32_t y, int c, std::uint16_t value) noexcept;
    std::uint8_t raw8(std::int32_t x, std::int32_t y, int c) const noexcept;

    /// The first byte of row y.
    std::uint8_t* row(std::int32_t y) const noexcept { return pixel(0, y); }

private:
    std::uint8_t* pixel(std::int32_t x, std::int32_t y) const noexcept;

    Depth depth_;
    std::unique_ptr<std::uint8_t[]> pixels_;
    hostapi::World world_{};
};

/// The host's fill: `rect` of `world` (all of it when null, clipped to it)
/// set to an 8-bit colour converted to the world's depth.
hostapi::Error fillWorld(const hostapi::Pixel8& color, const hostapi::Rect* rect, hostapi::World& world) noexcept;

/// The host's copy: `sourceRect` of `source` into `destRect` of `dest`
/// (whole worlds when null), nearest-neighbour scaled when the rectangles
/// differ in size. Both worlds must have the same depth; rectangles
/// reaching outside their worlds are refused.
hostapi::Error copyWorld(const hostapi::World& source, hostapi::World& dest, const hostapi::Rect* sourceRect,
                         const hostapi::Rect* destRect) noexcept;

} // namespace standin
