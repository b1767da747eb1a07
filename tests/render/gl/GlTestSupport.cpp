/*
 * Switches the GPU path on and off for tests, builds small flares, renders them and measures how
 * far two frames differ. The flags are process-wide, so HostGpu's destructor puts them back and
 * the next test starts from the start-up state. A test typically passes a flare and a frame to
 * renderPass, then compares the frame with another.
 */
#include "GlTestSupport.h"

#include "flare/QFElementType.h"
#include "render/gl/OGLContext.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/QFRendererGpu.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gl_test {

HostGpu::HostGpu(bool halfFloat)
{
    ready_ = setupGpuForHost(renderer_, halfFloat);
}

HostGpu::~HostGpu()
{
    // Runs after a failed set-up too, as ready_ is not consulted. The flags go last, so they end
    // at start-up values whatever the two calls above switched.
    releaseGLCurrent(renderer_);
    oglShutdown();
    restoreStartupFlags();
}

void restoreStartupFlags() noexcept
{
    for (std::int32_t code = kOglWindow; code <= kOglZeroSizeWindow; ++code) {
        const bool on = code == kOglSoftwareFallback || code == kOglReadBackBgr || code == kOglUploadBgr ||
                        code == kOglReverseReadBack;
        if (on) {
            oglEnable(code);
        } else {
            oglDisable(code);
        }
    }
}

std::unique_ptr<QFFlareRecord> flareOf(std::initializer_list<std::int16_t> types)
{
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = 0;
    for (const std::int16_t type : types) {
        setElementDefaults(type, flare->elements[flare->count]);
        ++flare->count;
    }
    return flare;
}

bool renderPass(QFRenderer& renderer, QFFlareRecord& flare, radial_test::TestFrame& frame)
{
    QFRenderContext& context = frame.context();
    context.baseR = 1.0f;
    context.baseG = 0.6f;
    context.baseB = 0.3f;
    setFlare(renderer, &flare);
    setRenderContext(renderer, &context);
    return renderFlare(renderer, true, true);
}

Difference colourDifference(const radial_test::TestFrame& a, const radial_test::TestFrame& b)
{
    std::vector<double> steps;
    steps.reserve(static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height()) * 3);
    // One 8-bit step in the frame's own units: 65535 / 255 = 257 at 16 bits, 1 / 255 for floats,
    // where a gap of 0.5 counts as 127.5 steps.
    const double scale = a.context().bitDepth == 16 ? 257.0 : a.context().bitDepth == 32 ? 1.0 / 255.0 : 1.0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                steps.push_back(std::fabs(a.colour(x, y, c) - b.colour(x, y, c)) / scale);
            }
        }
    }
    Difference difference;
    if (steps.empty()) {
        return difference;
    }
    double sum = 0.0;
    for (const double step : steps) {
        sum += step;
    }
    difference.mean = sum / static_cast<double>(steps.size());
    std::sort(steps.begin(), steps.end());
    // The index is truncated: 101 values give 0.99 × 100 = 99, the second largest.
    difference.p99 = steps[static_cast<std::size_t>(0.99 * static_cast<double>(steps.size() - 1))];
    difference.max = steps.back();
    return difference;
}

} // namespace gl_test
