#pragma once

#include "host/abstraction/HostSuites.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/frame/RenderTarget.h"
#include "tools/host/HostSession.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace hosttest {

/// Sends the commands that make an instance (global, parameters and
/// sequence set-up), each expected to succeed.
void setUpInstance(standin::HostSession& session);

/// A light layer called `name` at world `position`, added to `scene`.
standin::SceneLayer& addSceneLight(standin::Scene& scene, const std::string& name, std::array<double, 3> position);

/// The effect linked in, registered with a stand-in host whose scene the
/// test fills: the composition suites answer the effect's own functions.
class CompositionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    hostapi::InData& in() { return session->in(); }
    standin::Scene& scene() { return session->scene(); }

    /// A light layer called `name` at world `position`.
    standin::SceneLayer& addLight(const std::string& name, std::array<double, 3> position);
    /// A 3D solid layer `width` × `height` whose centre lies at `position`.
    standin::SceneLayer& addSolid(const std::string& name, std::array<double, 3> position, std::int32_t width,
                                  std::int32_t height, double alpha);

    /// The records of a render into `output` with the declared parameters
    /// at their defaults (as changed through `session`).
    RenderTarget renderTarget(standin::Frame& output);

    std::unique_ptr<standin::HostSession> session;
    std::unique_ptr<AegpSuites> suites;
    std::unique_ptr<PluginHost_AE_Impl> host;
    std::vector<hostapi::ParamDef*> params;
};

} // namespace hosttest
