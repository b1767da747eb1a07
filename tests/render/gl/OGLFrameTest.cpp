// Moving the host buffer into the GL frame and back.

#include "GlTestSupport.h"
#include "render/gl/OGLContext.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/OGLFrame.h"
#include "render/gl/OGLHalfFloat.h"
#include "render/gl/QFRendererGpu.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using gl_test::HostGpu;

// Marks the bytes between rows. The destination's pixels start at 0 instead, so one comparison
// covers both pixels that were not written and writes that ran past a row's width.
constexpr std::uint8_t kPadding = 0xEE;

/// Points the GL frame at `pixels`: width × height from the corner, rows
/// `rowPixels` apart.
void describe(void* pixels, std::int32_t width, std::int32_t height, std::int32_t rowPixels)
{
    oglSetFrameWidth(width);
    oglSetFrameHeight(height);
    oglSetOffsetX(0);
    oglSetOffsetY(0);
    oglSetUploadRowLength(rowPixels);
    oglSetReadbackRowLength(rowPixels);
    oglSetFrameBuffer(pixels);
    ASSERT_TRUE(oglSetViewport());
}

TEST(FrameTransfers, EightBitRowsLongerThanTheFrameComeBackUnchangedAlphaIncluded)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    // The rows are longer than the frame by 3, 3, 0 and 1 pixels, so padded and tightly packed
    // rows are both covered. In the first case a row takes 32 bytes, 20 of pixels and 12 of
    // padding, and the buffer 96.
    const struct {
        std::int32_t width;
        std::int32_t height;
        std::int32_t rowPixels;
    } cases[] = {{5, 3, 8}, {6, 4, 9}, {7, 2, 7}, {33, 5, 34}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::size_t bytes = static_cast<std::size_t>(c.rowPixels) * 4 * static_cast<std::size_t>(c.height);
        std::vector<std::uint8_t> host(bytes, kPadding);
        std::vector<std::uint8_t> back(bytes, kPadding);
        for (std::int32_t y = 0; y < c.height; ++y) {
            for (std::int32_t x = 0; x < c.width; ++x) {
                std::uint8_t* pixel = host.data() + (static_cast<std::size_t>(y * c.rowPixels + x)) * 4;
                for (int k = 0; k < 4; ++k) {
                    // The factors make neighbouring pixels, rows and channels differ, so a shifted
                    // row or a swapped channel shows. The sum wraps at 256: x = 1, y = 2, k = 3
                    // gives 17 + 58 + 183 + 3 = 261, stored as 5.
                    pixel[k] = static_cast<std::uint8_t>(17 * x + 29 * y + 61 * k + 3);
                }
                std::memset(back.data() + (pixel - host.data()), 0, 4);
            }
        }
        describe(host.data(), c.width, c.height, c.rowPixels);
        ASSERT_TRUE(uploadFrame()) << gpuFailure();
        ASSERT_TRUE(drawFrontEnd()) << gpuFailure();
        ASSERT_TRUE(readBackFrame(0, 0, c.width, c.height, back.data())) << gpuFailure();
        EXPECT_EQ(back, host); // the pixels, and the padding between rows untouched
    }
}

TEST(FrameTransfers, HalfFloatKeyValuesGoUpAsTheirCodesAndComeBack)
{
    HostGpu gpu(true);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    // Alpha first in the host's scale (0x8000), colours in the engine's.
    const std::array<std::uint16_t, 8> host = {0x8000, 0, 1, 16384, 0x8000, 32768, 65535, 0};
    std::array<std::uint16_t, 8> pixels = host;
    describe(pixels.data(), 2, 1, 2);
    ASSERT_TRUE(uploadFrame()) << gpuFailure();
    // glGetTexImage returns the whole level, so the buffer must hold the full square at four
    // values a texel, although only the two uploaded pixels are compared.
    std::vector<std::uint16_t> texture(static_cast<std::size_t>(kOglFrameTextureSide) * kOglFrameTextureSide * 4);
    glBindTexture(GL_TEXTURE_2D, oglFrameTexture(kOglFrameTexture));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_HALF_FLOAT, texture.data());
    // Host order in the texture: the shader reorders on the GPU.
    EXPECT_EQ(std::vector<std::uint16_t>(texture.begin(), texture.begin() + 8),
              (std::vector<std::uint16_t>{0x3800, 0x0000, 0x0100, 0x3400, 0x3800, 0x3800, 0x3C00, 0x0000}));
    ASSERT_TRUE(drawFrontEnd()) << gpuFailure();
    // A zeroed buffer rather than the uploaded one, so the non-zero values must have come back
    // through their half-float codes. The host values were picked to survive that trip, such as
    // 16384 to 0x3400 and back.
    std::array<std::uint16_t, 8> fresh{};
    ASSERT_TRUE(readBackFrame(0, 0, 2, 1, fresh.data())) << gpuFailure();
    EXPECT_EQ(fresh, host);
}

TEST(FrameTransfers, SixteenBitValuesNothingWasDrawnOnComeBackExactly)
{
    HostGpu gpu(true);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    // Values half floats cannot hold: 12345 would come back as 12344.
    std::array<std::uint16_t, 4> pixels = {0x5A5A, 12345, 54321, 777};
    // The copy is needed because the readback goes into `pixels`, the very buffer that was
    // uploaded. It still holds the exact values, and the readback must not replace them with their
    // rounded versions.
    const std::array<std::uint16_t, 4> host = pixels;
    describe(pixels.data(), 1, 1, 1);
    ASSERT_TRUE(uploadFrame() && drawFrontEnd()) << gpuFailure();
    ASSERT_TRUE(readBackFrame(0, 0, 1, 1, pixels.data())) << gpuFailure();
    EXPECT_EQ(pixels, host);
    // Confirms the premise: around 12345 half floats are about 8 engine values apart, so a plain
    // conversion there and back cannot give the same number.
    EXPECT_NE(halfToEngine16(engine16ToHalf(12345)), 12345);
}

TEST(FrameTransfers, TheShaderSwizzlesExactly)
{
    HostGpu gpu(true);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    const std::array<std::uint16_t, 4> texel = {floatToHalf(0.1f), floatToHalf(0.2f), floatToHalf(0.3f),
                                                floatToHalf(0.4f)};
    std::array<std::uint16_t, 4> unused{};
    describe(unused.data(), 1, 1, 1);
    // Writes the texel straight into the frame texture, bypassing uploadFrame(), so only the
    // shader's reordering is measured. Its four values differ, which makes each order
    // recognisable. The lambda returns a value, so it cannot use the ASSERT_ macros.
    const auto drawn = [&](bool frontEnd) {
        glBindTexture(GL_TEXTURE_2D, oglFrameTexture(kOglFrameTexture));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_HALF_FLOAT, texel.data());
        EXPECT_TRUE(drawFrameTexture(frontEnd)) << gpuFailure();
        std::array<std::uint16_t, 4> pixel{};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_HALF_FLOAT, pixel.data());
        return pixel;
    };
    const auto [r, g, b, a] = texel;
    EXPECT_EQ(drawn(true), (std::array<std::uint16_t, 4>{g, b, a, r}));  // .gbar: (R, G, B, A) from A, R, G, B
    EXPECT_EQ(drawn(false), (std::array<std::uint16_t, 4>{a, r, g, b})); // .argb
    oglEnable(kOglUploadBgr);
    EXPECT_EQ(drawn(true), (std::array<std::uint16_t, 4>{g, r, a, b})); // .grab, front and back end alike
    EXPECT_EQ(drawn(false), (std::array<std::uint16_t, 4>{g, r, a, b}));
}

TEST(FrameTransfers, TheEditorSetUpExpandsThreeChannelsToBgraAndBack)
{
    std::array<std::uint8_t, 3> pixel = {10, 20, 30};
    // The frame must be described before the set-up call, which uploads it. Without HostGpu, the
    // test also has to release the context, shut down and restore the flags itself.
    oglSetFrameWidth(1);
    oglSetFrameHeight(1);
    oglSetFrameBuffer(pixel.data());
    QFRenderer renderer;
    ASSERT_TRUE(setupGpuForEditor(renderer)) << gpuFailure(); // uploads the frame
    std::vector<std::uint8_t> texture(static_cast<std::size_t>(kOglFrameTextureSide) * kOglFrameTextureSide * 4);
    glBindTexture(GL_TEXTURE_2D, oglFrameTexture(kOglFrameTexture));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texture.data());
    // Read in BGRA order, 30, 20, 10 means red holds 10, green 20 and blue 30. The alpha the
    // source lacks is filled with 255.
    EXPECT_EQ(std::vector<std::uint8_t>(texture.begin(), texture.begin() + 4),
              (std::vector<std::uint8_t>{30, 20, 10, 255}));
    ASSERT_TRUE(drawFrontEnd()) << gpuFailure();
    std::array<std::uint8_t, 3> back{};
    ASSERT_TRUE(readBackFrame(0, 0, 1, 1, back.data())) << gpuFailure();
    EXPECT_EQ(back, pixel);
    releaseGLCurrent(renderer);
    oglShutdown();
    gl_test::restoreStartupFlags();
}

TEST(FrameTransfers, ReadingBackNeedsADestination)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    // The context is still current here, so the null destination is what gets refused. The last
    // call swaps the two conditions.
    EXPECT_FALSE(readBackFrame(0, 0, 4, 4, nullptr));
    releaseGLCurrent(gpu.renderer());
    std::array<std::uint8_t, 16> pixels{};
    EXPECT_FALSE(readBackFrame(0, 0, 1, 1, pixels.data())); // no current context here
}

} // namespace
