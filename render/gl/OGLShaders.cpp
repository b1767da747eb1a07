/*
 * Stores the GLSL text of a channel-swizzling program, builds it through the ARB shader-object
 * calls and sets its switches. buildShaderProgram joins each text, has compileShader compile and
 * attach it, then links and validates. The handles live in one static state that setShaderUniforms
 * and shaderProgram read, so there is a single program at a time for the whole process. Once the
 * GL target is gone, oglForgetShaderProgram must reset that state before the handles are used
 * again.
 */
#include "render/gl/OGLShaders.h"

#include "render/gl/OGLEntryPoints.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// The closing empty string is the end mark joinShaderText looks for. Blank lines inside the text
// therefore hold a tab; an empty one would cut the shader short.
constexpr ShaderLine kVertexLines[] = {
    "\t// Vertex Shader",
    "\t",
    "\tvoid main()",
    "\t{",
    "\t\t// Texture coordinates from texture unit zero.",
    "\t\tgl_TexCoord[0] = gl_MultiTexCoord0;",
    "\t",
    "\t\t// Transform vertex to clip space.",
    "\t\tgl_Position = ftransform();",
    "\t}",
    "",
};

// For A, R, G, B pixels in an RGBA texture, the sample holds r=A, g=R, b=G, a=B, so .gbar yields
// R, G, B, A and .argb turns it back. With a BGRA texture the same bytes land as b=A, g=R, r=G,
// a=B, and .grab yields R, G, B, A. Applying .grab twice changes nothing, so one swizzle serves
// both directions. The uniform names must match those in setShaderUniforms.
constexpr ShaderLine kFragmentLines[] = {
    "\t// Fragment Shader",
    "\t",
    "\t// Shader Modes",
    "\t// frontEnd is true for front end processing, false for back end processing.",
    "\tuniform bool frontEnd;",
    "\t",
    "\t// _8bit specifies 8-bit components if true, or 16-bit components if false.",
    "\tuniform bool _8bit;",
    "\t",
    "\t// renderQuad specifies that the shader handles a quad render if true,",
    "\t// or that it handles glCopyPixels on the back end if false.",
    "\tuniform bool renderQuad;",
    "\t",
    "\t// bgrTexture is true if BGR or BGRA format texture being used.",
    "\tuniform bool bgrTexture;",
    "\t",
    "\t// Sampler",
    "\tuniform sampler2D fragTexture;",
    "\t",
    "\tvoid main()",
    "\t{",
    "\t\tif ( _8bit )",
    "\t\t{",
    "\t\t\tif ( renderQuad )",
    "\t\t\t{",
    "\t\t\t\t// 8-Bit Fragment Shader for rendering screen-aligned quad",
    "\t\t\t\t// Sample the texture.",
    "\t\t\t\tvec4 texColor = texture2D(fragTexture, gl_TexCoord[0].st);",
    "\t",
    "\t\t\t\t// Output final color with for front or back end for BGRA texture.",
    "\t\t\t\tif ( bgrTexture )",
    "\t\t\t\t\tgl_FragColor = texColor.grab;",
    "\t",
    "\t\t\t\t// Output final color with different swizzles for RGBA texture.",
    "\t\t\t\telse",
    "\t\t\t\t{",
    "\t\t\t\t\tif ( frontEnd )",
    "\t\t\t\t\t\tgl_FragColor = texColor.gbar;",
    "\t\t\t\t\telse",
    "\t\t\t\t\t\tgl_FragColor = texColor.argb;",
    "\t\t\t\t}",
    "\t\t\t}",
    "\t\t\telse",
    "\t\t\t{",
    "\t\t\t\t// 8-bit Fragment Shader for use with glCopyPixels.",
    "\t\t\t\t// (Executes by falling back to software--apparent NVIDIA bug)",
    "\t\t\t\t//gl_FragColor = gl_Color.gbar; // bad swizzle test--screws up AE color.",
    "\t\t\t\tgl_FragColor = gl_Color.grab;",
    "\t\t\t}",
    "\t\t}",
    "\t\telse",
    "\t\t{",
    "\t\t\tif ( renderQuad )",
    "\t\t\t{",
    "\t\t\t\t// 16-Bit Fragment Shader for rendering screen-aligned quad",
    "\t\t\t\t// Sample the texture.",
    "\t\t\t\tvec4 texColor = texture2D(fragTexture, gl_TexCoord[0].st);",
    "\t",
    "\t\t\t\t// Output final color with for front or back end for BGRA texture.",
    "\t\t\t\tif ( bgrTexture )",
    "\t\t\t\t\tgl_FragColor = texColor.grab;",
    "\t",
    "\t\t\t\t// Output final color with different swizzles for RGBA texture.",
    "\t\t\t   else",
    "\t\t\t\t{",
    "\t\t\t\t\tif ( frontEnd )",
    "\t\t\t\t\t\tgl_FragColor = texColor.gbar;",
    "\t\t\t\t\telse",
    "\t\t\t\t\t\tgl_FragColor = texColor.argb;",
    "\t\t\t\t}",
    "\t\t\t}",
    "\t\t\telse",
    "\t\t\t{",
    "\t\t\t\t// 16-bit Fragment Shader for use with glCopyPixels.",
    "\t\t\t\tgl_FragColor = gl_Color;",
    "\t\t\t}",
    "\t\t}",
    "\t}",
    "",
};

// Zero in a handle means the object has not been made or has been forgotten.
struct ProgramState {
    GLhandleARB program = 0;
    GLhandleARB vertex = 0;
    GLhandleARB fragment = 0;
};

ProgramState& programState() noexcept
{
    static ProgramState state;
    return state;
}

/// The information log of a shader or program object.
std::string infoLog(GLhandleARB object)
{
    const OGLEntryPoints& gl = oglEntryPoints();
    GLint length = 0;
    gl.getObjectParameteriv(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    // The reported length counts the terminating zero, so a length of 1 is an empty log.
    if (length <= 1) {
        return {};
    }
    std::vector<GLcharARB> log(static_cast<std::size_t>(length));
    GLsizei written = 0;
    gl.getInfoLog(object, length, &written, log.data());
    std::string text(log.data(), static_cast<std::size_t>(written > 0 ? written : 0));
    // Trailing line ends and spaces are cut so that the log closes a one-line failure message.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

const ShaderLine* vertexShaderLines() noexcept
{
    return kVertexLines;
}

const ShaderLine* fragmentShaderLines() noexcept
{
    return kFragmentLines;
}

std::string joinShaderText(const ShaderLine* lines)
{
    std::string text;
    // A null list gives an empty text. The strnlen bound keeps the read within one line even if
    // all 128 bytes are filled.
    for (; lines != nullptr && (*lines)[0] != '\0'; ++lines) {
        text.append(*lines, strnlen(*lines, sizeof(ShaderLine)));
        text += '\n';
    }
    return text;
}

bool buildShaderProgram()
{
    const OGLEntryPoints& gl = oglEntryPoints();
    if (gl.createProgramObject == nullptr) {
        oglNoteFailure("the shader-object entry points are not loaded");
        return false;
    }
    ProgramState& state = programState();
    // The handle is stored before anything is compiled, so after a failed build shaderProgram can
    // still return a nonzero program. The result of this function, not the handle, tells whether
    // the program is usable.
    state.program = gl.createProgramObject();
    // GL keeps an error until it is read, so one left from earlier work could otherwise be blamed
    // on the build.
    oglClearError();
    // The fragment shader is not tried when the vertex shader fails. The joined strings are
    // temporaries that last until the whole condition is evaluated, which is long enough because
    // GL copies the source.
    if (!compileShader(state.vertex, state.program, joinShaderText(kVertexLines).c_str(), GL_VERTEX_SHADER_ARB) ||
        !compileShader(state.fragment, state.program, joinShaderText(kFragmentLines).c_str(),
                       GL_FRAGMENT_SHADER_ARB)) {
        return false;
    }
    gl.linkProgram(state.program);
    GLint linked = 0;
    gl.getObjectParameteriv(state.program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    // Validation is only tried on a linked program, and the value of linked later decides which of
    // the two steps the message names.
    if (linked != 0) {
        gl.validateProgram(state.program);
        GLint valid = 0;
        gl.getObjectParameteriv(state.program, GL_OBJECT_VALIDATE_STATUS_ARB, &valid);
        if (valid != 0) {
            return oglCheck("building the shader program");
        }
    }
    oglNoteFailure("the shader program did not " + std::string(linked != 0 ? "validate" : "link") + ": " +
                   infoLog(state.program));
    return false;
}

bool compileShader(GLhandleARB& handle, GLhandleARB program, const char* text, GLenum type)
{
    const OGLEntryPoints& gl = oglEntryPoints();
    // These cases return without noting a reason, unlike the failures further down.
    if (program == 0 || text == nullptr || type == 0 || gl.createShaderObject == nullptr) {
        return false;
    }
    handle = gl.createShaderObject(type);
    if (handle == 0) {
        oglNoteFailure("no shader object");
        return false;
    }
    // With null lengths GL reads the text up to its zero byte.
    gl.shaderSource(handle, 1, &text, nullptr);
    gl.compileShader(handle);
    GLint compiled = 0;
    gl.getObjectParameteriv(handle, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (compiled != 0) {
        // Only a compiled shader is attached. After a compile failure the handle stays set, and
        // the log is read from it.
        gl.attachObject(program, handle);
        return oglCheck("attaching a shader");
    }
    oglNoteFailure(std::string(type == GL_VERTEX_SHADER_ARB ? "the vertex" : "the fragment") +
                   " shader did not compile: " + infoLog(handle));
    return false;
}

// The uniform call writes to the program in use, while the locations are looked up in the stored
// program, so that program must be made current first. Before a build, or after the handles are
// forgotten, the call does nothing.
void setShaderUniforms(bool frontEnd, bool renderQuad, bool eightBit, bool bgrTexture)
{
    const OGLEntryPoints& gl = oglEntryPoints();
    const GLhandleARB program = programState().program;
    if (program == 0 || gl.uniform1i == nullptr) {
        return;
    }
    const std::pair<const char*, bool> values[] = {
        {"frontEnd", frontEnd}, {"renderQuad", renderQuad}, {"_8bit", eightBit}, {"bgrTexture", bgrTexture}};
    // GLSL bools are set through the integer call as 0 or 1. A name the linker dropped has
    // location -1, which GL ignores.
    for (const auto& [name, on] : values) {
        gl.uniform1i(gl.getUniformLocation(program, name), on ? 1 : 0);
        oglClearError();
    }
}

GLhandleARB shaderProgram() noexcept
{
    return programState().program;
}

void oglForgetShaderProgram() noexcept
{
    // Only the stored handles are zeroed; no GL call is made, so this needs no current context and
    // deletes no objects.
    programState() = {};
}
