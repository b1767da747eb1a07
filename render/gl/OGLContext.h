#pragma once

#include "render/gl/OGLEntryPoints.h"
#include "render/gl/OGLTargetState.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <string_view>

// The OpenGL back end's target: one offscreen pbuffer with its context for
// the whole process, made on the EGL display of Mesa's surfaceless
// platform (the current GL frame's geometry is OGLTargetState's). Plain functions over
// module state; nothing throws. The flags that configure it are OGLFlag's.

/// The largest GL frame, 2048 × 2048.
inline constexpr std::int32_t kOglMaxFrame = 2048;
std::int32_t oglMaxWidth() noexcept;
std::int32_t oglMaxHeight() noexcept;

/// Keeps the module's handle (the system names its window class with it).
void oglSetInstance(void* module) noexcept;
void* oglInstance() noexcept;

// ---- The target -------------------------------------------------------------------

/// With the GPU path on (OGLFlag 1003): makes whatever is missing of the
/// pbuffer and its context (frame width × frame height; a smaller pbuffer
/// than asked for fails), checks the extensions, refuses half-float
/// buffers (1011) without a float pbuffer, then on a new target sets the
/// default state, viewport, textures, element caches and (1014) the shader
/// program, whose failure fails it. With `alsoUpload` the frame is uploaded
/// last. The context is current on the calling thread afterwards. With the
/// GPU path off: true, and nothing is made.
bool initOGL(bool alsoUpload);
/// Shuts the target down and makes it again as the set-up in force made
/// it: the same flags and pbuffer size.
bool reinitOGL();
/// Destroys the pbuffer and its context. The display stays open for the
/// life of the process: closing it unloads Mesa's driver, which drops
/// blocks the driver still holds.
bool oglShutdown();

/// Binds the target's context to the calling thread; true without a
/// target. A context current on another thread is refused without harm
/// (unbind it there first); only a lost context makes the target again.
bool oglMakeCurrent();
/// Unbinds the target's context from the calling thread when it is bound
/// there; true without a target.
bool oglReleaseCurrent();
/// The target's context, or null without one.
void* oglCurrentContext() noexcept;
/// The process-wide GL lock, which always exists (re-entrant).
void oglLock() noexcept;
void oglUnlock() noexcept;

/// The GL window of the system's own has no use here: the pbuffer is made
/// from the display itself. Returns false, saying so once on stderr.
bool createGLWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) noexcept;

/// Checks, once per process, the extensions the back end needs (needs a
/// current context) and resolves their entry points; later calls return
/// the kept result.
bool oglLoadExtensions();
/// True when `name` is one of the blank-separated names of `list`.
bool extensionListed(std::string_view list, std::string_view name) noexcept;

/// Sets the default fixed-function state: no lighting, texturing in 2-D,
/// screen blending (GL_ONE_MINUS_DST_COLOR, GL_ONE) into red, green and
/// blue only, alignment 1, a cleared frame, empty matrix stacks.
bool oglDefaultState();

/// What drew the frame, e.g. "Mesa llvmpipe, OpenGL 4.5 compatibility";
/// empty without a target.
std::string oglDescription();
/// The description of a renderer from its GL strings and profile mask.
std::string describeRenderer(std::string_view vendor, std::string_view renderer, std::string_view version,
                             GLint profileMask);
