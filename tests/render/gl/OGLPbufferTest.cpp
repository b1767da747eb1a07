/*
 * Checks how a pbuffer mode string is turned into the two attribute lists EGL takes, one for
 * choosing a config and one for creating the surface. The tests construct an OGLPbuffer and read
 * its lists back, without opening a display themselves. Lists are compared element by element, so
 * the order of the pairs and the closing EGL_NONE are part of what is fixed.
 */
#include "render/gl/OGLPbuffer.h"

#include <EGL/eglext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using ::testing::ElementsAreArray;

// Every pbuffer config asks for a pbuffer drawn by desktop OpenGL; every
// pbuffer takes the largest size when the one asked for is not there.
const std::vector<EGLint> kBase = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT};
const std::vector<EGLint> kLargest = {EGL_LARGEST_PBUFFER, EGL_TRUE, EGL_NONE};

// Takes the list by value, so the shared kBase is not changed by the append.
std::vector<EGLint> with(std::vector<EGLint> list, std::initializer_list<EGLint> more)
{
    list.insert(list.end(), more);
    return list;
}

TEST(OGLPbufferMode, ModeStringsBecomeEglConfigAttributes)
{
    const std::vector<EGLint> rgb = {EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER};
    const std::vector<EGLint> floats = {EGL_COLOR_COMPONENT_TYPE_EXT, EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT};
    const auto channels = [](EGLint bits) {
        return std::vector<EGLint>{EGL_RED_SIZE, bits, EGL_GREEN_SIZE, bits, EGL_BLUE_SIZE, bits, EGL_ALPHA_SIZE, bits};
    };
    const auto join = [](std::initializer_list<std::vector<EGLint>> parts) {
        std::vector<EGLint> list;
        for (const auto& part : parts) {
            list.insert(list.end(), part.begin(), part.end());
        }
        // The terminator goes in once, after the last part; that is why kBase and the other parts
        // carry none, whereas kLargest already ends with its own.
        list.push_back(EGL_NONE);
        return list;
    };
    // The expected order does not follow the words of the mode: in the last case the channel sizes
    // come after depth, stencil and samples. A bare "stencil" means 8 bits, unlike a bare "float",
    // which means 1, and "samples=4" yields two pairs.
    const struct {
        const char* mode;
        std::vector<EGLint> config;
    } cases[] = {
        {"rgba", join({kBase, rgb, channels(8)})},
        {"float=16 rgba", join({kBase, rgb, floats, channels(16)})},
        {"float rgba", join({kBase, rgb, floats, channels(1)})}, // no number: 1 bit
        {"", join({kBase})},                                         // nothing, not even the type
        {"rgb alpha depth=24 stencil samples=4",
         join({kBase, rgb, {EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, 4},
               channels(8)})},
    };
    for (const auto& c : cases) {
        const OGLPbuffer pbuffer(c.mode, false);
        EXPECT_THAT(pbuffer.configAttributes(), ElementsAreArray(c.config)) << '"' << c.mode << '"';
        EXPECT_THAT(pbuffer.pbufferAttributes(), ElementsAreArray(kLargest)) << '"' << c.mode << '"';
    }
    EXPECT_EQ(OGLPbuffer("float=16 rgba", false).bitsPerComponent(), 16);
    EXPECT_EQ(OGLPbuffer("rgba", false).components(), 4);
}

TEST(OGLPbufferMode, TokenValues)
{
    EXPECT_EQ(OGLPbuffer::parseIntValue("float=16"), 16);
    // A missing number reads as 1, with or without the equals sign, so a bare word works as a
    // switch.
    EXPECT_EQ(OGLPbuffer::parseIntValue("float"), 1);
    EXPECT_EQ(OGLPbuffer::parseIntValue("float="), 1);
    EXPECT_EQ(OGLPbuffer::parseStringValue("texture=depth"), "depth");
    EXPECT_EQ(OGLPbuffer::parseStringValue("texture"), "");
}

TEST(OGLPbufferMode, TextureBindingOfAnRgbaPbuffer)
{
    const OGLPbuffer pbuffer("rgba texture mipmap", false);
    EXPECT_THAT(pbuffer.pbufferAttributes(),
                ElementsAreArray({EGL_LARGEST_PBUFFER, EGL_TRUE, EGL_TEXTURE_TARGET, EGL_TEXTURE_2D, EGL_TEXTURE_FORMAT,
                                  EGL_TEXTURE_RGBA, EGL_MIPMAP_TEXTURE, EGL_TRUE, EGL_NONE}));
    // The binding request also reaches the config, between the buffer type and the channel sizes,
    // because EGL binds only pbuffers whose config supports it.
    EXPECT_THAT(pbuffer.configAttributes(),
                ElementsAreArray(with(kBase, {EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER, EGL_BIND_TO_TEXTURE_RGBA,
                                              EGL_TRUE, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                              EGL_ALPHA_SIZE, 8, EGL_NONE})));
}

} // namespace
