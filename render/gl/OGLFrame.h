#pragma once

#include <GL/gl.h>

#include <cstdint>

// The GL frame: the four textures, the transfers between the host buffer
// and the GL frame, and the frame-level drawing the renderer calls around
// the elements. The host buffer's layout (three or four channels, alpha
// first or last, 8 or 16 bits) and the GL side's are OGLFlag's; a 16-bit
// host buffer holds the engine's values (white 0xFFFF).

/// The four textures: the frame (2048 × 2048), the small and large profile
/// rows, the ramp.
enum OGLTextureIndex : int {
    kOglFrameTexture = 0,
    kOglSmallProfileTexture = 1,
    kOglLargeProfileTexture = 2,
    kOglRampTexture = 3,
};
inline constexpr std::int32_t kOglFrameTextureSide = 2048;
/// Rows of the profile textures: one per cache slot, and one more for the
/// draws that have no cache row, so that they never overwrite a row another
/// element's key owns.
inline constexpr std::int32_t kOglSmallProfileRows = 129;
inline constexpr std::int32_t kOglLargeProfileRows = 33;

/// Makes the four textures of a new target.
bool oglSetupTextures();
/// GL name of texture `index` (0 to 3); 0 before the textures exist.
GLuint oglFrameTexture(int index) noexcept;
/// Forgets the textures and the frame of a destroyed target.
void oglForgetFrameObjects() noexcept;

/// Viewport of the GL frame's size; world coordinates are host pixel
/// coordinates from the frame's offsets, y growing with the host row.
bool oglSetViewport();

/// Draws the frame texture over the whole GL frame, blending off, all four
/// channels written; through the shader's front end (`frontEnd`) or back
/// end when the upload left host-order pixels in the texture.
bool drawFrameTexture(bool frontEnd);
bool drawFrontEnd();

/// Bytes per pixel the host buffer has in the layout the flags describe.
std::int32_t oglHostPixelBytes() noexcept;
/// True when the transfers support the layout the flags describe: a
/// four-channel GL side with host pixels of three channels, or four with
/// alpha first.
bool oglLayoutSupported() noexcept;

/// Uploads the frame buffer's frame width × frame height pixels (rows
/// upload row length pixels apart) into the frame texture. The host buffer
/// is never changed: conversions go through a copy.
bool uploadFrame();
/// Reads the GL frame rectangle (x, y, w, h) back into `dst` in the host
/// layout, rows read-back row length pixels apart; only the w pixels of
/// each row are written. `dst` must hold what was uploaded: a 16-bit value
/// whose half float nothing was drawn on keeps its exact value (alpha
/// always does). False with a null destination or without a current
/// target, before any GL call.
bool readBackFrame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, void* dst);

/// Clears the GL frame's colour to black. Within a frame the cleared GL
/// frame becomes the frame's content (a pass on a black background).
void oglClear();
/// The system's window target swaps buffers; a pbuffer has none to swap.
bool oglSwapBuffers(void* deviceContext);
void oglFinish();

/// Puts the texture environment back to GL_REPLACE after an element; true
/// when GL reports no error. Its result is part of every element's result
/// while the GPU path is on, so a GL error raised by any element fails the
/// pass.
bool oglResetTexEnv();

// ---- Keeping the host buffer and the GL frame in step -----------------------
// Within a frame, elements draw on the GPU into the GL frame or on the CPU
// into the host buffer, in flare order. Whichever side an element draws on
// must first hold everything drawn before it: the host layer is uploaded
// before the first GPU draw, the GL frame is read back before a CPU draw
// that follows GPU draws, and uploaded again before a GPU draw that
// follows CPU draws. Outside a frame these do nothing.

/// A frame starts: the host buffer holds it, the GL frame does not yet.
void oglBeginFrameSync() noexcept;
/// Before a GPU draw: uploads the host buffer when it is newer.
bool oglBeforeGpuDraw();
/// Before a CPU draw into the host buffer: reads the GL frame back when it
/// is newer. Afterwards the host buffer counts as newer.
bool oglBeforeCpuDraw();
/// The frame ends: reads the GL frame back when it is newer.
bool oglEndFrameSync();
/// After the target was made again mid-frame: the GL frame holds nothing.
void oglResetFrameSync() noexcept;
/// True between oglBeginFrameSync and oglEndFrameSync.
bool oglFrameOpen() noexcept;
/// Closes the frame without reading it back (a pass that failed).
void oglAbandonFrameSync() noexcept;
