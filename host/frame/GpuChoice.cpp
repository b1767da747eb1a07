/*
 * Turns the ORVANE_GPU variable into a request and a drawn frame's path into a report line; once
 * the variable is set, even an unrecognised word switches reporting on.
 */
#include "host/frame/GpuChoice.h"

#include <cstdlib>
#include <cstring>

GpuRequest gpuRequestFromEnvironment() noexcept
{
    const char* value = std::getenv("ORVANE_GPU");
    if (value == nullptr) {
        return {};
    }
    GpuRequest request;
    request.report = true;
    if (std::strcmp(value, "on") == 0) {
        request.choice = GpuChoice::on;
    } else if (std::strcmp(value, "off") == 0) {
        request.choice = GpuChoice::off;
    }
    return request;
}

std::string framePathLine(const FramePath& path)
{
    return std::string("Orvane: ") + (path.gpu ? "GPU: " : "CPU: ") + path.why;
}
