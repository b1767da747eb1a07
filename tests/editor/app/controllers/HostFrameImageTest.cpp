/*
 * Checks how a host frame becomes a toolkit image: channel order, widening by the pixel aspect,
 * the 16-bit range and the refusals. ArgbFrame builds a frame whose bytes tell their own position,
 * and each case passes its descriptor to hostFrameImage() and looks at the size and pixels of the
 * result, or at its absence.
 */
#include "editor/app/controllers/HostFrameImage.h"
#include "host/state/ORVBufferDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

/// An 8-bit A, R, G, B host frame whose pixel (x, y) is (255, x, y, 7).
class ArgbFrame {
public:
    ArgbFrame(int width, int height, float aspect) : pixels_(static_cast<std::size_t>(width * height * 4))
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &pixels_[static_cast<std::size_t>((y * width + x) * 4)];
                p[0] = 255;
                // Wraps above 255: in a 720-pixel row, x = 300 is stored as 44.
                p[1] = static_cast<std::uint8_t>(x);
                p[2] = static_cast<std::uint8_t>(y);
                p[3] = 7;
            }
        }
        desc.format = ORVBufferDesc::kArgb8;
        // Points into this object's own buffer, so the frame must outlive each use of desc.
        desc.pixels = pixels_.data();
        desc.width = width;
        desc.height = height;
        // Counted in pixels, not bytes.
        desc.stride = width;
        desc.pixelAspect = aspect;
    }
    ORVBufferDesc desc;

private:
    std::vector<std::uint8_t> pixels_;
};

TEST(HostFrameImage, SquarePixelsAreCopiedInTheToolkitsOrder)
{
    ArgbFrame frame(5, 3, 1.0f);
    const auto image = ORV::hostFrameImage(frame.desc, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 5);
    EXPECT_EQ(image->height(), 3);
    EXPECT_EQ(image->pixel(4, 2), 0xFF040207u); // A, R, G, B as 0xAARRGGBB
}

TEST(HostFrameImage, WidePixelsWidenTheImageAndUnusableRatiosAreIgnored)
{
    // The width is 720 times the aspect: 2.0 gives 1440, and 1.00001 gives 720.0072, which stays
    // 720. NaN, infinity, zero and negative ratios count as square, and a huge ratio stops at the
    // maximum.
    const struct {
        float aspect;
        int width;
    } cases[] = {
        {2.0f, 1440},
        {1.0f, 720},
        {1.00001f, 720}, // the same width: no resample
        {0.5f, 360},
        {std::numeric_limits<float>::quiet_NaN(), 720},
        {std::numeric_limits<float>::infinity(), 720},
        {0.0f, 720},
        {-2.0f, 720},
        {1.0e6f, ORV::kMaxHostFrameWidth},
    };
    for (const auto& c : cases) {
        ArgbFrame frame(720, 2, c.aspect);
        const auto image = ORV::hostFrameImage(frame.desc, true);
        ASSERT_TRUE(image) << c.aspect;
        EXPECT_EQ(image->width(), c.width) << c.aspect;
        EXPECT_EQ(image->height(), 2) << c.aspect;
        EXPECT_EQ(image->pixel(0, 0) >> 24, 0xFFu) << c.aspect;
    }
}

TEST(HostFrameImage, HostRangeSixteenBitEndsAt0x8000)
{
    const std::uint16_t pixel[4] = {0x8000, 0x8000, 0x4000, 0};
    ORVBufferDesc desc;
    desc.format = ORVBufferDesc::kArgb16;
    desc.pixels = reinterpret_cast<std::uint8_t*>(const_cast<std::uint16_t*>(pixel));
    desc.width = 1;
    desc.height = 1;
    desc.stride = 1;
    const auto image = ORV::hostFrameImage(desc, true);
    ASSERT_TRUE(image);
    // The shift leaves alpha and red. Both are 0x8000, which must become 0xFF; with 0xFFFF as full
    // scale they would come out near 0x80.
    EXPECT_EQ(image->pixel(0, 0) >> 16, 0xFFFFu);
}

TEST(HostFrameImage, NoPixelsOrAnUnknownFormatGiveNoImage)
{
    ORVBufferDesc empty;
    EXPECT_FALSE(ORV::hostFrameImage(empty, true));
    ArgbFrame frame(2, 2, 1.0f);
    // The pixels are present, so only the format can cause the refusal.
    frame.desc.format = 99;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ORV::hostFrameImage(frame.desc, true));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "[ERR] App: Could not convert preview frame to suitable format"),
              std::string::npos);
}

} // namespace
