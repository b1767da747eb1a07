#pragma once

#include "tools/host/EffectModule.h"
#include "tools/host/Frame.h"
#include "tools/host/ImageFiles.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hostcli {

/// Everything a command line can set; each command reads the part it takes.
struct ToolOptions {
    std::string module = standin::defaultModulePath();
    std::string preset; ///< empty: the built-in default flare
    std::string scene;
    std::string background;
    std::int32_t width = 0; ///< 0: no --size
    std::int32_t height = 0;
    standin::Depth depth = standin::Depth::Bits8;
    std::vector<std::pair<std::string, std::string>> params;
    double time = 0.0;
    double shutterAngle = 0.0; ///< degrees of a frame the shutter is open; 0: no motion blur
    std::string gpu; ///< "on", "off" or "auto": the path the effect draws on; empty: not given
    std::string out; ///< "-": standard output
    int pngLevel = standin::kFastestPngLevel; ///< zlib level of a PNG output, 0 to 9
    std::string save; ///< edit: where an edited flare goes; empty: nowhere
    bool raw = false;
};

} // namespace hostcli
