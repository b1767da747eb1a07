// The GL target on EGL's surfaceless platform (run with
// LIBGL_ALWAYS_SOFTWARE=1: Mesa's llvmpipe).

#include "GlTestSupport.h"
#include "flare/QFElementType.h"
#include "render/gl/OGLContext.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/OGLShaders.h"
#include "render/gl/QFRendererGpu.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

using gl_test::HostGpu;
using radial_test::TestFrame;

// The second round matters as much as the first: HostGpu's destructor has torn everything down by
// then, so the set-up must work again in the same process. The null context is checked after the
// loop, once the last HostGpu is gone.
TEST(OGLTarget, ComesUpAsACompatibilityContextWithItsProgramAndComesUpAgain)
{
    for (int round = 0; round < 2; ++round) {
        HostGpu gpu(false);
        ASSERT_TRUE(gpu.ready()) << gpuFailure();
        EXPECT_TRUE(oglIsCurrent());
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        EXPECT_NE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT, 0);
        EXPECT_NE(gpuDescription().find("compatibility"), std::string::npos) << gpuDescription();
        EXPECT_TRUE(oglLoadExtensions());
        EXPECT_NE(shaderProgram(), 0u);
        EXPECT_TRUE(oglDefaultState());
        EXPECT_TRUE(oglCheck("after the default state"));
        GLint alignment = 0;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 1);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 2048);
        EXPECT_EQ(viewport[3], 2048);
    }
    EXPECT_EQ(oglCurrentContext(), nullptr);
}

TEST(OGLTarget, ShutsDownForGoodAndComesBackOnTheNextSetUp)
{
    {
        HostGpu gpu(false);
        ASSERT_TRUE(gpu.ready()) << gpuFailure();
        // HostGpu's destructor still runs at the end of this scope, so its release and shutdown
        // come on top of this one, and the set-up below must succeed after both.
        shutdownGpu(); // as at global set-down
        EXPECT_EQ(oglCurrentContext(), nullptr);
        EXPECT_FALSE(isGpuEnabled());
        EXPECT_TRUE(isSoftwareFallback());
    }
    HostGpu again(false);
    EXPECT_TRUE(again.ready()) << gpuFailure();
}

TEST(OGLTarget, APbufferSmallerThanTheFrameFailsTheSetUp)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    // The existing target has to go first, so that initOGL makes a new one at the size set below.
    // The GPU path must still be on here: with it off, initOGL returns true without making
    // anything.
    oglShutdown();
    // Larger than llvmpipe's largest pbuffer: what comes back is smaller.
    oglSetFrameWidth(8192);
    oglSetFrameHeight(8192);
    EXPECT_FALSE(initOGL(false));
    EXPECT_EQ(oglCurrentContext(), nullptr);
    EXPECT_FALSE(gpuFailure().empty());
}

TEST(OGLTarget, HalfFloatFramesGetAFloatPbuffer)
{
    HostGpu gpu(true);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    GLint redBits = 0;
    glGetIntegerv(GL_RED_BITS, &redBits);
    // Half-float channels are 16 bits wide, so a red size of 8 would mean that an ordinary byte
    // pbuffer had been chosen.
    EXPECT_EQ(redBits, 16);
    EXPECT_TRUE(oglIsEnabled(kOglShaders));
    EXPECT_FALSE(oglIsEnabled(kOglPackedBgra8));
}

TEST(OGLTarget, NothingIsMadeWhileTheGpuPathIsOff)
{
    // The start-up state has the GPU flag off, which makes initOGL succeed with no context to show
    // for it. A true result alone therefore does not prove that a target exists.
    gl_test::restoreStartupFlags();
    EXPECT_TRUE(initOGL(false));
    EXPECT_EQ(oglCurrentContext(), nullptr);
    // Without a target, binding and unbinding have nothing to do.
    EXPECT_TRUE(oglMakeCurrent());
    EXPECT_TRUE(oglReleaseCurrent());
}

TEST(OGLTarget, AContextBoundElsewhereIsRefusedWithoutLosingTheTarget)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    void* const target = oglCurrentContext();
    // Starts true, so the check below passes only if the worker really stored a refusal.
    bool boundOnWorker = true;
    std::thread worker([&] {
        // A GL context can be current on one thread at a time, and the main thread still holds it.
        // The worker's release afterwards must not unbind the main thread's context either, which
        // the checks after the join confirm.
        boundOnWorker = makeGLCurrent(gpu.renderer());
        releaseGLCurrent(gpu.renderer());
    });
    worker.join();
    EXPECT_FALSE(boundOnWorker);
    EXPECT_NE(gpuFailure().find("another thread"), std::string::npos) << gpuFailure();
    EXPECT_EQ(oglCurrentContext(), target);
    EXPECT_TRUE(makeGLCurrent(gpu.renderer()));
}

TEST(OGLTarget, AWorkerThreadRendersUnderTheLockThenTheMainThread)
{
    HostGpu gpu(false);
    ASSERT_TRUE(gpu.ready()) << gpuFailure();
    // The set-up left the context current on this thread; unless it is released here, the worker
    // cannot bind it.
    ASSERT_TRUE(releaseGLCurrent(gpu.renderer()));
    auto flare = gl_test::flareOf({kQFGlowBall});
    TestFrame onWorker(160, 90, 8);
    TestFrame onMain(160, 90, 8);
    bool workerDrew = false;
    std::thread worker([&] {
        lockGL();
        workerDrew = makeGLCurrent(gpu.renderer()) && gl_test::renderPass(gpu.renderer(), *flare, onWorker);
        // Released before the lock is given up, so that whichever thread takes the lock next finds
        // the context free to bind.
        releaseGLCurrent(gpu.renderer());
        unlockGL();
    });
    worker.join();
    EXPECT_TRUE(workerDrew) << gpuFailure();
    lockGL();
    EXPECT_TRUE(makeGLCurrent(gpu.renderer()));
    EXPECT_TRUE(gl_test::renderPass(gpu.renderer(), *flare, onMain)) << gpuFailure();
    unlockGL();
    // Guards the comparison below: two black frames would be equal as well.
    EXPECT_GT(onMain.colour(120, 27, 0), 0.0);
    EXPECT_TRUE(onWorker.samePixels(onMain));
}

TEST(OGLTarget, RendererDescriptions)
{
    // Vendor, renderer and version are each cut to their leading word: "Mesa/X.org" ends at the
    // slash, "llvmpipe (LLVM ...)" at the space. The last word comes from the profile mask and is
    // left out when the mask is 0, while empty names still leave the comma.
    EXPECT_EQ(describeRenderer("Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)",
                               "4.5 (Compatibility Profile) Mesa 22.3.6", GL_CONTEXT_COMPATIBILITY_PROFILE_BIT),
              "Mesa llvmpipe, OpenGL 4.5 compatibility");
    EXPECT_EQ(describeRenderer("NVIDIA Corporation", "GeForce", "4.6.0 NVIDIA", GL_CONTEXT_CORE_PROFILE_BIT),
              "NVIDIA GeForce, OpenGL 4.6.0 core");
    EXPECT_EQ(describeRenderer("", "", "2.1", 0), ", OpenGL 2.1");
}

TEST(OGLTarget, ExtensionNamesMatchWholeWords)
{
    // GL_ARB_vertex_program appears here only as the start of GL_ARB_vertex_program2, so a plain
    // substring search would wrongly report it as present.
    const char* list = "GL_ARB_vertex_program2 GL_ARB_shader_objects GL_ATI_texture_float";
    EXPECT_TRUE(extensionListed(list, "GL_ARB_shader_objects"));
    EXPECT_TRUE(extensionListed(list, "GL_ATI_texture_float"));
    EXPECT_FALSE(extensionListed(list, "GL_ARB_vertex_program"));
    EXPECT_FALSE(extensionListed(list, "GL_ARB"));
    EXPECT_FALSE(extensionListed(list, ""));
}

} // namespace
