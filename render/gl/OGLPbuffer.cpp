/*
 * Turns a mode string into EGL attribute lists, makes a pbuffer and context from them, and swaps
 * that context in and out on the calling thread. The constructor only parses; initialize must
 * succeed before activate, and deactivate should come before release so that the earlier binding
 * is given back. The saved display, context and surfaces pass from one pbuffer to the next when
 * activate is given an active one, so the last in a chain restores what was current before the
 * first. Failures are kept as text and reported by a false result.
 */
#include "render/gl/OGLPbuffer.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

// Splits at whitespace, so "float=16 rgba" gives two tokens. The mode must not be null here;
// parseModeString returns before this call when it is.
std::vector<std::string> tokens(const char* mode)
{
    std::vector<std::string> result;
    std::istringstream stream(mode);
    std::string token;
    while (stream >> token) {
        result.push_back(token);
    }
    return result;
}

// Matches anywhere in the token, so "ati_float=16" also contains "float". That is why the parser
// looks for plain float tokens only when no ati_float was found.
bool contains(const std::string& token, const char* text)
{
    return token.find(text) != std::string::npos;
}

bool beginsWith(const std::string& token, const char* text)
{
    return token.rfind(text, 0) == 0;
}

std::string eglErrorText(EGLint error)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", static_cast<unsigned>(error));
    return text;
}

/// The calling thread's current OpenGL context and surfaces.
struct CurrentBinding {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface draw = EGL_NO_SURFACE;
    EGLSurface read = EGL_NO_SURFACE;
};

// EGL reports the current context for the API bound on the calling thread, so desktop OpenGL is
// bound first. Without that, the context of another client API could be reported, or none.
CurrentBinding currentBinding()
{
    eglBindAPI(EGL_OPENGL_API);
    return {eglGetCurrentDisplay(), eglGetCurrentContext(), eglGetCurrentSurface(EGL_DRAW),
            eglGetCurrentSurface(EGL_READ)};
}

} // namespace

OGLPbuffer::OGLPbuffer(const char* mode, bool managed) : mode_(mode != nullptr ? mode : ""), managed_(managed)
{
    // Drawable as a pbuffer, by desktop OpenGL; the largest pbuffer when the
    // size asked for cannot be had (the caller checks what it got).
    configAttributes_ = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT};
    pbufferAttributes_ = {EGL_LARGEST_PBUFFER, EGL_TRUE};
    // The parser appends to both lists, so it has to run after the fixed attributes are in place
    // and before EGL_NONE closes them. EGL reads nothing beyond that end mark.
    parseModeString(mode);
    configAttributes_.push_back(EGL_NONE);
    pbufferAttributes_.push_back(EGL_NONE);
}

OGLPbuffer::~OGLPbuffer()
{
    // The binding is given back before the context and surface are destroyed. An unmanaged pbuffer
    // does neither here, and its owner has to call release.
    if (managed_) {
        deactivate();
        release();
    }
}

std::int32_t OGLPbuffer::parseIntValue(const std::string& token)
{
    const std::size_t equals = token.find('=');
    // "depth" and "depth=" both give 1, and "depth=24" gives 24. Text after the sign that does not
    // start with a number gives 0, as strtol does.
    if (equals == std::string::npos || equals + 1 >= token.size()) {
        return 1;
    }
    return static_cast<std::int32_t>(std::strtol(token.c_str() + equals + 1, nullptr, 10));
}

std::string OGLPbuffer::parseStringValue(const std::string& token)
{
    const std::size_t equals = token.find('=');
    return equals == std::string::npos ? std::string() : token.substr(equals + 1);
}

void OGLPbuffer::parseModeString(const char* mode)
{
    // A null or empty mode adds no colour attributes and leaves the component and bit counts at 0.
    if (mode == nullptr || *mode == '\0') {
        return;
    }
    bits_ = 8;
    components_ = 0;
    const std::vector<std::string> list = tokens(mode);
    // These flags are gathered in a pass of their own because a token's effect can depend on one
    // that comes later, as with "mipmap texture" or a texture token ahead of a float one.
    bool atiFloat = false;
    bool floatSeen = false;
    bool textureSeen = false;
    for (const std::string& token : list) {
        atiFloat = atiFloat || contains(token, "ati_float");
        textureSeen = textureSeen || contains(token, "texture");
    }
    if (!atiFloat) {
        for (const std::string& token : list) {
            floatSeen = floatSeen || contains(token, "float");
        }
    }
    configAttributes_.insert(configAttributes_.end(), {EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER});
    if (atiFloat) {
        configAttributes_.insert(configAttributes_.end(),
                                 {EGL_COLOR_COMPONENT_TYPE_EXT, EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT});
    }
    // Colour tokens add up in the order given, within limits: "rgb alpha" counts 3 + 1 = 4, while
    // "rgba" counts only when nothing was counted before it. The texture branch reads the count
    // reached so far, so colour tokens must precede "texture" for a binding to be requested.
    for (const std::string& token : list) {
        if (token == "rgb") {
            components_ += components_ <= 1 ? 3 : 0;
        } else if (token == "rgba") {
            components_ = components_ == 0 ? 4 : components_;
        } else if (token == "alpha") {
            components_ += components_ <= 3 ? 1 : 0;
        } else if (token == "r") {
            components_ += components_ <= 1 ? 1 : 0;
        } else if (token == "rg") {
            components_ += components_ <= 1 ? 2 : 0;
        } else if (beginsWith(token, "depth")) {
            configAttributes_.insert(configAttributes_.end(), {EGL_DEPTH_SIZE, parseIntValue(token)});
        } else if (beginsWith(token, "stencil")) {
            // A number after "stencil" is not read; the request is for 8 bits in every case.
            configAttributes_.insert(configAttributes_.end(), {EGL_STENCIL_SIZE, 8});
        } else if (beginsWith(token, "samples")) {
            configAttributes_.insert(configAttributes_.end(), {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, parseIntValue(token)});
        } else if (beginsWith(token, "ati_float")) {
            // Only the bit count is taken here, because the float component type was already added
            // ahead of the loop.
            bits_ = parseIntValue(token);
        } else if (beginsWith(token, "float")) {
            bits_ = parseIntValue(token);
            configAttributes_.insert(configAttributes_.end(),
                                     {EGL_COLOR_COMPONENT_TYPE_EXT, EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT});
        } else if (beginsWith(token, "texture")) {
            addTextureAttributes(token, floatSeen || atiFloat);
        } else if (beginsWith(token, "mipmap")) {
            if (textureSeen) {
                pbufferAttributes_.insert(pbufferAttributes_.end(), {EGL_MIPMAP_TEXTURE, EGL_TRUE});
            }
        }
        // "aux" and "double" have no pbuffer form on EGL (a pbuffer has one
        // colour buffer); other tokens are not part of the language.
    }
    // The sizes wait until all tokens are read, since a float token may follow the colour token
    // and change the bit count. "rgba float=16" thus asks for 16 bits in each of four channels,
    // and "rg" alone for 8 in red and green.
    const EGLint sizes[] = {EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE, EGL_ALPHA_SIZE};
    for (std::int32_t c = 0; c < components_ && c < 4; ++c) {
        configAttributes_.insert(configAttributes_.end(), {sizes[c], bits_});
    }
}

void OGLPbuffer::addTextureAttributes(const std::string&, bool floatSeen)
{
    // EGL binds pbuffers to plain 2-D textures of 8-bit RGB or RGBA only:
    // rectangle, cube-map, float and depth bindings have no EGL form.
    if (floatSeen || (components_ != 3 && components_ != 4)) {
        return;
    }
    const bool rgb = components_ == 3;
    configAttributes_.insert(configAttributes_.end(),
                             {rgb ? EGL_BIND_TO_TEXTURE_RGB : EGL_BIND_TO_TEXTURE_RGBA, EGL_TRUE});
    pbufferAttributes_.insert(pbufferAttributes_.end(), {EGL_TEXTURE_TARGET, EGL_TEXTURE_2D, EGL_TEXTURE_FORMAT,
                                                         rgb ? EGL_TEXTURE_RGB : EGL_TEXTURE_RGBA});
}

// Returns false in each case, so that a caller can record the reason and leave in one statement.
bool OGLPbuffer::fail(std::string why)
{
    failure_ = std::move(why);
    return false;
}

bool OGLPbuffer::initialize(EGLDisplay display, std::int32_t width, std::int32_t height, bool shareContext,
                            bool shareLists)
{
    display_ = display;
    width_ = width;
    height_ = height;
    shareContext_ = shareContext;
    shareLists_ = shareLists;
    const CurrentBinding current = currentBinding();

    // Starting from zero lets the check below also catch a failed query in the shared branch,
    // whose return value is not tested.
    EGLint found = 0;
    // A shared context can only be made current with a compatible surface, so the pbuffer takes
    // the config that context was created with, and the mode's config attributes are not used.
    if (shareContext && current.context != EGL_NO_CONTEXT) {
        EGLint id = 0;
        eglQueryContext(display, current.context, EGL_CONFIG_ID, &id);
        const EGLint byId[] = {EGL_CONFIG_ID, id, EGL_NONE};
        eglChooseConfig(display, byId, &config_, 1, &found);
    } else if (!eglChooseConfig(display, configAttributes_.data(), &config_, 1, &found)) {
        return fail("EGL refused the configuration of \"" + mode_ + "\" (" + eglErrorText(eglGetError()) + ")");
    }
    if (found < 1) {
        return fail("no EGL configuration for \"" + mode_ + "\"");
    }

    std::vector<EGLint> surfaceAttributes = {EGL_WIDTH, width, EGL_HEIGHT, height};
    // The mode's list must come last because it carries the closing EGL_NONE.
    surfaceAttributes.insert(surfaceAttributes.end(), pbufferAttributes_.begin(), pbufferAttributes_.end());
    surface_ = eglCreatePbufferSurface(display, config_, surfaceAttributes.data());
    if (surface_ == EGL_NO_SURFACE) {
        return fail("no pbuffer of " + std::to_string(width) + "x" + std::to_string(height) + " (" +
                    eglErrorText(eglGetError()) + ")");
    }
    if (shareContext && current.context != EGL_NO_CONTEXT) {
        context_ = current.context;
    } else {
        // eglCreateContext makes a context for the bound API. When nothing is current, the share
        // argument is EGL_NO_CONTEXT even with shareLists set.
        eglBindAPI(EGL_OPENGL_API);
        // No attributes: the newest compatibility profile the driver offers.
        context_ = eglCreateContext(display, config_, shareLists ? current.context : EGL_NO_CONTEXT, nullptr);
        if (context_ == EGL_NO_CONTEXT) {
            // The error is read before the surface is destroyed, because each EGL call replaces
            // the stored code.
            const EGLint error = eglGetError();
            eglDestroySurface(display, surface_);
            surface_ = EGL_NO_SURFACE;
            return fail("no OpenGL context (" + eglErrorText(error) + ")");
        }
    }
    EGLint actualWidth = 0;
    EGLint actualHeight = 0;
    eglQuerySurface(display, surface_, EGL_WIDTH, &actualWidth);
    eglQuerySurface(display, surface_, EGL_HEIGHT, &actualHeight);
    width_ = actualWidth;
    height_ = actualHeight;
    return true;
}

bool OGLPbuffer::activate(OGLPbuffer* other)
{
    if (other == this) {
        return true;
    }
    // The saved binding moves over instead of being read from EGL, which would report the other
    // pbuffer as the one to return to. If A gives way to B, B's deactivate restores what was
    // current before A.
    if (other != nullptr && other->active_) {
        savedDisplay_ = other->savedDisplay_;
        savedContext_ = other->savedContext_;
        savedDraw_ = other->savedDraw_;
        savedRead_ = other->savedRead_;
        other->active_ = false;
    } else if (!active_) {
        const CurrentBinding current = currentBinding();
        savedDisplay_ = current.display;
        savedContext_ = current.context;
        savedDraw_ = current.draw;
        savedRead_ = current.read;
    }
    eglBindAPI(EGL_OPENGL_API);
    if (eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE) {
        return fail("the pbuffer could not be made current (" + eglErrorText(eglGetError()) + ")");
    }
    active_ = true;
    return true;
}

void OGLPbuffer::deactivate()
{
    if (!active_) {
        return;
    }
    eglBindAPI(EGL_OPENGL_API);
    // Only the thread the pbuffer is current on has something to give back.
    if (eglGetCurrentContext() == context_) {
        // With nothing current before activate, the thread is left without a context.
        if (savedContext_ != EGL_NO_CONTEXT && savedDisplay_ != EGL_NO_DISPLAY) {
            eglMakeCurrent(savedDisplay_, savedDraw_, savedRead_, savedContext_);
        } else {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
    }
    savedDisplay_ = EGL_NO_DISPLAY;
    savedContext_ = EGL_NO_CONTEXT;
    savedDraw_ = EGL_NO_SURFACE;
    savedRead_ = EGL_NO_SURFACE;
    active_ = false;
}

void OGLPbuffer::release()
{
    // Before initialize there is no display, and so nothing to destroy.
    if (display_ == EGL_NO_DISPLAY) {
        return;
    }
    eglBindAPI(EGL_OPENGL_API);
    if (context_ != EGL_NO_CONTEXT && eglGetCurrentContext() == context_) {
        // A context current on this thread would only be marked for deletion.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    // A shared context belongs to whoever made it and outlives this pbuffer.
    if (context_ != EGL_NO_CONTEXT && !shareContext_) {
        eglDestroyContext(display_, context_);
    }
    if (surface_ != EGL_NO_SURFACE) {
        eglDestroySurface(display_, surface_);
    }
    // Clearing the handles lets release be called again, as the destructor of a managed pbuffer
    // does, without destroying anything twice.
    context_ = EGL_NO_CONTEXT;
    surface_ = EGL_NO_SURFACE;
    active_ = false;
}
