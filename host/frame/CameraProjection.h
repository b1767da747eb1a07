#pragma once

#include "host/abstraction/HostSuites.h"
#include "host/api/HostRecords.h"

#include <cstdint>

/// The composition camera as the effect projects through it.
struct CameraView {
    hostapi::Matrix4 matrix; ///< camera to world, x entries scaled by the pixel aspect ratio
    double focal;            ///< distance to the image plane
    bool orthographic;
};

/// A camera together with its view matrix (world to camera).
struct CameraWithView {
    CameraView camera;
    hostapi::Matrix4 view;
};

/// A point projected into output pixels with the size factor at its depth.
struct ProjectedPoint {
    double x;
    double y;
    double scale;
};

/// How points in camera space reach the output's pixels.
struct ImagePlane {
    double focal;
    double aspect; ///< the x offset from the centre is divided by it
    bool orthographic;
    std::int32_t width; ///< the input's size
    std::int32_t height;
    double downsampleX;
    double downsampleY;
};

/// The composition's camera at effect time `time`; without one (or when
/// the time cannot be converted), the default camera: the composition's
/// default distance to the image plane, looking down the z axis at the
/// centre of the input. `withType` also asks whether the camera is
/// orthographic. Host errors end it; a missing suite throws.
hostapi::Error getCameraMatrix(const hostapi::InData& in, AegpSuites& suites, std::int32_t time, bool withType,
                               CameraWithView& result);

/// The camera at `time` as lights are placed through it: its matrix with
/// the pixel aspect ratio taken out of the x entries again, and the view
/// matrix. The camera type is asked for.
hostapi::Error getLightCamera(const hostapi::InData& in, AegpSuites& suites, std::int32_t time,
                              CameraWithView& result);

/// The camera's position in the world (entries 12 to 15 of its matrix).
hostapi::Error getCameraPosition(const hostapi::InData& in, AegpSuites& suites, std::int32_t time,
                                 double position[4]);

/// Inverts a 4 × 4 matrix by cofactors; false, leaving `out` alone, when
/// its determinant is 0 or not a number.
bool invertMatrix(const hostapi::Matrix4& matrix, hostapi::Matrix4& out) noexcept;

/// The row vector `point` (x, y, z, w) times `matrix`.
void transformPoint(const double point[4], const hostapi::Matrix4& matrix, double out[4]) noexcept;

/// The image plane of the input record for a camera.
ImagePlane imagePlane(const hostapi::InData& in, const CameraView& camera, double aspect) noexcept;

/// Projects a point in camera space (x, y, z) onto the image plane, in
/// output pixels (downsampling applied), with the flare's size factor
/// there. A point at the camera's depth lands at (0, 0) with scale 1.
ProjectedPoint projectViewPoint(const double view[3], const ImagePlane& plane) noexcept;

/// Projects the layer-space point (x, y, z, 1) through the camera at
/// effect time `time`, always in perspective. Host errors are returned.
hostapi::Error projectLocation(const hostapi::InData& in, AegpSuites& suites, std::int32_t time,
                               const double point[3], ProjectedPoint& projected);

/// The input record's pixel aspect ratio, 1 when it has no denominator.
double pixelAspect(const hostapi::InData& in) noexcept;
/// A downsample factor as a number, 1 when it has no denominator.
double downsampleFactor(const hostapi::Rational& factor) noexcept;
