#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

// The small GLSL program that reorders channels on the GPU: host pixels
// arrive A, R, G, B while GL keeps R, G, B, A. The front end swizzles the
// uploaded frame as it is drawn into the GL frame; the back end swizzles the
// finished frame back just before it is read. Built once per GL target
// through the ARB shader-object entry points.

/// Lines of a stored shader text: 128 bytes each, zero-padded, the list
/// ended by an empty line.
using ShaderLine = char[128];

/// The vertex text (10 lines) and the fragment text (78 lines).
const ShaderLine* vertexShaderLines() noexcept;
const ShaderLine* fragmentShaderLines() noexcept;

/// A stored text joined for the compiler: each line up to its first zero
/// byte, followed by a newline.
std::string joinShaderText(const ShaderLine* lines);

/// Builds, links and validates the program on the current context; false
/// (with the reason noted) when a text does not compile or the program
/// does not link or validate.
bool buildShaderProgram();
/// Compiles `text` as a shader of `type` into `handle` and attaches it to
/// `program`; false without a program, text or type, or when it does not
/// compile.
bool compileShader(GLhandleARB& handle, GLhandleARB program, const char* text, GLenum type);
/// Sets the four switches of the current program; their GL errors are
/// dropped.
void setShaderUniforms(bool frontEnd, bool renderQuad, bool eightBit, bool bgrTexture);

/// The program of the current target, 0 before it is built.
GLhandleARB shaderProgram() noexcept;
/// Forgets the program and shader handles of a destroyed target.
void oglForgetShaderProgram() noexcept;
