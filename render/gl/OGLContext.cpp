/*
 * Builds and keeps one off-screen OpenGL target for the process: a surfaceless EGL display, a
 * pbuffer with its context, and the default GL state set on it. All of it hangs on a single static
 * state object, so the functions work in sequence on shared data rather than passing handles.
 * Set-up runs from display to pbuffer to extension check to default state, textures and shaders,
 * and a later call skips the steps already done. When EGL reports the context lost, making it
 * current tears the target down and builds it again at its former size. Most failures leave a text
 * through oglNoteFailure and return false.
 */
#include "render/gl/OGLContext.h"

#include "render/gl/OGLElementCache.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/OGLFrame.h"
#include "render/gl/OGLPbuffer.h"
#include "render/gl/OGLShaders.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glu.h>

#include <cstdio>
#include <initializer_list>
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace {

/// The GL layer's process-wide state. Used under the effect's render lock
/// or the GL lock, never by two threads at once.
struct TargetState {
    void* instance = nullptr;
    // Stays open through oglShutdown, so a rebuilt pbuffer uses the same display.
    EGLDisplay display = EGL_NO_DISPLAY;
    std::unique_ptr<OGLPbuffer> pbuffer;
    /// The size the set-up asked the pbuffer for, kept to make it again.
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    // Belongs to the present pbuffer: oglShutdown clears it, and initialiseTarget sets it only
    // after its last step has succeeded.
    bool initialised = false;
    // Belongs to the process, not to the pbuffer: shutdown leaves this and extensionsFound alone,
    // so the verdict of the first real check also holds for later contexts.
    bool extensionsDone = false;
    bool extensionsFound = false;
    bool windowNoticeGiven = false;
    std::string description;
};

TargetState& target() noexcept
{
    // Constructed on the first call, so other static initialisers may use it whatever their order.
    static TargetState state;
    return state;
}

std::recursive_mutex& glLockMutex() noexcept
{
    // Recursive, so a thread that holds the lock may take it again; each oglLock then needs its
    // own oglUnlock before another thread gets in.
    static std::recursive_mutex mutex;
    return mutex;
}

std::string hex(unsigned value)
{
    // The longest text from a 32-bit value is "0x", eight digits and the terminator, 11 bytes.
    // Shorter values are padded to four digits, as in 0x3002 for EGL_BAD_ACCESS.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", value);
    return text;
}

/// The display of the surfaceless platform, opened on first use.
EGLDisplay openDisplay()
{
    TargetState& state = target();
    if (state.display != EGL_NO_DISPLAY) {
        return state.display;
    }
    // Without a display this asks for the client extensions, which can be read before any display
    // is open. The answer is null where EGL does not support that query.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (client == nullptr || !extensionListed(client, "EGL_EXT_platform_base") ||
        !extensionListed(client, "EGL_MESA_platform_surfaceless")) {
        oglNoteFailure("EGL has no surfaceless platform");
        return EGL_NO_DISPLAY;
    }
    // The extension test has to come first, because eglGetProcAddress may return a non-null
    // pointer for a function that is not supported.
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        oglNoteFailure("EGL has no surfaceless platform");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        oglNoteFailure("no EGL display (" + hex(static_cast<unsigned>(eglGetError())) + ")");
        return EGL_NO_DISPLAY;
    }
    // Stored only once eglInitialize has succeeded, so a failed attempt is not remembered and the
    // next call tries again.
    state.display = display;
    return display;
}

/// The pbuffer target: "float=16 rgba" for half-float frames, else "rgba".
/// It must be at least as large as asked: a "largest" pbuffer that came out
/// smaller cannot hold the frame.
bool createPbuffer(std::int32_t width, std::int32_t height)
{
    TargetState& state = target();
    const EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) {
        return false;
    }
    const bool halfFloat = oglIsEnabled(kOglHalfFloat);
    if (halfFloat) {
        // This list is the display's own, unlike the client list in openDisplay, so it can be read
        // only after the display is initialised.
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        if (extensions == nullptr || !extensionListed(extensions, "EGL_EXT_pixel_format_float")) {
            oglNoteFailure("no half-float pbuffers (EGL_EXT_pixel_format_float is missing)");
            return false;
        }
    }
    auto pbuffer = std::make_unique<OGLPbuffer>(halfFloat ? "float=16 rgba" : "rgba", false);
    if (!pbuffer->initialize(display, width, height, false, false)) {
        oglNoteFailure(pbuffer->failure());
        return false;
    }
    // A larger pbuffer passes; one short in either direction is refused. Asked for 1920x1080, a
    // 2048x1080 pbuffer is kept and a 1920x1024 one is released.
    if (pbuffer->width() < width || pbuffer->height() < height) {
        oglNoteFailure("the pbuffer is " + std::to_string(pbuffer->width()) + "x" + std::to_string(pbuffer->height()) +
                       ", smaller than the " + std::to_string(width) + "x" + std::to_string(height) + " asked for");
        pbuffer->release();
        return false;
    }
    if (!pbuffer->activate()) {
        oglNoteFailure(pbuffer->failure());
        pbuffer->release();
        return false;
    }
    // The shared state changes only from here on, after every check has passed, so a failure above
    // leaves no half-made pbuffer behind in it.
    state.pbuffer = std::move(pbuffer);
    oglSetTargetContext(state.pbuffer->context());
    state.targetWidth = width;
    state.targetHeight = height;
    return true;
}

/// True for a GL_VERSION text of at least 1.2.
bool versionAtLeast12(const char* version)
{
    int major = 0;
    int minor = 0;
    // Both numbers must parse, and they are compared as integers: "4.6 (Core Profile)" gives 4 and
    // 6 and passes, "1.1" fails, and a null or unnumbered text fails too.
    return version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
           (major > 1 || (major == 1 && minor >= 2));
}

std::string glString(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    // GL returns null on an error, for instance with no current context; oglLoadExtensions relies
    // on the empty string to notice that.
    return text != nullptr ? text : "";
}

std::string currentDescription()
{
    // Starts at zero because a failed query leaves it untouched, and describeRenderer then adds no
    // profile word.
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    oglClearError(); // contexts before 3.2 have no profile
    return describeRenderer(glString(GL_VENDOR), glString(GL_RENDERER), glString(GL_VERSION), profile);
}

/// Pops a matrix stack empty (stopping at the first pop GL refuses) and
/// loads the identity.
bool emptyMatrixStack(GLenum mode, GLenum depthQuery)
{
    glMatrixMode(mode);
    GLint depth = 0;
    glGetIntegerv(depthQuery, &depth);
    // The query gives the stack's maximum depth, which is only an upper bound on the pops. On a
    // stack already at its single last matrix the first pop is refused and the loop ends.
    // glGetError also takes the underflow error away, so the oglCheck below does not report it.
    for (GLint i = 0; i < depth; ++i) {
        glPopMatrix();
        if (glGetError() != GL_NO_ERROR) {
            break;
        }
    }
    glLoadIdentity();
    return oglCheck("loading the identity matrix");
}

/// Default state, viewport, textures, caches and shaders of a new target.
bool initialiseTarget()
{
    // Needs a current context, and the steps run in this order with the first failure ending the
    // set-up.
    if (!oglDefaultState() || !oglSetViewport() || !oglSetupTextures()) {
        return false;
    }
    initElementCaches();
    // A program that does not build would hand back unswizzled channels as
    // if the frame had been drawn: the set-up fails and the CPU takes over.
    if (oglIsEnabled(kOglShaders) && !buildShaderProgram()) {
        return false;
    }
    target().initialised = true;
    return true;
}

} // namespace

std::int32_t oglMaxWidth() noexcept
{
    return kOglMaxFrame;
}

std::int32_t oglMaxHeight() noexcept
{
    return kOglMaxFrame;
}

void oglSetInstance(void* module) noexcept
{
    target().instance = module;
}

void* oglInstance() noexcept
{
    return target().instance;
}

// Makes the target ready, or only makes it current again when it already exists. With the GPU flag
// off it returns true without touching GL, so true alone does not mean there is a target. A
// failure after the pbuffer was made leaves the pbuffer in place, and the next call resumes from
// there.
bool initOGL(bool alsoUpload)
{
    if (!oglIsEnabled(kOglGpu)) {
        return true;
    }
    TargetState& state = target();
    // The shader flag is set afresh on each call, so a value given to it elsewhere does not last
    // past this point. It must be settled before initialiseTarget reads it.
    if (oglIsEnabled(kOglDirectPbuffer)) {
        oglDisable(kOglShaders);
    } else {
        oglEnable(kOglShaders);
    }
    if (oglIsEnabled(kOglWindow)) {
        // The result is ignored on purpose of the flow: the call only gives its notice, and the
        // pbuffer test below decides whether there is a target.
        createGLWindow(0, 0, oglFrameWidth(), oglFrameHeight());
    }
    if (!oglIsEnabled(kOglPbuffer)) {
        oglNoteFailure("only a pbuffer can be the GL target here");
        return false;
    }
    if (state.pbuffer == nullptr) {
        if (!createPbuffer(oglFrameWidth(), oglFrameHeight())) {
            return false;
        }
    } else if (!oglMakeCurrent()) {
        return false;
    }
    // Comes after the context is current, since the extension text is read from it, and before
    // initialiseTarget, whose shader build needs the resolved entry points.
    if (!oglLoadExtensions()) {
        return false;
    }
    if (!state.initialised && !initialiseTarget()) {
        return false;
    }
    state.description = currentDescription();
    return alsoUpload ? uploadFrame() : true;
}

// Replaces a lost target by one of the size first asked for, even if the present frame has another
// size. The frame geometry is lent to initOGL for that and put back afterwards, whether or not the
// set-up worked.
bool reinitOGL()
{
    TargetState& state = target();
    OGLFrameGeometry& geometry = oglFrameGeometry();
    // A copy, not a reference: the geometry itself is overwritten below.
    const OGLFrameGeometry frame = geometry;
    oglShutdown();
    geometry.width = state.targetWidth;
    geometry.height = state.targetHeight;
    const bool made = initOGL(false);
    geometry = frame;
    // The new target holds none of the frame: the host buffer is newer.
    oglResetFrameSync();
    // The set-up chose its viewport while the geometry held the target's size, so it is set again
    // for the restored frame.
    return made && oglSetViewport();
}

bool oglShutdown()
{
    TargetState& state = target();
    if (state.pbuffer != nullptr) {
        // The context is let go before its resources are released, and the pointer to it is
        // withdrawn last. The target's size is kept, because reinitOGL reads it after this call.
        state.pbuffer->deactivate();
        state.pbuffer->release();
        state.pbuffer.reset();
        oglSetTargetContext(nullptr);
    }
    state.initialised = false;
    state.description.clear();
    oglForgetFrameObjects();
    oglForgetShaderProgram();
    return true;
}

bool oglMakeCurrent()
{
    TargetState& state = target();
    if (state.pbuffer == nullptr) {
        // With no pbuffer nothing is bound, so true here does not mean that a context is current.
        return true;
    }
    // The bound API is kept per thread and starts as OpenGL ES, so each thread that takes the
    // context has to choose desktop OpenGL first.
    eglBindAPI(EGL_OPENGL_API);
    if (eglMakeCurrent(state.display, state.pbuffer->surface(), state.pbuffer->surface(), state.pbuffer->context()) ==
        EGL_TRUE) {
        return true;
    }
    // eglGetError resets the error as it reads it, so the value is held for all the tests below.
    const EGLint error = eglGetError();
    if (error == EGL_BAD_ACCESS) {
        oglNoteFailure("the GL context is current on another thread");
        return false;
    }
    if (error != EGL_CONTEXT_LOST) {
        oglNoteFailure("the GL context could not be made current (" + hex(static_cast<unsigned>(error)) + ")");
        return false;
    }
    // Only a lost context is worth making again.
    return reinitOGL();
}

bool oglReleaseCurrent()
{
    TargetState& state = target();
    if (state.pbuffer == nullptr || !oglIsCurrent()) {
        return true;
    }
    // A context can be current on only one thread at a time; letting go here is what allows
    // another thread's oglMakeCurrent to succeed instead of meeting EGL_BAD_ACCESS.
    return eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

void* oglCurrentContext() noexcept
{
    const TargetState& state = target();
    // The target's context whether or not it is current on the calling thread; null before set-up
    // and after shutdown.
    return state.pbuffer != nullptr ? state.pbuffer->context() : nullptr;
}

void oglLock() noexcept
{
    // A recursive mutex never fails to lock except on a programming error.
    glLockMutex().lock();
}

void oglUnlock() noexcept
{
    glLockMutex().unlock();
}

bool createGLWindow(std::int32_t, std::int32_t, std::int32_t, std::int32_t) noexcept
{
    TargetState& state = target();
    if (!state.windowNoticeGiven) {
        state.windowNoticeGiven = true;
        std::fprintf(stderr, "QFRender: no GL window of its own on this platform; the pbuffer is the target\n");
    }
    return false;
}

bool oglLoadExtensions()
{
    TargetState& state = target();
    if (state.extensionsDone) {
        if (!state.extensionsFound) {
            oglNoteFailure("OpenGL lacks the extensions the GPU path needs");
        }
        return state.extensionsFound;
    }
    const std::string extensions = glString(GL_EXTENSIONS);
    if (extensions.empty()) {
        oglNoteFailure("no current GL context to read the extensions from");
        return false;
    }
    // Set before the checks, so a failed check is final for the process and later calls give only
    // the general message. The return above, with no context to ask, leaves it unset and the check
    // can still be made later.
    state.extensionsDone = true;
    static constexpr const char* kRequired[] = {
        "GL_ARB_vertex_program", "GL_ARB_fragment_program", "GL_ARB_shader_objects", "GL_ARB_vertex_shader",
        "GL_ARB_fragment_shader", "GL_ATI_texture_float"};
    for (const char* name : kRequired) {
        if (!extensionListed(extensions, name)) {
            oglNoteFailure(std::string("OpenGL lacks ") + name);
            return false;
        }
    }
    if (!versionAtLeast12(reinterpret_cast<const char*>(glGetString(GL_VERSION)))) {
        oglNoteFailure("OpenGL is older than 1.2");
        return false;
    }
    if (!oglResolveEntryPoints()) {
        oglNoteFailure("an OpenGL entry point of the shader objects is missing");
        return false;
    }
    state.extensionsFound = true;
    return true;
}

bool extensionListed(std::string_view list, std::string_view name) noexcept
{
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(' ', start), list.size());
        // Compares whole words, so a name that is merely the start of a longer one does not match.
        // For "A BC" and the name "BC", the words are [0, 1) and [2, 4), and the second matches.
        // The last word has no space after it, hence the limit to the list's size; doubled spaces
        // give empty words, which an empty name must not match.
        if (list.substr(start, end - start) == name && !name.empty()) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool oglDefaultState()
{
    for (const GLenum array : std::initializer_list<GLenum>{GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY,
                                                             GL_INDEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_EDGE_FLAG_ARRAY}) {
        glDisableClientState(array);
    }
    glDisable(GL_NORMALIZE);
    if (!oglCheck("switching client arrays off")) {
        return false;
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    for (GLenum light = GL_LIGHT0; light <= GL_LIGHT7; ++light) {
        glDisable(light);
    }
    if (!oglCheck("switching lighting off")) {
        return false;
    }
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_POINT);
    glDisable(GL_POLYGON_STIPPLE);
    if (!oglCheck("setting the primitive state")) {
        return false;
    }
    glDisable(GL_TEXTURE_1D);
    glEnable(GL_TEXTURE_2D);
    for (const GLenum coordinate :
         std::initializer_list<GLenum>{GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) {
        glDisable(coordinate);
    }
    if (!oglCheck("setting the texture state")) {
        return false;
    }
    // A pbuffer has one colour buffer, which EGL names GL_BACK: drawing and
    // reading both go there.
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    // glClear obeys the scissor rectangle, so this has to be off for the clear below to reach the
    // whole buffer.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    if (!oglCheck("choosing the draw buffer")) {
        return false;
    }
    // Byte alignment: rows of any length move without padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!oglCheck("setting the pixel alignment")) {
        return false;
    }
    glEnable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    // Gives source × (1 − target) + target, which is a screen: 0.5 over 0.5 becomes 0.75. The
    // colour mask keeps alpha out of both the drawing and the clear below.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
    if (!oglCheck("setting screen blending")) {
        return false;
    }
    glDisable(GL_DITHER);
    glDisable(GL_INDEX_LOGIC_OP);
    glDisable(GL_COLOR_LOGIC_OP);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    glDisable(GL_AUTO_NORMAL);
    if (!oglCheck("clearing the frame")) {
        return false;
    }
    return emptyMatrixStack(GL_MODELVIEW, GL_MAX_MODELVIEW_STACK_DEPTH) &&
           emptyMatrixStack(GL_PROJECTION, GL_MAX_PROJECTION_STACK_DEPTH) && oglCheck("setting the default state");
}

std::string oglDescription()
{
    return target().description;
}

std::string describeRenderer(std::string_view vendor, std::string_view renderer, std::string_view version,
                             GLint profileMask)
{
    // Each text is cut at its first separator and kept whole if there is none. "Acme/Labs", "Chip
    // 5 (rev 2)" and "4.6 (Core)" with no profile bits give "Acme Chip 5, OpenGL 4.6".
    const std::string_view vendorName = vendor.substr(0, vendor.find_first_of("/ "));
    const std::string_view rendererName = renderer.substr(0, renderer.find(" ("));
    const std::string_view number = version.substr(0, version.find(' '));
    std::string text(vendorName);
    if (!rendererName.empty()) {
        if (!text.empty()) {
            text += ' ';
        }
        text += rendererName;
    }
    text += ", OpenGL ";
    text += number;
    if ((profileMask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0) {
        text += " compatibility";
    } else if ((profileMask & GL_CONTEXT_CORE_PROFILE_BIT) != 0) {
        text += " core";
    }
    return text;
}

