#pragma once

#include <cstdint>

/// The range a parameter is given in one call (VY::Param::setRange):
/// minimum, maximum and default, and the number of decimals its steps are
/// computed for. Parameters without a range ignore it.
struct ParamRange {
    double minimum = 0.0;
    double maximum = 0.0;
    double defaultValue = 0.0;
    std::int32_t decimals = 0;
};
