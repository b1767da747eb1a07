/*
 * Moves the frame between the host buffer and the GL frame, and draws it there as a textured quad.
 * The shared FrameState holds the texture names and which side is newer; the sync functions use it
 * to upload or read back only when the side about to be used is out of date. Every transfer takes
 * its own TransferLayout from the flags, which selects packed words, shader reordering or
 * conversion on the CPU. oglSetupTextures has to run before the transfers, and a frame runs from
 * oglBeginFrameSync to oglEndFrameSync or oglAbandonFrameSync.
 */
#include "render/gl/OGLFrame.h"

#include "render/gl/OGLEntryPoints.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/OGLHalfFloat.h"
#include "render/gl/OGLShaders.h"
#include "render/gl/OGLTargetState.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

/// Which side holds the newest pixels of the open frame.
enum class FrameSide { closed, host, gl };

struct FrameState {
    // GL names indexed by OGLTextureIndex; zero until oglSetupTextures has made them.
    std::array<GLuint, 4> textures{};
    FrameSide side = FrameSide::closed;
};

FrameState& frameState() noexcept
{
    static FrameState state;
    return state;
}

/// How pixels move between the host buffer and the GL frame, as the flags
/// say.
struct TransferLayout {
    // Members are initialised in declaration order, and packed and shader are computed from the
    // ones above them, so the order must stay. The flags are read once per object, so one transfer
    // keeps one layout even if a flag is switched meanwhile.
    bool glFour = oglIsEnabled(kOglGlFourChannels);
    bool hostFour = oglIsEnabled(kOglHostFourChannels);
    bool alphaFirst = oglIsEnabled(kOglHostAlphaFirst);
    bool halfFloat = oglIsEnabled(kOglHalfFloat);
    bool uploadBgr = oglIsEnabled(kOglUploadBgr);
    bool readBgr = oglIsEnabled(kOglReadBackBgr);
    bool reverse = oglIsEnabled(kOglReverseReadBack);
    /// 8-bit A, R, G, B words read as packed B, G, R, A: no CPU step.
    bool packed = glFour && hostFour && alphaFirst && !halfFloat && oglIsEnabled(kOglPackedBgra8);
    /// Host-order pixels in the texture, reordered by the shader.
    bool shader = glFour && hostFour && alphaFirst && !packed && oglIsEnabled(kOglShaders);

    // Four-channel host pixels need alpha first because the converters take it from channel 0 and
    // the colours from 1 to 3.
    bool supported() const noexcept { return glFour && (!hostFour || alphaFirst); }
    std::size_t channelBytes() const noexcept { return halfFloat ? 2 : 1; }
    std::size_t hostChannels() const noexcept { return hostFour ? 4 : 3; }
    GLenum type() const noexcept { return halfFloat ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE; }
    GLenum uploadFormat() const noexcept { return uploadBgr ? GL_BGRA : GL_RGBA; }
    GLenum readFormat() const noexcept { return readBgr ? GL_BGRA : GL_RGBA; }
};

std::size_t count(std::int32_t value) noexcept
{
    // A negative size becomes 0 instead of a huge unsigned number, so the callers' zero tests
    // catch it too.
    return value > 0 ? static_cast<std::size_t>(value) : 0;
}

/// One channel value of the host buffer in the form GL takes: 8-bit as it
/// is, 16-bit as its half-float code.
template <typename T>
T toGl(T value, const std::uint16_t* table) noexcept
{
    if constexpr (sizeof(T) == 2) {
        // The 16-bit value itself is the index, so the table needs an entry for each of the 65536
        // values.
        return table[value];
    } else {
        return value;
    }
}

template <typename T>
constexpr T opaque() noexcept
{
    // The alpha given to host pixels that have none, in the form toGl would produce: already a
    // half code for 16-bit texels.
    if constexpr (sizeof(T) == 2) {
        return 0x3C00; // half 1.0
    } else {
        return 255;
    }
}

/// The host pixels as four-channel R, G, B, A (or B, G, R, A) texels, w × h
/// of them, without gaps.
template <typename T>
std::vector<T> convertForUpload(const TransferLayout& layout, const std::uint8_t* source, std::size_t width,
                                std::size_t height, std::size_t rowPixels)
{
    const std::uint16_t* table = engine16ToHalfTable();
    const std::size_t channels = layout.hostChannels();
    std::vector<T> texels(width * height * 4);
    T* out = texels.data();
    for (std::size_t row = 0; row < height; ++row) {
        // The pointer counts values of T, not bytes. With three channels and rows 5 pixels apart,
        // row 1 starts 15 values in, even when only 2 pixels of each row are used.
        const T* pixel = reinterpret_cast<const T*>(source) + row * rowPixels * channels;
        for (std::size_t x = 0; x < width; ++x, pixel += channels, out += 4) {
            if (layout.shader) {
                // Host order; the shader reorders on the GPU.
                for (std::size_t c = 0; c < 4; ++c) {
                    out[c] = toGl(pixel[c], table);
                }
                continue;
            }
            const std::size_t first = layout.hostFour ? 1 : 0; // skip the host's alpha
            const T red = toGl(pixel[first], table);
            const T green = toGl(pixel[first + 1], table);
            const T blue = toGl(pixel[first + 2], table);
            // A host pixel A, R, G, B of 255, 10, 20, 30 becomes 30, 20, 10, 255 when uploading as
            // B, G, R, A, and 10, 20, 30, 255 otherwise.
            out[0] = layout.uploadBgr ? blue : red;
            out[1] = green;
            out[2] = layout.uploadBgr ? red : blue;
            out[3] = layout.hostFour ? toGl(pixel[0], table) : opaque<T>();
        }
    }
    return texels;
}

/// One 16-bit host value after the read-back: a half code that is still
/// the one the value went up as means nothing was drawn on it, and the
/// value is kept exactly (half floats hold 11 significant bits, the host's
/// values 16); any other code is converted. Alpha, which GPU draws never
/// write, therefore always comes back exactly.
inline std::uint16_t mergeHalf(std::uint16_t code, std::uint16_t before, const std::uint16_t* toHalf,
                               const std::uint16_t* toEngine) noexcept
{
    return code == toHalf[before] ? before : toEngine[code];
}

/// Puts a pixel read as four channels (`texel`, in the read order) into the
/// host pixel `pixel`: read as B, G, R, A (reverse) or R, G, B, A into
/// A, R, G, B, or into R, G, B without alpha.
template <typename T>
void storeReadPixel(const TransferLayout& layout, const T* texel, T* pixel) noexcept
{
    // The pixel is first arranged in host order in t, so that each value can be merged with the
    // old one in the same host channel. With reverse on, a texel 30, 20, 10, 255 gives 255, 10,
    // 20, 30 for a four-channel host, undoing the B, G, R upload.
    T t[4];
    if (layout.hostFour) {
        t[0] = texel[3];
        // reverse and the read format come from separate flags, 1012 and 1009; colours return to
        // their places when both are on or both are off.
        t[1] = layout.reverse ? texel[2] : texel[0];
        t[2] = texel[1];
        t[3] = layout.reverse ? texel[0] : texel[2];
    } else {
        t[0] = layout.reverse ? texel[2] : texel[0];
        t[1] = texel[1];
        t[2] = layout.reverse ? texel[0] : texel[2];
    }
    for (std::size_t c = 0; c < layout.hostChannels(); ++c) {
        if constexpr (sizeof(T) == 2) {
            // pixel[c] is read before it is overwritten: it must still hold the value that was
            // uploaded, or the comparison in mergeHalf means nothing.
            pixel[c] = mergeHalf(t[c], pixel[c], engine16ToHalfTable(), halfToEngine16Table());
        } else {
            pixel[c] = t[c];
        }
    }
}

template <typename T>
void convertAfterRead(const TransferLayout& layout, const std::uint8_t* texels, std::uint8_t* dst, std::size_t width,
                      std::size_t height, std::size_t dstRowPixels)
{
    const std::size_t channels = layout.hostChannels();
    for (std::size_t row = 0; row < height; ++row) {
        // The texels lie without gaps, while the destination rows are dstRowPixels apart; host
        // pixels past width are left alone.
        const T* texel = reinterpret_cast<const T*>(texels) + row * width * 4;
        T* pixel = reinterpret_cast<T*>(dst) + row * dstRowPixels * channels;
        for (std::size_t x = 0; x < width; ++x, texel += 4, pixel += channels) {
            storeReadPixel(layout, texel, pixel);
        }
    }
}

/// Half-float texels read through the shader's back end, already in host
/// order, merged into the host's 16-bit values, w pixels of each row.
void mergeHostOrderHalves(const std::uint16_t* texels, std::uint8_t* dst, std::size_t width, std::size_t height,
                          std::size_t rowPixels)
{
    const std::uint16_t* toHalf = engine16ToHalfTable();
    const std::uint16_t* toEngine = halfToEngine16Table();
    for (std::size_t row = 0; row < height; ++row) {
        // Four channels per pixel are assumed on both sides, which layout.shader guarantees for
        // the caller. Each value is merged with the one in the same position, so no reordering
        // happens here.
        auto* value = reinterpret_cast<std::uint16_t*>(dst) + row * rowPixels * 4;
        const std::uint16_t* code = texels + row * width * 4;
        for (std::size_t i = 0; i < width * 4; ++i) {
            value[i] = mergeHalf(code[i], value[i], toHalf, toEngine);
        }
    }
}

/// The grey ramp: up smoothly over entries 0 to 100, full to 155, down
/// again symmetrically.
float rampLevel(int entry) noexcept
{
    // Folds the upper half onto the lower, so entry 205 gives the same level as entry 50.
    const int i = std::min(entry, 255 - entry);
    if (i >= 100) {
        return 1.0f;
    }
    const float t = static_cast<float>(i) / 100.0f;
    // Smoothstep, flat at both ends: entry 50 has t = 0.5 and gives 0.25 * 2 = 0.5.
    return t * t * (3.0f - 2.0f * t);
}

bool setTextureParameters(GLint environment, GLint filter)
{
    // The environment mode belongs to the texture unit, not to the bound texture, so the last call
    // wins: after oglSetupTextures it is the ramp's GL_MODULATE. The filters and wrap modes below
    // belong to the bound texture, so the caller has to bind first.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, environment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Never wrap: a sample at a row's first texel must not reach its last.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return oglCheck("setting texture parameters");
}

bool setupFrameTexture(const TransferLayout& layout)
{
    glBindTexture(GL_TEXTURE_2D, frameState().textures[kOglFrameTexture]);
    // The frame is always drawn texel for pixel: nearest sampling copies it
    // exactly, where a linear filter could mix a neighbour into an edge
    // pixel through rounding in the rasteriser.
    if (!oglCheck("binding the frame texture") || !setTextureParameters(GL_REPLACE, GL_NEAREST)) {
        return false;
    }
    // The 16-bit float formats keep the half codes at full precision. A three-channel texture can
    // be made here, but uploadFrame and readBackFrame refuse that layout through supported().
    const GLint internal = layout.glFour ? (layout.halfFloat ? GL_RGBA16F_ARB : GL_RGBA)
                                         : (layout.halfFloat ? GL_RGB16F_ARB : GL_RGB);
    GLenum format = layout.glFour ? layout.uploadFormat() : (layout.uploadBgr ? GL_BGR : GL_RGB);
    GLenum type = layout.type();
    if (layout.packed) {
        // GL takes the first component from the top byte of the word. On a little-endian machine
        // the bytes A, R, G, B = 255, 10, 20, 30 form 0x1E140AFF, whose bytes from the top are B,
        // G, R, A.
        format = GL_BGRA;
        type = GL_UNSIGNED_INT_8_8_8_8;
    }
    // Its contents before the first upload are never drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, internal, kOglFrameTextureSide, kOglFrameTextureSide, 0, format, type, nullptr);
    return oglCheck("making the frame texture");
}

bool setupProfileTexture(int index, std::int32_t width, std::int32_t rows, const TransferLayout& layout)
{
    glBindTexture(GL_TEXTURE_2D, frameState().textures[static_cast<std::size_t>(index)]);
    if (!oglCheck("binding a profile texture") || !setTextureParameters(GL_REPLACE, GL_LINEAR)) {
        return false;
    }
    // Three channels per texel, matching GL_BGR below; GL fills in the missing alpha as 1. Rows of
    // 1024 or 2048 texels are a multiple of four bytes long, so GL's default unpack alignment adds
    // no padding.
    const std::vector<std::uint8_t> zeros(count(width) * count(rows) * 3 * layout.channelBytes());
    glTexImage2D(GL_TEXTURE_2D, 0, layout.halfFloat ? GL_RGBA16F_ARB : GL_RGBA, width, rows, 0, GL_BGR, layout.type(),
                 zeros.data());
    return oglCheck("making a profile texture");
}

bool setupRampTexture(const TransferLayout& layout)
{
    glBindTexture(GL_TEXTURE_2D, frameState().textures[kOglRampTexture]);
    if (!oglCheck("binding the ramp texture") || !setTextureParameters(GL_MODULATE, GL_LINEAR)) {
        return false;
    }
    // Both forms are filled and the layout picks one. The two rows are identical, so the ramp does
    // not change along t.
    std::vector<std::uint8_t> bytes(256 * 2 * 3);
    std::vector<std::uint16_t> halves(256 * 2 * 3);
    for (int i = 0; i < 256; ++i) {
        const float level = rampLevel(i);
        for (std::size_t c = 0; c < 3; ++c) {
            for (const std::size_t row : {std::size_t{0}, std::size_t{1}}) {
                const std::size_t at = (row * 256 + static_cast<std::size_t>(i)) * 3 + c;
                // Entry 50, at level 0.5, is 127.5 before rounding and is stored as 128.
                bytes[at] = static_cast<std::uint8_t>(std::lround(level * 255.0f));
                halves[at] = floatToHalf(level);
            }
        }
    }
    const void* ramp = layout.halfFloat ? static_cast<const void*>(halves.data()) : bytes.data();
    glTexImage2D(GL_TEXTURE_2D, 0, layout.halfFloat ? GL_RGB16F_ARB : GL_RGB, 256, 2, 0, GL_BGR, layout.type(), ramp);
    return oglCheck("making the ramp texture");
}

bool bindFrameTexture()
{
    glBindTexture(GL_TEXTURE_2D, frameState().textures[kOglFrameTexture]);
    return oglCheck("binding the frame texture");
}

} // namespace

bool oglSetupTextures()
{
    FrameState& state = frameState();
    // Needs a current context. The names are stored before the textures are set up, and the set-up
    // stops at the first step that fails, leaving its reason in oglFailure.
    glGenTextures(4, state.textures.data());
    if (!oglCheck("making texture names")) {
        return false;
    }
    const TransferLayout layout;
    return setupFrameTexture(layout) &&
           setupProfileTexture(kOglLargeProfileTexture, 2048, kOglLargeProfileRows, layout) &&
           setupProfileTexture(kOglSmallProfileTexture, 1024, kOglSmallProfileRows, layout) &&
           setupRampTexture(layout);
}

GLuint oglFrameTexture(int index) noexcept
{
    // An index outside 0 to 3 answers 0, GL's name for no texture of ours.
    return index >= 0 && index < 4 ? frameState().textures[static_cast<std::size_t>(index)] : 0;
}

// Resets the names and closes the frame without any GL call, so it needs no context; it does not
// delete the textures.
void oglForgetFrameObjects() noexcept
{
    frameState() = {};
}

bool oglSetViewport()
{
    const std::int32_t width = oglFrameWidth();
    const std::int32_t height = oglFrameHeight();
    glViewport(0, 0, width, height);
    if (!oglCheck("setting the viewport")) {
        return false;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The lower bound of y is the frame's offset, so the first host row falls on GL row 0 and
    // transfers need no flip. An x offset of 100 with a width of 640 maps world x 100 to 740 onto
    // the viewport.
    const double left = oglOffsetX();
    const double bottom = oglOffsetY();
    gluOrtho2D(left, left + width, bottom, bottom + height);
    // Leaves the model-view matrix selected, so later matrix calls do not alter the projection.
    glMatrixMode(GL_MODELVIEW);
    return oglCheck("setting the projection");
}

bool drawFrameTexture(bool frontEnd)
{
    const TransferLayout layout;
    const OGLEntryPoints& gl = oglEntryPoints();
    // Without a linked program the quad is drawn by the fixed pipeline, which copies the texels in
    // the order they have.
    const bool useShader = layout.shader && shaderProgram() != 0;
    if (useShader) {
        gl.useProgramObject(shaderProgram());
        gl.activeTexture(GL_TEXTURE0);
        setShaderUniforms(frontEnd, true, !layout.halfFloat, layout.uploadBgr);
        // Drops an error from the shader calls, so the checks below report only the drawing steps.
        oglClearError();
    }
    if (!bindFrameTexture()) {
        return false;
    }
    // Set again on each call because the mode is shared by all textures on the unit, and a
    // modulating mode would tint the copy.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Blending would mix the frame with what the target already holds; the copy has to replace it,
    // alpha included.
    glDisable(GL_BLEND);
    if (!oglCheck("switching blending off")) {
        return false;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!oglCheck("writing all channels")) {
        return false;
    }
    // The quad covers the frame where the projection puts it; texel centres
    // fall on pixel centres, so the frame is copied exactly.
    const auto left = static_cast<float>(oglOffsetX());
    const auto top = static_cast<float>(oglOffsetY());
    const auto width = static_cast<float>(oglFrameWidth());
    const auto height = static_cast<float>(oglFrameHeight());
    // The frame fills only a corner of the texture: a width of 1920 gives s = 1920 / 2048 =
    // 0.9375.
    const float s = width / static_cast<float>(kOglFrameTextureSide);
    const float t = height / static_cast<float>(kOglFrameTextureSide);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(left, top);
    glTexCoord2f(s, 0.0f);
    glVertex2f(left + width, top);
    glTexCoord2f(s, t);
    glVertex2f(left + width, top + height);
    glTexCoord2f(0.0f, t);
    glVertex2f(left, top + height);
    glEnd();
    if (useShader) {
        // Back to the fixed pipeline, so that the program does not act on what is drawn next.
        gl.useProgramObject(0);
    }
    if (!oglCheck("drawing the frame texture")) {
        return false;
    }
    // Leaves the state the elements draw in: blending on and alpha masked. The mask is what lets
    // the read-back return the host's alpha unchanged.
    glEnable(GL_BLEND);
    if (!oglCheck("switching blending on")) {
        return false;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    return oglCheck("protecting alpha");
}

bool drawFrontEnd()
{
    return drawFrameTexture(true);
}

std::int32_t oglHostPixelBytes() noexcept
{
    const TransferLayout layout;
    // Three 8-bit channels give 3 bytes, four 16-bit channels give 8.
    return static_cast<std::int32_t>(layout.hostChannels() * layout.channelBytes());
}

bool oglLayoutSupported() noexcept
{
    return TransferLayout{}.supported();
}

// Fills only the texture; the GL frame changes when drawFrontEnd draws it afterwards. Bad sizes
// and unsupported layouts are refused before any upload, with the reason noted.
bool uploadFrame()
{
    const TransferLayout layout;
    const auto* source = static_cast<const std::uint8_t*>(oglFrameBuffer());
    const std::size_t width = count(oglFrameWidth());
    const std::size_t height = count(oglFrameHeight());
    const std::size_t rowPixels = count(oglUploadRowLength());
    // A row length below the width would make the rows overlap and the last one run past the
    // buffer.
    if (!oglIsCurrent() || source == nullptr || width == 0 || height == 0 || rowPixels < width) {
        oglNoteFailure("nothing to upload, or no current GL context");
        return false;
    }
    if (!layout.supported()) {
        oglNoteFailure("the GL layer does not move pixels in this layout");
        return false;
    }
    if (!bindFrameTexture()) {
        return false;
    }
    const auto w = static_cast<GLsizei>(width);
    const auto h = static_cast<GLsizei>(height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // These pixels need no CPU step: GL reads the host buffer directly and skips the gap after
    // each row by the row length. Half-float frames for the shader still go through
    // convertForUpload, since their values must become half codes.
    if (layout.packed || (layout.shader && !layout.halfFloat)) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPixels));
        const GLenum format = layout.packed ? GL_BGRA : layout.uploadFormat();
        const GLenum type = layout.packed ? GL_UNSIGNED_INT_8_8_8_8 : GL_UNSIGNED_BYTE;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, type, source);
    } else {
        // Zero tells GL that rows are as long as the upload is wide, which fits the gapless copy.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (layout.halfFloat) {
            const auto texels = convertForUpload<std::uint16_t>(layout, source, width, height, rowPixels);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, layout.uploadFormat(), GL_HALF_FLOAT, texels.data());
        } else {
            const auto texels = convertForUpload<std::uint8_t>(layout, source, width, height, rowPixels);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, layout.uploadFormat(), GL_UNSIGNED_BYTE, texels.data());
        }
    }
    // A frame larger than 2048 on either side shows up here, because glTexSubImage2D raises an
    // error when the area exceeds the texture.
    const bool uploaded = oglCheck("uploading the frame");
    // The row length is context state; left set, it would make GL step wrongly through later
    // uploads of gapless data.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return uploaded;
}

// The pixel at (x, y) goes to the start of dst, not to an offset inside it. One of three paths is
// taken: packed words straight into dst, a redraw through the shader's back end, or four-channel
// texels converted on the CPU. On the shader path the GL frame is left in host order, so it has to
// be uploaded again before more GPU drawing, as the sync functions do.
bool readBackFrame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, void* dst)
{
    if (dst == nullptr || !oglIsCurrent()) {
        oglNoteFailure("nothing to read back into, or no current GL context");
        return false;
    }
    const TransferLayout layout;
    if (!layout.supported()) {
        oglNoteFailure("the GL layer does not move pixels in this layout");
        return false;
    }
    const std::size_t width = count(w);
    const std::size_t height = count(h);
    const std::size_t rowPixels = count(oglReadbackRowLength());
    if (width == 0 || height == 0 || rowPixels < width) {
        oglNoteFailure("nothing to read back");
        return false;
    }
    auto* out = static_cast<std::uint8_t*>(dst);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!oglCheck("preparing the read-back")) {
        return false;
    }
    bool read = false;
    if (layout.packed) {
        // GL_PACK_ROW_LENGTH spaces the rows in dst as the host does and leaves the pixels between
        // them untouched.
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowPixels));
        glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, out);
        read = oglCheck("reading the frame");
    } else if (layout.shader) {
        // Redraw the finished frame through the back end's swizzle, which
        // puts A, R, G, B in the frame's R, G, B, A, then read it as it is.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Texturing was switched off above, and the redraw below needs it.
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, oglFrameTexture(kOglFrameTexture));
        // Source and destination offsets are equal, so each pixel is copied to the texel that
        // drawFrameTexture later draws back onto it.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, w, h);
        oglClearError();
        read = drawFrameTexture(false);
        glDisable(GL_TEXTURE_2D);
        // drawFrameTexture switches blending on again when it succeeds.
        glDisable(GL_BLEND);
        if (layout.halfFloat) {
            // The codes go to a separate buffer because merging needs the host values still in
            // dst; reading straight into dst would destroy them.
            std::vector<std::uint16_t> codes(width * height * 4);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            glReadPixels(x, y, w, h, layout.readFormat(), GL_HALF_FLOAT, codes.data());
            // oglCheck stands first so that it runs, and clears the GL error, even when the redraw
            // has already failed. The checks further down are ordered the same way.
            read = oglCheck("reading the frame through the back end") && read;
            if (read) {
                mergeHostOrderHalves(codes.data(), out, width, height, rowPixels);
            }
        } else {
            glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowPixels));
            glReadPixels(x, y, w, h, layout.readFormat(), GL_UNSIGNED_BYTE, out);
            read = oglCheck("reading the frame through the back end") && read;
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    } else {
        // Read four-channel texels without gaps, then put each pixel into
        // the host's order (and its three channels when it has no alpha).
        std::vector<std::uint8_t> texels(width * height * 4 * layout.channelBytes());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(x, y, w, h, layout.readFormat(), layout.type(), texels.data());
        read = oglCheck("reading the frame");
        if (read) {
            if (layout.halfFloat) {
                convertAfterRead<std::uint16_t>(layout, texels.data(), out, width, height, rowPixels);
            } else {
                convertAfterRead<std::uint8_t>(layout, texels.data(), out, width, height, rowPixels);
            }
        }
    }
    // Reset for the same reason as the unpack row length: later reads into gapless buffers rely on
    // zero.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glFinish();
    read = oglCheck("finishing the read-back") && read;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    return oglCheck("restoring the drawing state") && read;
}

void oglClear()
{
    glColor3f(0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    FrameState& state = frameState();
    // Marking GL as newer keeps the next GPU draw from uploading the host buffer over the cleared
    // frame. Outside a frame the state stays closed.
    if (state.side != FrameSide::closed) {
        state.side = FrameSide::gl;
    }
}

// Fails without touching GL, and the context argument is ignored.
bool oglSwapBuffers(void*)
{
    oglNoteFailure("a pbuffer has no buffers to swap");
    return false;
}

void oglFinish()
{
    glFinish();
}

bool oglResetTexEnv()
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    return oglCheck("resetting the texture environment");
}

void oglBeginFrameSync() noexcept
{
    // With the host marked newer, the first GPU draw uploads the frame, while a frame drawn only
    // on the CPU costs no transfer.
    frameState().side = FrameSide::host;
}

bool oglBeforeGpuDraw()
{
    FrameState& state = frameState();
    // On failure the side stays host, so a later call tries the upload again. When GL is already
    // newer nothing is transferred, and a run of GPU draws shares one upload.
    if (state.side == FrameSide::host && !(uploadFrame() && drawFrontEnd())) {
        return false;
    }
    if (state.side != FrameSide::closed) {
        state.side = FrameSide::gl;
    }
    return true;
}

bool oglBeforeCpuDraw()
{
    FrameState& state = frameState();
    // Reads the whole frame into the buffer it was uploaded from, which supplies the old values
    // that mergeHalf compares with. A failure leaves GL marked as newer.
    if (state.side == FrameSide::gl &&
        !readBackFrame(0, 0, oglFrameWidth(), oglFrameHeight(), oglFrameBuffer())) {
        return false;
    }
    if (state.side != FrameSide::closed) {
        state.side = FrameSide::host;
    }
    return true;
}

bool oglEndFrameSync()
{
    FrameState& state = frameState();
    const bool read =
        state.side != FrameSide::gl || readBackFrame(0, 0, oglFrameWidth(), oglFrameHeight(), oglFrameBuffer());
    // The frame closes even when the read-back failed; the result is the caller's only sign that
    // the host buffer lacks the GPU draws.
    state.side = FrameSide::closed;
    return read;
}

void oglResetFrameSync() noexcept
{
    FrameState& state = frameState();
    if (state.side != FrameSide::closed) {
        // The host buffer becomes the frame's content again, so the next GPU draw uploads it into
        // the new target.
        state.side = FrameSide::host;
    }
}

bool oglFrameOpen() noexcept
{
    return frameState().side != FrameSide::closed;
}

void oglAbandonFrameSync() noexcept
{
    // The host buffer keeps what it last held; GPU draws not yet read back are dropped.
    frameState().side = FrameSide::closed;
}
