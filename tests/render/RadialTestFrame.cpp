/*
 * Builds a guarded in-memory frame and tells afterwards which of its bytes a drawing routine
 * changed. The constructor fills one byte vector with markers, blanks the colour channels and
 * points a render context at it; tests draw through that context. snapshot() has to run before the
 * drawing and before either comparison with it, because both index the saved copy by the size of
 * the live buffer. The clip check reads the rectangle from the context, so the clip must stay the
 * same between drawing and checking.
 */
#include "RadialTestFrame.h"

#include <cstring>
#include <stdexcept>

namespace radial_test {

namespace {

constexpr std::uint8_t kGuardByte = 0xA5;
constexpr std::uint8_t kAlphaByte = 0x5A;

} // namespace

// Members initialise in declaration order, so channelBytes_ feeds rowBytes_ and that feeds
// storage_. A 10 × 4 frame at 16 bits with four channels has rows of 10 × 2 × 4 + 16 = 96 bytes
// and 2 × 64 + 96 × 4 = 512 bytes of storage.
TestFrame::TestFrame(int width, int height, int bitDepth, int channels)
    : width_(width), height_(height), bitDepth_(bitDepth), channels_(channels),
      channelBytes_(static_cast<std::size_t>(bitDepth / 8)),
      rowBytes_(static_cast<std::size_t>(width) * channelBytes_ * static_cast<std::size_t>(channels) + kRowPadding),
      storage_(2 * kGuard + rowBytes_ * static_cast<std::size_t>(height), kGuardByte)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* const pixel = storage_.data() + pixelOffset(x, y);
            // With three channels this is 0, so the first memset writes nothing and the second
            // blanks the whole pixel.
            const std::size_t alphaBytes = channels == 4 ? channelBytes_ : 0;
            std::memset(pixel, kAlphaByte, alphaBytes);
            std::memset(pixel + alphaBytes, 0, 3 * channelBytes_);
        }
    }
    buildScreenTable(screen_);
    initRenderContext(context_);
    context_.width = static_cast<std::int16_t>(width);
    context_.height = static_cast<std::int16_t>(height);
    context_.bitDepth = static_cast<std::int16_t>(bitDepth);
    context_.bytesPerPixel = static_cast<std::int16_t>(channelBytes_ * static_cast<std::size_t>(channels));
    context_.rowBytes = static_cast<std::int32_t>(rowBytes_);
    context_.globalTables = screen_.data();
    if (!profiles_.attach(context_, width, 1.0f)) {
        throw std::runtime_error("no memory for the profile block");
    }
    context_.centreX = static_cast<float>(width) * 0.5f;
    context_.centreY = static_cast<float>(height) * 0.5f;
    context_.lightX = static_cast<float>(width) * 0.75f;
    context_.lightY = static_cast<float>(height) * 0.3f;
    context_.noiseAmount = 1.0f;
    context_.noisePosition = 1.0f;
    setClip(0, 0, width, height);
}

void TestFrame::setClip(int left, int top, int right, int bottom) noexcept
{
    context_.clipLeft = static_cast<std::int16_t>(left);
    context_.clipTop = static_cast<std::int16_t>(top);
    context_.clipRight = static_cast<std::int16_t>(right);
    context_.clipBottom = static_cast<std::int16_t>(bottom);
    // The pointer addresses the top-left pixel of the clip, not of the frame, so it must change
    // together with the four bounds.
    context_.pixels = storage_.data() + pixelOffset(left, top);
}

void TestFrame::snapshot()
{
    snapshot_ = storage_;
}

std::size_t TestFrame::changedBytes() const
{
    std::size_t changed = 0;
    for (std::size_t i = 0; i < storage_.size(); ++i) {
        changed += storage_[i] != snapshot_[i] ? 1 : 0;
    }
    return changed;
}

bool TestFrame::changesStayInClipColours() const
{
    const std::size_t pixelBytes = channelBytes_ * static_cast<std::size_t>(channels_);
    const std::size_t firstColourByte = channels_ == 4 ? channelBytes_ : 0;
    for (std::size_t i = 0; i < storage_.size(); ++i) {
        if (storage_[i] == snapshot_[i]) {
            continue;
        }
        // Tested before the subtraction below, which would wrap around for an unsigned index in
        // the leading guard.
        if (i < kGuard) {
            return false;
        }
        const std::size_t inFrame = i - kGuard;
        const std::size_t row = inFrame / rowBytes_;
        const std::size_t inRow = inFrame % rowBytes_;
        const std::size_t column = inRow / pixelBytes;
        const std::size_t inPixel = inRow % pixelBytes;
        // Row padding shows up as a column of at least width_, and the trailing guard as a row of
        // at least height_, so both count as outside.
        const bool insideClip = row < static_cast<std::size_t>(height_) && column < static_cast<std::size_t>(width_) &&
                                static_cast<int>(row) >= context_.clipTop && static_cast<int>(row) < context_.clipBottom &&
                                static_cast<int>(column) >= context_.clipLeft &&
                                static_cast<int>(column) < context_.clipRight;
        if (!insideClip || inPixel < firstColourByte) {
            return false;
        }
    }
    return true;
}

double TestFrame::colour(int x, int y, int c) const noexcept
{
    const std::uint8_t* const pixel =
        storage_.data() + pixelOffset(x, y) + (channels_ == 4 ? channelBytes_ : 0) + static_cast<std::size_t>(c) * channelBytes_;
    // Values come back on the depth's own scale, up to 255 or 65535, or as the stored float.
    // memcpy avoids an unaligned or wrongly typed read.
    switch (bitDepth_) {
    case 8:
        return *pixel;
    case 16: {
        std::uint16_t value = 0;
        std::memcpy(&value, pixel, sizeof value);
        return value;
    }
    default: {
        float value = 0.0f;
        std::memcpy(&value, pixel, sizeof value);
        return value;
    }
    }
}

bool TestFrame::samePixels(const TestFrame& other) const noexcept
{
    // Guard bytes and row padding are compared too, and frames of different storage size are
    // unequal.
    return storage_ == other.storage_;
}

std::size_t TestFrame::pixelOffset(int x, int y) const noexcept
{
    return kGuard + static_cast<std::size_t>(y) * rowBytes_ +
           static_cast<std::size_t>(x) * channelBytes_ * static_cast<std::size_t>(channels_);
}

} // namespace radial_test
