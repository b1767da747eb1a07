// The render command's retry road on the GPU, through the module: a pass
// that fails on the CPU is drawn again on the GPU (EGL on llvmpipe under
// LIBGL_ALWAYS_SOFTWARE=1), and the stand-in host's --gpu choice.

#include "tools/EffectFixture.h"

#include "support/TempDir.h"
#include "tools/host/Frame.h"
#include "tools/host/ImageFiles.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <sys/wait.h>

namespace effecttest {
namespace {

using standin::Depth;
using standin::Frame;

/// Mean and largest difference of the colour channels in 8-bit steps;
/// `alphaSame` tells whether every alpha matched exactly.
struct Difference {
    double mean = 0.0;
    double max = 0.0;
    bool alphaSame = true;
};

Difference difference(const Frame& a, const Frame& b)
{
    Difference d;
    double sum = 0.0;
    for (std::int32_t y = 0; y < a.height(); ++y) {
        for (std::int32_t x = 0; x < a.width(); ++x) {
            d.alphaSame = d.alphaSame && a.channel(x, y, 0) == b.channel(x, y, 0);
            for (int c = 1; c < 4; ++c) {
                const double step = std::fabs(a.channel(x, y, c) - b.channel(x, y, c)) * 255.0;
                sum += step;
                d.max = std::max(d.max, step);
            }
        }
    }
    d.mean = sum / (3.0 * a.width() * a.height());
    return d;
}

class GpuRetry : public EffectTest {
protected:
    std::unique_ptr<Frame> render(Frame& input, bool failFirstReport)
    {
        auto output = std::make_unique<Frame>(input.depth(), input.width(), input.height());
        int reports = 0;
        session->progressAnswer = [&](std::int32_t, std::int32_t) {
            return ++reports == 1 && failFirstReport ? 1 : 0;
        };
        session->progressReports.clear();
        EXPECT_EQ(hostapi::kErrNone, session->render(&input, *output));
        return output;
    }
};

TEST_F(GpuRetry, AFailingPassIsRetriedThreeTimesOnTheGpuThenOnceMoreOnTheCpu)
{
    setUpInstance();
    session->progressAnswer = [](std::int32_t, std::int32_t) { return 1; };
    const auto input = opaqueFrame(Depth::Bits8, 64, 36);
    Frame output(Depth::Bits8, 64, 36);
    EXPECT_EQ(1, session->render(input.get(), output));
    // Every pass stops at its first report: the pass, three retries and
    // the last pass on the CPU.
    EXPECT_EQ(5u, session->progressReports.size());
}

TEST_F(GpuRetry, AFailedCpuPassEndsInAGpuPassCloseToTheCpuResultAndTheNextFrameIsOnTheCpu)
{
    setUpInstance();
    for (const Depth depth : {Depth::Bits8, Depth::Bits16}) {
        const auto input = opaqueFrame(depth, 320, 180);
        const auto cpu = render(*input, false);
        const auto gpu = render(*input, true);
        const std::size_t elements = session->progressReports.size() - 1;
        const Difference d = difference(*cpu, *gpu);
        EXPECT_GT(d.max, 0.0);   // the GPU drew it...
        EXPECT_LE(d.mean, 0.5);  // ...close to the CPU
        EXPECT_TRUE(d.alphaSame);
        const auto next = render(*input, false);
        EXPECT_EQ(difference(*cpu, *next).max, 0.0); // back on the CPU
        EXPECT_EQ(session->progressReports.size(), elements);
    }
}

TEST_F(GpuRetry, AnOutputWiderThan2048FallsBackToTheCpuResultExactly)
{
    setUpInstance();
    const auto input = opaqueFrame(Depth::Bits8, 2100, 24);
    const auto cpu = render(*input, false);
    const auto retried = render(*input, true);
    EXPECT_EQ(difference(*cpu, *retried).max, 0.0);
}

/// Sets an environment variable for one scope (the tests start without
/// the ones they set).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() { unsetenv(name_); }

private:
    const char* name_;
};

TEST_F(GpuRetry, LightsDrawnOnTheGpuAfterAnEarlierRetryLeaveNoContextBoundAndSaySo)
{
    // Two lights: the first light's pass fails on the CPU and is drawn on
    // the GPU, which then stays on for the second light's pass.
    session->scene().defaultCameraDistance = 200.0;
    for (const auto& [name, x] : {std::pair{"Light 1", 30.0}, std::pair{"Light 2", 70.0}}) {
        standin::SceneLayer light;
        light.name = name;
        light.light = standin::SceneLight{};
        light.threeD = true;
        light.position = std::array<double, 3>{x, 30.0, 0.0};
        session->scene().layers.push_back(light);
    }
    setUpInstanceWith(*glowFlare());
    set("Use Lights", "on");
    const auto input = opaqueFrame(Depth::Bits8, 96, 64);
    const ScopedVariable automatic("ORVANE_GPU", "auto");
    testing::internal::CaptureStderr();
    render(*input, true);
    const std::string said = testing::internal::GetCapturedStderr();

    // The host may call the next frame on another thread, which cannot bind
    // a context still bound here.
    eglBindAPI(EGL_OPENGL_API);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    // One line per light, each naming the path that drew it.
    std::size_t gpuLines = 0;
    for (std::size_t at = said.find("Orvane: GPU: "); at != std::string::npos; at = said.find("Orvane: GPU: ", at + 1)) {
        ++gpuLines;
    }
    EXPECT_EQ(gpuLines, 2u) << said;
    EXPECT_EQ(said.find("Orvane: CPU: "), std::string::npos) << said;
}

struct RunResult {
    int exitCode = -1;
    std::string err;
};

RunResult runHost(const std::string& arguments, const std::filesystem::path& dir)
{
    const std::filesystem::path err = dir / "stderr.txt";
    const std::string command = std::string("'") + ORV_HOST_EXE + "' " + arguments + " >/dev/null 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream file(err);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
}

TEST(OrvaneHostGpu, TheDefaultFlareOnTheGpuIsCloseToTheCpuAndSaysSo)
{
    const testing_support::TempDir dir;
    const std::string onPath = (dir / "on.png").string();
    const std::string offPath = (dir / "off.png").string();
    const RunResult on = runHost("render --size 1280x720 --gpu on --out '" + onPath + "'", dir.path());
    ASSERT_EQ(on.exitCode, 0) << on.err;
    EXPECT_NE(on.err.find("Orvane: GPU: "), std::string::npos) << on.err;
    const RunResult off = runHost("render --size 1280x720 --gpu off --out '" + offPath + "'", dir.path());
    ASSERT_EQ(off.exitCode, 0) << off.err;
    EXPECT_NE(off.err.find("Orvane: CPU: the GPU path is switched off"), std::string::npos) << off.err;
    std::string error;
    const auto gpu = standin::readImage(onPath, Depth::Bits8, error);
    const auto cpu = standin::readImage(offPath, Depth::Bits8, error);
    ASSERT_NE(gpu, nullptr) << error;
    ASSERT_NE(cpu, nullptr) << error;
    const Difference d = difference(*cpu, *gpu);
    std::cout << "default flare 1280x720, --gpu on against off: mean " << d.mean << ", max " << d.max << '\n';
    EXPECT_GT(d.max, 0.0);
    EXPECT_LE(d.mean, 0.25);

    const RunResult wide = runHost("render --size 2100x40 --gpu on --out '" + (dir / "wide.png").string() + "'", dir.path());
    EXPECT_NE(wide.err.find("Orvane: CPU: frame wider than 2048"), std::string::npos) << wide.err;
    const RunResult automatic =
        runHost("render --size 64x36 --gpu auto --out '" + (dir / "auto.png").string() + "'", dir.path());
    EXPECT_NE(automatic.err.find("Orvane: CPU: the first pass succeeded"), std::string::npos) << automatic.err;
}

TEST(OrvaneHostGpu, WithoutAUsableOpenGlEveryGpuAttemptFailsAndTheCpuResultIsExact)
{
    // No EGL at all (no vendor library to load), and a context too old for
    // the shaders: the set-up fails, never a frame drawn on a half-made
    // target, and the last pass on the CPU draws what --gpu off draws.
    struct Case {
        const char* variable;
        const char* value;
        const char* depth;
    };
    const Case cases[] = {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", "8"},
                          {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", "16"},
                          {"MESA_GL_VERSION_OVERRIDE", "1.1", "8"},
                          {"MESA_GL_VERSION_OVERRIDE", "1.1", "16"}};
    const testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value + ", " + c.depth + "-bit");
        const std::string size = " --size 160x90 --depth " + std::string(c.depth);
        const std::string cpuPath = (dir / "cpu.png").string();
        const std::string gpuPath = (dir / "gpu.png").string();
        const RunResult cpu = runHost("render" + size + " --gpu off --out '" + cpuPath + "'", dir.path());
        ASSERT_EQ(cpu.exitCode, 0) << cpu.err;
        RunResult gpu;
        {
            const ScopedVariable broken(c.variable, c.value);
            gpu = runHost("render" + size + " --gpu on --out '" + gpuPath + "'", dir.path());
        }
        ASSERT_EQ(gpu.exitCode, 0) << gpu.err;
        EXPECT_NE(gpu.err.find("Orvane: CPU: OpenGL set-up failed: "), std::string::npos) << gpu.err;
        const Depth depth = std::string(c.depth) == "16" ? Depth::Bits16 : Depth::Bits8;
        std::string error;
        const auto expected = standin::readImage(cpuPath, depth, error);
        const auto drawn = standin::readImage(gpuPath, depth, error);
        ASSERT_NE(expected, nullptr) << error;
        ASSERT_NE(drawn, nullptr) << error;
        const Difference d = difference(*expected, *drawn);
        EXPECT_EQ(d.max, 0.0);
        EXPECT_TRUE(d.alphaSame);
    }
}

} // namespace
} // namespace effecttest
