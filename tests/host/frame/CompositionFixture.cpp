/*
 * Builds and takes down the host session that composition tests run in, and fills its scene with
 * lights and solids. Set-up runs the session's commands first, then collects pointers to its
 * parameter values, and last creates the suites and the plug-in host from the session's records.
 * Those objects depend on the session, so it is created first and destroyed last. Render targets
 * are put together from the same shared objects.
 */
#include "host/frame/CompositionFixture.h"

#include "host/EntryPoint.h"

namespace hosttest {

void CompositionTest::SetUp()
{
    session = std::make_unique<standin::HostSession>(&EntryPointFunc);
    // Registration gives the effect the id its composition calls pass.
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    ASSERT_EQ(hostapi::kErrNone, session->paramsSetup());
    // The count is read only after the parameter set-up has succeeded, and the pointers refer to
    // the session's own values.
    for (std::int32_t index = 0; index < session->in().paramCount; ++index) {
        params.push_back(&session->value(index));
    }
    scene().defaultCameraDistance = 2000.0;
    suites = std::make_unique<AegpSuites>(session->in());
    host = std::make_unique<PluginHost_AE_Impl>(session->in(), session->out(), params.data(), nullptr);
}

void CompositionTest::TearDown()
{
    host.reset();
    suites.reset();
    // Counted once the host and the suites are gone but while the session can still answer: a
    // render left checked out by the test fails it here.
    EXPECT_EQ(0, session->outstandingRenders());
    session.reset();
}

void setUpInstance(standin::HostSession& session)
{
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(hostapi::kErrNone, session.globalSetup());
    ASSERT_EQ(hostapi::kErrNone, session.paramsSetup());
    ASSERT_EQ(hostapi::kErrNone, session.sequenceSetup());
}

standin::SceneLayer& addSceneLight(standin::Scene& scene, const std::string& name, std::array<double, 3> position)
{
    standin::SceneLayer light;
    light.name = name;
    light.light = standin::SceneLight{};
    light.threeD = true;
    light.position = position;
    scene.layers.push_back(light);
    // Refers to the layer in the scene, not to the local it was copied from, so callers can go on
    // to change its light, position or visibility.
    return scene.layers.back();
}

standin::SceneLayer& CompositionTest::addLight(const std::string& name, std::array<double, 3> position)
{
    return addSceneLight(scene(), name, position);
}

standin::SceneLayer& CompositionTest::addSolid(const std::string& name, std::array<double, 3> position,
                                               std::int32_t width, std::int32_t height, double alpha)
{
    standin::SceneLayer solid;
    solid.name = name;
    solid.width = width;
    solid.height = height;
    solid.solid = std::array<double, 4>{1.0, 1.0, 1.0, alpha};
    solid.threeD = true;
    solid.position = position;
    scene().layers.push_back(solid);
    return scene().layers.back();
}

} // namespace hosttest

namespace hosttest {

RenderTarget CompositionTest::renderTarget(standin::Frame& output)
{
    // A depth that is neither float nor 16 bits counts as 8 bits.
    const FrameDepth depth = output.depth() == standin::Depth::Float    ? FrameDepth::Float
                             : output.depth() == standin::Depth::Bits16 ? FrameDepth::Bits16
                                                                         : FrameDepth::Bits8;
    session->composition().setDepth(output.depth());
    return RenderTarget{*host, session->in(), session->out(), params.data(), output.world(), depth,
                        hostapi::Rect{0, 0, output.width(), output.height()}};
}

} // namespace hosttest
