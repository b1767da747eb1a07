/*
 * Looks up the GL functions beyond OpenGL 1.1 through EGL and turns GL's error flag into a
 * readable failure reason. One static CheckState holds both the table and the reason.
 * oglResolveEntryPoints fills the table in place, and oglEntryPoints hands out a reference to that
 * same table. A failed oglCheck passes its text to oglNoteFailure, which keeps the first one until
 * oglClearFailure.
 */
#include "render/gl/OGLEntryPoints.h"

#include <EGL/egl.h>
#include <GL/glu.h>

#include <utility>

namespace {

/// What the entry points and the error checks keep for the process. Used
/// under the effect's render lock or the GL lock, never by two threads at
/// once.
struct CheckState {
    // GLU's text for GL_NO_ERROR, fetched by the first oglCheck and reused by later ones.
    std::string noErrorText;
    std::string failure;
    OGLEntryPoints entryPoints;
};

CheckState& checks() noexcept
{
    static CheckState state;
    return state;
}

template <typename Function>
bool resolve(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
    return function != nullptr;
}

bool resolveEntryPoints(OGLEntryPoints& e)
{
    return resolve(e.activeTexture, "glActiveTexture") && resolve(e.createShaderObject, "glCreateShaderObjectARB") &&
           resolve(e.shaderSource, "glShaderSourceARB") && resolve(e.compileShader, "glCompileShaderARB") &&
           resolve(e.createProgramObject, "glCreateProgramObjectARB") && resolve(e.attachObject, "glAttachObjectARB") &&
           resolve(e.linkProgram, "glLinkProgramARB") && resolve(e.useProgramObject, "glUseProgramObjectARB") &&
           resolve(e.validateProgram, "glValidateProgramARB") && resolve(e.uniform1i, "glUniform1iARB") &&
           resolve(e.getObjectParameteriv, "glGetObjectParameterivARB") && resolve(e.getInfoLog, "glGetInfoLogARB") &&
           resolve(e.getUniformLocation, "glGetUniformLocationARB");
}

} // namespace

const OGLEntryPoints& oglEntryPoints() noexcept
{
    return checks().entryPoints;
}

bool oglResolveEntryPoints()
{
    OGLEntryPoints& entryPoints = checks().entryPoints;
    if (!resolveEntryPoints(entryPoints)) {
        // The lookup stops at the first missing name with earlier pointers already set, so the
        // whole table is cleared rather than left half filled.
        entryPoints = {};
        return false;
    }
    return true;
}

bool oglCheck(const char* step)
{
    CheckState& state = checks();
    // glGetError also resets the flag it returns, so it is called once and its text kept for the
    // message.
    const auto* text = reinterpret_cast<const char*>(gluErrorString(glGetError()));
    if (state.noErrorText.empty()) {
        state.noErrorText = reinterpret_cast<const char*>(gluErrorString(GL_NO_ERROR));
    }
    if (text != nullptr && state.noErrorText == text) {
        return true;
    }
    oglNoteFailure(std::string("GL error \"") + (text != nullptr ? text : "unknown") + "\" " + step);
    return false;
}

void oglClearError() noexcept
{
    glGetError();
}

std::string oglFailure()
{
    return checks().failure;
}

void oglClearFailure()
{
    checks().failure.clear();
}

void oglNoteFailure(std::string why)
{
    CheckState& state = checks();
    // Later errors are often consequences of the first, so a reason already stored is not
    // replaced.
    if (state.failure.empty()) {
        state.failure = std::move(why);
    }
}
