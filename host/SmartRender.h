#pragma once

#include "host/api/HostRecords.h"
#include "host/api/SmartRender.h"

/// The smart pre-render command: asks for the whole input layer and
/// reports its rectangles as the effect's result (the flare may reach
/// beyond the layer's pixels).
hostapi::Error smartPreRender(const hostapi::InData& in, hostapi::PreRenderExtra& extra);

/// The smart render command: checks out the parameters, the input's pixels
/// (an opaque black frame of the input's size when the layer is empty) and
/// the output, and runs the render command on them. Everything checked out
/// or made is given back however the command ends.
hostapi::Error smartRender(hostapi::InData& in, hostapi::OutData& out, hostapi::SmartRenderExtra& extra);
