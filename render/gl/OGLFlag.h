#pragma once

#include <cstdint>

/// Process-wide switches of the OpenGL back end, addressed by the codes 1001
/// to 1015. Every renderer reads them; switching one switches it for all.
enum OGLFlag : std::int32_t {
    kOglWindow = 1001,              ///< draw through a GL window of our own (also the pbuffer's source)
    kOglPbuffer = 1002,             ///< render into a pbuffer and read back; off: the window, swapped
    kOglGpu = 1003,                 ///< the GPU path is on
    kOglSoftwareFallback = 1004,    ///< the CPU path is in force
    kOglGlFourChannels = 1005,      ///< the GL side has four channels; off: three
    kOglHostFourChannels = 1006,    ///< host pixels have four channels; off: three, no alpha
    kOglHostAlphaFirst = 1007,      ///< four-channel host pixels store alpha first (A, R, G, B)
    kOglPackedBgra8 = 1008,         ///< 8-bit four-channel transfers as GL_UNSIGNED_INT_8_8_8_8 with GL_BGRA
    kOglReadBackBgr = 1009,         ///< read back in B, G, R(, A) order; off: R, G, B(, A)
    kOglUploadBgr = 1010,           ///< upload in B, G, R(, A) order; off: R, G, B(, A)
    kOglHalfFloat = 1011,           ///< half-float buffers and transfers for 16-bit host pixels
    kOglReverseReadBack = 1012,     ///< the read-back CPU converters reverse the colour order
    kOglDirectPbuffer = 1013,       ///< create the pbuffer directly and use no shaders
    kOglShaders = 1014,             ///< shaders are in use
    kOglZeroSizeWindow = 1015,      ///< make the GL window at position and size 0, 0, 0, 0
};

/// Sets the flag `code`; any other code is ignored.
void oglEnable(std::int32_t code) noexcept;
/// Clears the flag `code`; any other code is ignored.
void oglDisable(std::int32_t code) noexcept;
/// The state of flag `code`; false for any other code. At process start only
/// 1004, 1009, 1010 and 1012 are on.
bool oglIsEnabled(std::int32_t code) noexcept;
