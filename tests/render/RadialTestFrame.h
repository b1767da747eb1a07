#pragma once

#include "render/base/QFRenderContext.h"
#include "render/pixels/QFBlend.h"
#include "render/radial/QFProfileBlock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace radial_test {

/// A black frame at one depth for the drawing routines, with guard bytes
/// around it and between its rows and a marker in every alpha channel, so
/// that a test can tell whether anything but the colour channels of the clip
/// rectangle was written. Its context has the screen table, a profile block
/// for its width at scale 1, the flare centre in the middle and the light
/// up and to the right of it.
class TestFrame {
public:
    TestFrame(int width, int height, int bitDepth, int channels = 4);
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    QFRenderContext& context() noexcept { return context_; }
    const QFRenderContext& context() const noexcept { return context_; }

    /// Draws only into [left, right) × [top, bottom) from now on.
    void setClip(int left, int top, int right, int bottom) noexcept;

    /// Remembers every byte, for the comparisons below.
    void snapshot();
    /// Bytes that differ from the snapshot.
    std::size_t changedBytes() const;
    /// True when every byte that differs from the snapshot is a colour
    /// channel of a pixel inside the clip rectangle.
    bool changesStayInClipColours() const;

    /// Colour channel c (0 red, 1 green, 2 blue) of frame pixel (x, y).
    double colour(int x, int y, int c) const noexcept;
    /// True when every byte of the pixel area equals the other frame's.
    bool samePixels(const TestFrame& other) const noexcept;

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }

private:
    std::size_t pixelOffset(int x, int y) const noexcept;

    static constexpr std::size_t kGuard = 64;
    static constexpr std::size_t kRowPadding = 16;

    int width_;
    int height_;
    int bitDepth_;
    int channels_;
    std::size_t channelBytes_;
    std::size_t rowBytes_;
    std::vector<std::uint8_t> storage_;
    std::vector<std::uint8_t> snapshot_;
    std::array<std::uint8_t, kScreenTableSize> screen_{};
    QFProfileBlock profiles_;
    QFRenderContext context_{};
};

} // namespace radial_test
