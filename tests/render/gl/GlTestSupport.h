#pragma once

#include "render/RadialTestFrame.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace gl_test {

/// The GPU path switched on as the effect's retry does (8-bit packed or
/// half-float transfers) on a renderer of its own; at the end the context
/// is unbound, the GL layer shut down and every flag back to its start-up
/// state.
class HostGpu {
public:
    explicit HostGpu(bool halfFloat);
    HostGpu(const HostGpu&) = delete;
    HostGpu& operator=(const HostGpu&) = delete;
    ~HostGpu();

    bool ready() const noexcept { return ready_; }
    QFRenderer& renderer() noexcept { return renderer_; }

private:
    QFRenderer renderer_;
    bool ready_ = false;
};

/// Every OGLFlag back to its start-up state (only 1004, 1009, 1010 and 1012
/// on).
void restoreStartupFlags() noexcept;

/// A flare of up to 100 default elements of the given types.
std::unique_ptr<QFFlareRecord> flareOf(std::initializer_list<std::int16_t> types);

/// Draws `flare` over `frame` with one host pass of `renderer` (on the GPU
/// while the GPU path is on); the light is tinted (1, 0.6, 0.3).
bool renderPass(QFRenderer& renderer, QFFlareRecord& flare, radial_test::TestFrame& frame);

/// How far two frames' colour channels lie apart, in 8-bit steps (16-bit
/// values divided by 257).
struct Difference {
    double mean = 0.0;
    double p99 = 0.0;
    double max = 0.0;
};
Difference colourDifference(const radial_test::TestFrame& a, const radial_test::TestFrame& b);

} // namespace gl_test
