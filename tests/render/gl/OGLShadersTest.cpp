/*
 * Checks the shader sources as text and the argument checks of compileShader(), with no GL context
 * set up here. The exact line counts mean that adding or removing a shader line requires changing
 * the number here too.
 */
#include "render/gl/OGLShaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Counts newlines, so a last line without one would be missed; the tests check the final character
// separately.
std::size_t lines(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(OGLShaderTexts, JoinToTheirLinesEachEndingInANewline)
{
    const std::string vertex = joinShaderText(vertexShaderLines());
    const std::string fragment = joinShaderText(fragmentShaderLines());
    EXPECT_EQ(lines(vertex), 10u);
    EXPECT_EQ(lines(fragment), 78u);
    EXPECT_EQ(vertex.back(), '\n');
    EXPECT_EQ(fragment.back(), '\n');
    // No version line: both compile in the extension's default language.
    EXPECT_EQ(vertex.find("#version"), std::string::npos);
    EXPECT_EQ(fragment.find("#version"), std::string::npos);
    EXPECT_NE(vertex.find("gl_Position = ftransform();\n"), std::string::npos);
    for (const char* uniform : {"uniform bool frontEnd;", "uniform bool _8bit;", "uniform bool renderQuad;",
                                "uniform bool bgrTexture;", "uniform sampler2D fragTexture;"}) {
        EXPECT_NE(fragment.find(uniform), std::string::npos) << uniform;
    }
}

TEST(OGLShaderTexts, CompilingNeedsAProgramATextAndAType)
{
    // Starts at a non-zero value so that even a write of 0 would be noticed. Each call below
    // spoils just one argument.
    GLhandleARB handle = 7;
    EXPECT_FALSE(compileShader(handle, 0, "void main() {}", GL_VERTEX_SHADER_ARB));
    EXPECT_FALSE(compileShader(handle, 1, nullptr, GL_VERTEX_SHADER_ARB));
    EXPECT_FALSE(compileShader(handle, 1, "void main() {}", 0));
    EXPECT_EQ(handle, 7u); // no shader object was made
}

} // namespace
