#pragma once

#include <string>

/// Which path the render command draws a frame on. The effect's own road
/// (automatic) draws on the CPU and retries a failed pass on the GPU; a
/// user or the stand-in host can force the GPU first (on) or keep it out
/// (off) through the environment variable ORVANE_GPU ("on", "off",
/// "auto"). While the variable is set, the effect says on stderr which path
/// drew each frame and why.
enum class GpuChoice { automatic, on, off };

struct GpuRequest {
    GpuChoice choice = GpuChoice::automatic;
    bool report = false;
};

/// The request in ORVANE_GPU; any value other than "on" and "off" is the
/// effect's own choice.
GpuRequest gpuRequestFromEnvironment() noexcept;

/// Which path drew a frame and why.
struct FramePath {
    bool gpu = false;
    std::string why;
};

/// The stderr line for a frame: "Orvane: GPU: <renderer>" or
/// "Orvane: CPU: <reason>".
std::string framePathLine(const FramePath& path);
