#pragma once

#include "host/abstraction/HostSuites.h"
#include "host/api/HostRecords.h"

/// The composition camera as the effect projects through it.
struct CameraView {
    hostapi::Matrix4 matrix; ///< camera to world, x entries scaled by the pixel aspect ratio
    double focal;            ///< distance to the image plane
    bool orthographic;
};

/// A point projected into output pixels with the size factor at its depth.
struct ProjectedPoint {
    double x;
    double y;
    double scale;
};

/// The composition's camera at the effect's current time; without one (or
/// when the time cannot be converted), the default camera: the composition's
/// default distance to the image plane, looking down the z axis at the
/// centre of the input. `withType` also asks whether the camera is
/// orthographic. Host errors end it; a missing suite throws.
hostapi::Error getCameraMatrix(const hostapi::InData& in, AegpSuites& suites, bool withType, CameraView& camera);

/// Inverts a 4 × 4 matrix by cofactors; false, leaving `out` alone, for a
/// singular one.
bool invertMatrix(const hostapi::Matrix4& matrix, hostapi::Matrix4& out) noexcept;

/// Projects the layer-space point (x, y, z, 1) through the camera: the
/// point in output pixels (downsampling applied) and the scale factor
/// there. A point at the camera's depth lands at (0, 0) with scale 1.
/// Host errors, and a camera matrix that cannot be inverted, are returned.
hostapi::Error projectLocation(const hostapi::InData& in, AegpSuites& suites, const double point[3],
                               ProjectedPoint& projected);

/// The input record's pixel aspect ratio, 1 when it has no denominator.
double pixelAspect(const hostapi::InData& in) noexcept;
/// A downsample factor as a number, 1 when it has no denominator.
double downsampleFactor(const hostapi::Rational& factor) noexcept;
