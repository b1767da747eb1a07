#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <string>
#include <vector>

/// An offscreen pbuffer surface with its own OpenGL context, configured by a
/// mode string such as "rgba" or "float=16 rgba". The mode string's tokens
/// become EGL config attributes (the pbuffer is made on an EGL display of
/// the surfaceless platform): components and bits per component, depth,
/// stencil, samples, float components (EGL_EXT_pixel_format_float) and
/// texture binding. A managed pbuffer releases its surface and context when
/// destroyed; this system releases explicitly.
class OGLPbuffer {
public:
    OGLPbuffer(const char* mode, bool managed);
    OGLPbuffer(const OGLPbuffer&) = delete;
    OGLPbuffer& operator=(const OGLPbuffer&) = delete;
    ~OGLPbuffer();

    /// Chooses the first config matching the mode on `display`, makes a
    /// pbuffer of width × height (the largest available when that is not)
    /// and a context of the OpenGL API on it (or takes the calling thread's
    /// current context when `shareContext`; `shareLists` shares objects with
    /// it). The size the pbuffer reports replaces the requested one. False
    /// when any step fails; `failure()` then says which.
    bool initialize(EGLDisplay display, std::int32_t width, std::int32_t height, bool shareContext,
                    bool shareLists);
    /// Makes the pbuffer current on the calling thread, remembering what was
    /// current to give it back on deactivate. With another active pbuffer
    /// given, takes over what that one remembered and leaves it inactive.
    bool activate(OGLPbuffer* other = nullptr);
    /// Gives back what was current before activate.
    void deactivate();
    /// Destroys the context (unless shared) and the surface.
    void release();

    /// The pixel-format (config) and pbuffer attribute lists, each ended by
    /// EGL_NONE. The mode string's parser fills them.
    const std::vector<EGLint>& configAttributes() const noexcept { return configAttributes_; }
    const std::vector<EGLint>& pbufferAttributes() const noexcept { return pbufferAttributes_; }

    EGLDisplay display() const noexcept { return display_; }
    EGLSurface surface() const noexcept { return surface_; }
    EGLContext context() const noexcept { return context_; }
    EGLConfig config() const noexcept { return config_; }
    std::int32_t width() const noexcept { return width_; }
    std::int32_t height() const noexcept { return height_; }
    std::int32_t components() const noexcept { return components_; }
    std::int32_t bitsPerComponent() const noexcept { return bits_; }
    bool active() const noexcept { return active_; }
    const std::string& failure() const noexcept { return failure_; }

    /// The number after "=" in a token, or 1 when there is none.
    static std::int32_t parseIntValue(const std::string& token);
    /// The text after "=" in a token, or empty.
    static std::string parseStringValue(const std::string& token);

private:
    void parseModeString(const char* mode);
    void addTextureAttributes(const std::string& token, bool floatSeen);
    bool fail(std::string why);

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLConfig config_ = nullptr;
    EGLContext savedContext_ = EGL_NO_CONTEXT;
    EGLSurface savedDraw_ = EGL_NO_SURFACE;
    EGLSurface savedRead_ = EGL_NO_SURFACE;
    EGLDisplay savedDisplay_ = EGL_NO_DISPLAY;
    std::vector<EGLint> configAttributes_;
    std::vector<EGLint> pbufferAttributes_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t components_ = 0;
    std::int32_t bits_ = 0;
    std::string mode_;
    bool shareContext_ = false;
    bool shareLists_ = false;
    bool active_ = false;
    bool managed_ = false;
    std::string failure_;
};
