#pragma once

#include "host/api/HostRecords.h"
#include "host/api/PanelSuites.h"

/// The four drawing suites, held together for one drawing.
struct DrawbotSuites {
    const hostapi::DrawbotDrawSuite1* draw = nullptr;
    const hostapi::DrawbotSupplierSuite1* supplier = nullptr;
    const hostapi::DrawbotSurfaceSuite1* surface = nullptr;
    const hostapi::DrawbotPathSuite1* path = nullptr;
};

/// Acquires the draw, supplier, surface and path suites (version 1) in that
/// order. The first failure gives 516 with "Not able to acquire AEFX Suite."
/// and gives back the suites acquired before it, so that `suites` is either
/// complete or empty.
hostapi::Error acquireDrawbotSuites(const hostapi::InData& in, hostapi::OutData& out, DrawbotSuites& suites) noexcept;

/// Releases the suites `suites` holds, in the same order, and empties it;
/// each failure writes "Not able to release AEFX Suite." and the result is
/// 516.
hostapi::Error releaseDrawbotSuites(const hostapi::InData& in, hostapi::OutData& out, DrawbotSuites& suites) noexcept;
