#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

// The GL entry points beyond OpenGL 1.1 and the GL error checks that the
// target, the frame transfers and the shaders share. Plain functions over
// module state; nothing throws.

/// The entry points beyond OpenGL 1.1 that the back end calls, resolved by
/// oglLoadExtensions.
struct OGLEntryPoints {
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
    PFNGLCREATESHADEROBJECTARBPROC createShaderObject = nullptr;
    PFNGLSHADERSOURCEARBPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERARBPROC compileShader = nullptr;
    PFNGLCREATEPROGRAMOBJECTARBPROC createProgramObject = nullptr;
    PFNGLATTACHOBJECTARBPROC attachObject = nullptr;
    PFNGLLINKPROGRAMARBPROC linkProgram = nullptr;
    PFNGLUSEPROGRAMOBJECTARBPROC useProgramObject = nullptr;
    PFNGLVALIDATEPROGRAMARBPROC validateProgram = nullptr;
    PFNGLUNIFORM1IARBPROC uniform1i = nullptr;
    PFNGLGETOBJECTPARAMETERIVARBPROC getObjectParameteriv = nullptr;
    PFNGLGETINFOLOGARBPROC getInfoLog = nullptr;
    PFNGLGETUNIFORMLOCATIONARBPROC getUniformLocation = nullptr;
};
const OGLEntryPoints& oglEntryPoints() noexcept;
/// Resolves every entry point of OGLEntryPoints; when one is missing, none
/// is kept and the answer is false. Needs a current context.
bool oglResolveEntryPoints();

/// The GL error test: false, noting `step` as the failure, when GL reports
/// an error (the error text differs from GL_NO_ERROR's).
bool oglCheck(const char* step);
/// Fetches and drops a pending GL error.
void oglClearError() noexcept;
/// Why the last set-up or GL frame failed; empty when nothing failed since
/// oglClearFailure.
std::string oglFailure();
void oglClearFailure();
/// Records why the GL layer failed (the first reason since the last clear
/// is kept).
void oglNoteFailure(std::string why);
