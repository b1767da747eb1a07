// Every host layout the GL frame moves, checked channel by channel: after an
// upload and the front end the GL frame holds red, green, blue and alpha in
// GL's own order whatever the path (packed words, the shader's swizzle, a
// CPU reorder with the shaders switched off, three channels expanded), a
// read-back puts a GL frame's channels into the host's order, and the two
// together give the host its pixels back.

#include "GlTestSupport.h"
#include "render/gl/OGLContext.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/OGLFrame.h"
#include "render/gl/QFRendererGpu.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using gl_test::HostGpu;

/// One layout: how the GPU was set up and which flags then describe the
/// host buffer and the orders.
struct Layout {
    const char* name;
    bool halfFloat;   ///< 16-bit host pixels, half-float GL side
    bool noShaders;   ///< the target made directly, without shaders (1013)
    bool packed;      ///< 1008: 8-bit words as GL_UNSIGNED_INT_8_8_8_8
    bool hostFour;    ///< 1006 (alpha first, 1007, with it); off: R, G, B
    bool bgrOrders;   ///< 1009, 1010 and 1012 together
};

const Layout kLayouts[] = {
    {"8-bit packed words", false, false, true, true, true},
    {"8-bit through the shaders, B, G, R order", false, false, false, true, true},
    {"8-bit through the shaders, R, G, B order", false, false, false, true, false},
    {"8-bit reordered on the CPU, B, G, R order", false, true, false, true, true},
    {"8-bit reordered on the CPU, R, G, B order", false, true, false, true, false},
    {"8-bit three channels, B, G, R order", false, false, false, false, true},
    {"8-bit three channels, R, G, B order", false, false, false, false, false},
    {"half floats through the shaders, R, G, B order", true, false, false, true, false},
    {"half floats through the shaders, B, G, R order", true, false, false, true, true},
    {"half floats reordered on the CPU, R, G, B order", true, true, false, true, false},
    {"half floats reordered on the CPU, B, G, R order", true, true, false, true, true},
    {"half floats, three channels, R, G, B order", true, false, false, false, false},
    {"half floats, three channels, B, G, R order", true, false, false, false, true},
};

/// The GPU set up for the layout; every flag goes back to its start-up
/// state with the HostGpu.
class LayoutGpu {
public:
    explicit LayoutGpu(const Layout& layout) : directTarget_(layout.noShaders), gpu_(layout.halfFloat)
    {
        EXPECT_EQ(oglIsEnabled(kOglShaders), !layout.noShaders);
        set(kOglPackedBgra8, layout.packed);
        set(kOglHostFourChannels, layout.hostFour);
        set(kOglHostAlphaFirst, layout.hostFour);
        for (const std::int32_t order : {kOglReadBackBgr, kOglUploadBgr, kOglReverseReadBack}) {
            set(order, layout.bgrOrders);
        }
    }

    bool ready() const noexcept { return gpu_.ready(); }

private:
    static void set(std::int32_t flag, bool on) { on ? oglEnable(flag) : oglDisable(flag); }

    /// Switches the shaders off for the target HostGpu makes next.
    struct DirectTarget {
        explicit DirectTarget(bool on) { set(kOglDirectPbuffer, on); }
    };

    DirectTarget directTarget_;
    HostGpu gpu_;
};

/// A host frame of two pixels whose channels all differ, in the layout.
/// Colours are given red, green, blue, alpha as fractions of white.
struct HostPixels {
    static constexpr std::array<std::array<double, 4>, 2> kColours = {{{0.25, 0.5, 0.75, 1.0}, {1.0, 0.0, 0.5, 0.25}}};

    HostPixels(bool halfFloat, bool hostFour) : halfFloat(halfFloat), channels(hostFour ? 4 : 3)
    {
        for (std::size_t pixel = 0; pixel < 2; ++pixel) {
            const auto& rgba = kColours[pixel];
            // Alpha first, then red, green, blue; or red, green, blue.
            const std::array<double, 4> ordered = {rgba[3], rgba[0], rgba[1], rgba[2]};
            for (std::size_t c = 0; c < channels; ++c) {
                const double value = channels == 4 ? ordered[c] : rgba[c];
                values.push_back(value);
            }
        }
        bytes.assign(values.size() * (halfFloat ? 2 : 1), 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            store(i, values[i]);
        }
    }

    void store(std::size_t i, double value)
    {
        if (halfFloat) {
            const auto word = static_cast<std::uint16_t>(value * 65535.0 + 0.5);
            std::memcpy(bytes.data() + i * 2, &word, 2);
        } else {
            bytes[i] = static_cast<std::uint8_t>(value * 255.0 + 0.5);
        }
    }
    double load(std::size_t i) const
    {
        if (halfFloat) {
            std::uint16_t word = 0;
            std::memcpy(&word, bytes.data() + i * 2, 2);
            return word / 65535.0;
        }
        return bytes[i] / 255.0;
    }

    bool halfFloat;
    std::size_t channels;
    std::vector<double> values;
    std::vector<std::uint8_t> bytes;
};

/// The GL frame's first `count` pixels as R, G, B, A floats.
std::vector<float> glFrame(int count)
{
    std::vector<float> rgba(static_cast<std::size_t>(count) * 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, count, 1, GL_RGBA, GL_FLOAT, rgba.data());
    return rgba;
}

void describe(void* pixels, std::int32_t width)
{
    oglSetFrameWidth(width);
    oglSetFrameHeight(1);
    oglSetOffsetX(0);
    oglSetOffsetY(0);
    oglSetUploadRowLength(width);
    oglSetReadbackRowLength(width);
    oglSetFrameBuffer(pixels);
    ASSERT_TRUE(oglSetViewport());
}

/// Half floats hold 11 significant bits; bytes are exact.
double tolerance(bool halfFloat)
{
    return halfFloat ? 1.0 / 1024.0 : 0.25 / 255.0;
}

/// A fraction of white as the host's channel holds it.
double asStored(double value, bool halfFloat)
{
    const double white = halfFloat ? 65535.0 : 255.0;
    return std::floor(value * white + 0.5) / white;
}

TEST(FrameLayouts, AnUploadDrawsTheHostsColoursInGlOrder)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const LayoutGpu gpu(layout);
        ASSERT_TRUE(gpu.ready()) << gpuFailure();
        HostPixels host(layout.halfFloat, layout.hostFour);
        const std::vector<std::uint8_t> before = host.bytes;
        describe(host.bytes.data(), 2);
        ASSERT_TRUE(uploadFrame()) << gpuFailure();
        ASSERT_TRUE(drawFrontEnd()) << gpuFailure();
        EXPECT_EQ(host.bytes, before) << "the upload changed the host buffer";
        const std::vector<float> frame = glFrame(2);
        for (std::size_t pixel = 0; pixel < 2; ++pixel) {
            const auto& rgba = HostPixels::kColours[pixel];
            for (std::size_t c = 0; c < 4; ++c) {
                // Three host channels have no alpha: the GL side's is opaque.
                const double expected = c == 3 && !layout.hostFour ? 1.0 : asStored(rgba[c], layout.halfFloat);
                EXPECT_NEAR(frame[pixel * 4 + c], expected, tolerance(layout.halfFloat))
                    << "pixel " << pixel << ", GL channel " << "RGBA"[c];
            }
        }
    }
}

TEST(FrameLayouts, AReadBackPutsTheGlFramesChannelsInHostOrder)
{
    // The GL frame cleared to red 0.2, green 0.4, blue 0.6 and alpha 0.8:
    // the bytes 51, 102, 153 and 204, or the nearest half floats.
    const std::array<double, 4> rgba = {0.2, 0.4, 0.6, 0.8};
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const LayoutGpu gpu(layout);
        ASSERT_TRUE(gpu.ready()) << gpuFailure();
        HostPixels host(layout.halfFloat, layout.hostFour);
        describe(host.bytes.data(), 2);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(static_cast<float>(rgba[0]), static_cast<float>(rgba[1]), static_cast<float>(rgba[2]),
                     static_cast<float>(rgba[3]));
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(readBackFrame(0, 0, 2, 1, host.bytes.data())) << gpuFailure();
        const std::array<double, 4> hostOrder = {rgba[3], rgba[0], rgba[1], rgba[2]};
        for (std::size_t pixel = 0; pixel < 2; ++pixel) {
            for (std::size_t c = 0; c < host.channels; ++c) {
                const double expected = layout.hostFour ? hostOrder[c] : rgba[c];
                EXPECT_NEAR(host.load(pixel * host.channels + c), expected, tolerance(layout.halfFloat))
                    << "pixel " << pixel << ", host channel " << c;
            }
        }
    }
}

TEST(FrameLayouts, NothingDrawnBetweenUploadAndReadBackGivesTheHostItsPixels)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const LayoutGpu gpu(layout);
        ASSERT_TRUE(gpu.ready()) << gpuFailure();
        HostPixels host(layout.halfFloat, layout.hostFour);
        const std::vector<std::uint8_t> original = host.bytes;
        describe(host.bytes.data(), 2);
        ASSERT_TRUE(uploadFrame() && drawFrontEnd()) << gpuFailure();
        ASSERT_TRUE(readBackFrame(0, 0, 2, 1, host.bytes.data())) << gpuFailure();
        EXPECT_EQ(host.bytes, original);
    }
}

} // namespace
